#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace Velmora::App {

// What the release feed announces: the newest version and the page that describes and offers it.
// The feed is a small JSON object, {"version": "1.4.0", "releasePage": "https://…"}.
struct UpdateRelease
{
    QString version;
    QUrl releasePage;

    bool operator==(const UpdateRelease &) const = default;
};

// The most the feed may hold; a longer answer is refused unread.
inline constexpr qint64 maxUpdateFeedBytes = 64 * 1024;

// Decodes the feed, refusing anything but an object whose "version" is a dotted number (up to four
// parts) and whose "releasePage" is an https address. Other members are ignored.
std::optional<UpdateRelease> decodeUpdateFeed(const QByteArray &body, QString *error);

// A dotted number of one to four whole parts, such as "1.4" or "2.0.1".
bool isReleaseVersion(const QString &version);
// Negative, zero or positive as `a` is older than, the same as or newer than `b`; missing parts
// count as zero ("1.4" is "1.4.0"). Both must be release versions.
int compareReleaseVersions(const QString &a, const QString &b);

// The feed is read over https only; plain http is accepted for the loopback host alone (a feed
// served on this computer).
bool isAcceptableFeedUrl(const QUrl &url);

} // namespace Velmora::App
