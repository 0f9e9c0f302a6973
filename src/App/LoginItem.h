#pragma once

#include <QString>

namespace Velmora::App {

// Opening at login on Linux: an XDG autostart entry for this program.
class LoginItem final
{
public:
    // `autostartDir` holds the entry "velmora.desktop"; `program` is the path it starts.
    LoginItem(QString autostartDir, QString program);
    // The user's autostart folder and the running program.
    static LoginItem standard();

    QString entryPath() const;
    // Registered: the entry exists and is not hidden or switched off.
    bool isEnabled() const;
    // Writes or removes the entry. On failure returns false with a readable reason.
    bool setEnabled(bool enabled, QString *error);
    // The entry's text.
    QByteArray entryText() const;

private:
    QString m_dir;
    QString m_program;
};

} // namespace Velmora::App
