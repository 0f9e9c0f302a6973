#pragma once

#include <QWidget>

class QLabel;

namespace Velmora::Views {

// The outcome of an action in one line: an icon by kind and the message, verbatim.
class SettingsStatusNote final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStatusNote)

public:
    enum class Kind { success, failure, info };

    SettingsStatusNote(Kind kind, const QString &message, QWidget *parent = nullptr);
    ~SettingsStatusNote() override;

    Kind kind() const { return m_kind; }
    QString message() const;
    void setNote(Kind kind, const QString &message);
    static QString symbol(Kind kind);

private:
    void restyle();

    Kind m_kind;
    QLabel *m_icon;
    QLabel *m_message;
};

} // namespace Velmora::Views
