#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace Velmora::Services {

// Development values (provider keys, Apple Ads credentials, service URLs): the process environment,
// then the user's `.env` file ($XDG_CONFIG_HOME/velmora/.env, default ~/.config/velmora/.env), read
// once per process on first use. The working directory is never searched, so a checked-out folder
// cannot redirect services or swap keys. Callable from any thread.
class LocalEnvironment final
{
public:
    // A non-empty value of the process environment, else a non-empty value of the `.env` file, else none.
    static std::optional<QString> value(const QString &key);

    // The `.env` file consulted: $XDG_CONFIG_HOME/velmora/.env (when absolute), else ~/.config/velmora/.env.
    static QString defaultFilePath();
    // Parses `.env` text: KEY=VALUE lines, `#` comments, optional "export ", one pair of surrounding
    // quotes stripped, no expansion, no multi-line values; malformed lines are skipped.
    static QHash<QString, QString> parse(const QByteArray &text);

    // Tests: read this file instead (and read it afresh on next use); an empty path restores the default.
    static void setFilePathForTesting(const QString &path);

    LocalEnvironment() = delete;
};

} // namespace Velmora::Services
