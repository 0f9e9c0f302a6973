/*
 * Turns the bytes of a release feed into a version and a page address, and decides which feed
 * addresses are acceptable. Decoding checks size, UTF-8, JSON, version and page in that order, and
 * the first failure ends it with a message and no release. Comparing works on the numeric parts
 * and relies on both strings having passed the version pattern.
 */
#include "App/UpdateFeed.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>

namespace Velmora::App {

namespace {

// Yields four numbers for a release version: "1.4" becomes 1, 4, 0, 0. The equal length lets
// compareReleaseVersions walk both lists with one index.
QList<qint64> versionParts(const QString &version)
{
    QList<qint64> parts;
    for (const QString &part : version.split(QLatin1Char('.')))
        parts.append(part.toLongLong());
    while (parts.size() < 4)
        parts.append(0);
    return parts;
}

// A null `error` means the caller does not want the reason.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

bool isReleaseVersion(const QString &version)
{
    // Each part fits comfortably in 64 bits; a feed that names a longer number is not believed.
    static const QRegularExpression pattern(QStringLiteral("\\A(0|[1-9][0-9]{0,8})(\\.(0|[1-9][0-9]{0,8})){0,3}\\z"));
    // A part is 0 or up to nine digits without a leading zero, so "1.04", "1.4.0.0.1" and the
    // empty string are refused.
    return pattern.match(version).hasMatch();
}

int compareReleaseVersions(const QString &a, const QString &b)
{
    const QList<qint64> left = versionParts(a);
    const QList<qint64> right = versionParts(b);
    for (qsizetype i = 0; i < left.size(); ++i) {
        // Parts compare as numbers: "1.10" is newer than "1.9", though it sorts first as text.
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

bool isAcceptableFeedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http"))
        return false;
    if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

std::optional<UpdateRelease> decodeUpdateFeed(const QByteArray &body, QString *error)
{
    if (body.size() > maxUpdateFeedBytes) {
        fail(error, QStringLiteral("The update feed is larger than 64 KB."));
        return std::nullopt;
    }
    // Qt's parser would quietly replace broken UTF-8; the feed must be valid as it stands.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded for the error flag alone; the parser below reads the raw bytes.
    [[maybe_unused]] const QString text = utf8.decode(body);
    if (utf8.hasError()) {
        fail(error, QStringLiteral("The update feed is not valid UTF-8."));
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        fail(error, QStringLiteral("The update feed is not a JSON object."));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    if (!version.isString() || !isReleaseVersion(version.toString())) {
        fail(error, QStringLiteral("The update feed names no valid version."));
        return std::nullopt;
    }
    const QJsonValue page = object.value(QStringLiteral("releasePage"));
    const QUrl releasePage(page.toString(), QUrl::StrictMode);
    // User info reads as the host to a reader ("https://velmora.app@elsewhere/" opens elsewhere).
    if (!page.isString() || !releasePage.isValid() || releasePage.scheme() != QStringLiteral("https") ||
        releasePage.host().isEmpty() || !releasePage.userInfo().isEmpty()) {
        fail(error, QStringLiteral("The update feed names no https release page."));
        return std::nullopt;
    }
    return UpdateRelease{version.toString(), releasePage};
}

} // namespace Velmora::App
