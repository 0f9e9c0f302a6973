#pragma once

#include <QString>
#include <QWidget>

namespace Velmora::Views {

class SettingsLabel;
class SettingsSymbol;

// The outcome of a settings action, shown in place under the buttons that started it: an icon in
// the colour of the kind and the message, as worded by the caller. It fades in when shown.
class SettingsStatusNote final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStatusNote)

public:
    enum class Kind { success, failure, info };

    SettingsStatusNote(Kind kind, const QString &message, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString message() const;
    void setNote(Kind kind, const QString &message);

    // The symbol of a kind and whether its message is set in the primary (else the secondary) style.
    static QString symbolOf(Kind kind);
    static bool primaryMessage(Kind kind);

    SettingsSymbol *icon() const { return m_icon; }
    SettingsLabel *messageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Kind m_kind;
    SettingsSymbol *m_icon;
    SettingsLabel *m_message;
};

} // namespace Velmora::Views
