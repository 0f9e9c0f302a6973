#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QString>
#include <QWidget>

class QLabel;

namespace Velmora::Views {

// The outcome of an action, shown in place under the buttons that started it (in the settings and
// in the Apple Ads sheets): an icon in the colour of the kind and the message as the caller words
// it, wrapping onto as many lines as it needs. It fades in when shown.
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

    // The symbol of a kind, its colour, and the colour of its message (primary for a failure,
    // secondary otherwise).
    static QString symbol(Kind kind);
    static ThemeColor iconColour(Kind kind);
    static ThemeColor messageColour(Kind kind);

    QLabel *messageLabel() const { return m_message; }
    QWidget *icon() const { return m_icon; }

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void restyle();

    Kind m_kind;
    QWidget *m_icon;
    QLabel *m_message;
};

} // namespace Velmora::Views
