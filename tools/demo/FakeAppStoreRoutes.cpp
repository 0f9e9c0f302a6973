/*
 * Answers one request at a time by splitting its target into path and query, choosing a handler by
 * path and turning catalog entries into JSON, a property list, HTML or PNG bytes. Input that
 * cannot be used ends in a reply with status 400, 404 or 405. Search and lookup share one record
 * builder, and the links it writes lead back to paths that the same dispatcher serves, so link
 * formats and path checks must change together. The only state that changes between requests is
 * the count of searches per term, kept when ranks are to move.
 */
#include "FakeAppStoreRoutes.h"

#include "FakeIconArt.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

namespace Velmora::Demo {

namespace {

// Takes an object as the top level, so a handler with a list to return wraps it under a key such
// as "results" or "feed".
FakeAppStoreReply jsonReply(const QJsonObject &object, int status = 200)
{
    return {status, "application/json; charset=utf-8", QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

FakeAppStoreReply errorReply(int status, const QString &message)
{
    return jsonReply({{QStringLiteral("errorMessage"), message}}, status);
}

// Converts to UTC first, so the text does not depend on the time zone of the machine or of the
// stored value.
QString isoDate(const QDateTime &when)
{
    return when.toUTC().toString(Qt::ISODate);
}

// Zero and below read "Free"; otherwise two decimals are kept, so 2.5 becomes "$2.50". The dollar
// sign matches the fixed "USD" currency in record().
QString formattedPrice(double price)
{
    return price <= 0.0 ? QStringLiteral("Free") : QLatin1Char('$') + QString::number(price, 'f', 2);
}

// The feeds wrap plain values in an object with a single "label" key, numbers included, which is
// why ratings are turned into text before they come here.
QJsonObject label(const QString &text)
{
    return {{QStringLiteral("label"), text}};
}

// Numbers in paths ("page=2", "id123") must be plain positive decimals.
std::optional<qint64> positiveNumber(const QString &text)
{
    // Fifteen digits at most stay far below the limit of a qint64, so the conversion that follows
    // cannot overflow. Signs, spaces and empty text do not match.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    // The pattern lets "0" and "000" through, so zero is ruled out here. Leading zeros are
    // harmless: "007" gives 7.
    return value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Gives no value both when the prefix is absent and when the rest is no positive number, so
// callers cannot tell "page=0" from a missing page and treat the two alike.
std::optional<qint64> afterPrefix(const QString &segment, const QString &prefix)
{
    if (!segment.startsWith(prefix))
        return std::nullopt;
    return positiveNumber(segment.mid(prefix.size()));
}

// Checks the form only, two ASCII letters in either case. The handlers never receive the code as a
// choice of store, so "/us/..." and "/de/..." lead to the same answer.
bool isStorefront(const QString &segment)
{
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{2}$"));
    return code.match(segment).hasMatch();
}

} // namespace

// The base address has to be final at this point, because there is no setter and every link in a
// reply is built from it.
FakeAppStoreRoutes::FakeAppStoreRoutes(QUrl ownBase, bool movingRanks)
    : m_ownBase(std::move(ownBase)),
      m_movingRanks(movingRanks)
{
}

QString FakeAppStoreRoutes::link(const QString &path) const
{
    QString base = m_ownBase.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + path;
}

FakeAppStoreReply FakeAppStoreRoutes::answer(const QByteArray &method, const QString &pathAndQuery)
{
    // HEAD runs the same handlers as GET and gets the full body back; leaving the body out is up
    // to the caller that sends the reply.
    if (method != "GET" && method != "HEAD")
        return errorReply(405, QStringLiteral("Only GET and HEAD are served here."));
    // The query is cut off before the path is decoded, so an encoded question mark (%3F) stays
    // part of the path. Encoded slashes do become separators, because the path is split into
    // segments after decoding.
    const qsizetype mark = pathAndQuery.indexOf(QLatin1Char('?'));
    const QString rawPath = mark < 0 ? pathAndQuery : pathAndQuery.left(mark);
    const QUrlQuery query(mark < 0 ? QString() : pathAndQuery.mid(mark + 1));
    const QString path = QUrl::fromPercentEncoding(rawPath.toUtf8());
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);

    // The fixed paths are compared whole and with case, so "/search/" is not a search and falls
    // through to the 404 at the end.
    if (path == QLatin1String("/search"))
        return search(query);
    if (path == QLatin1String("/lookup"))
        return lookup(query);
    if (path == QLatin1String("/WebObjects/MZSearchHints.woa/wa/hints"))
        return hints(query);
    if (segments.size() >= 2 && segments.at(0) == QLatin1String("art"))
        return art(segments);
    // At least three segments are required here because reviews() and chart() read positions 2 and
    // 3 onwards without a check of their own. A third segment other than "customerreviews" counts
    // as a chart name, and chart() turns down the ones it does not know.
    if (segments.size() >= 3 && isStorefront(segments.at(0)) && segments.at(1) == QLatin1String("rss")) {
        if (segments.at(2) == QLatin1String("customerreviews"))
            return reviews(segments);
        return chart(segments);
    }
    if (segments.size() >= 3 && isStorefront(segments.at(0)) && segments.at(1) == QLatin1String("app")) {
        // Only the last segment has to carry the id, so "/us/app/id123" and
        // "/us/app/some-name/id123" both reach the page of app 123. A malformed id falls through
        // to the general 404.
        if (const std::optional<qint64> id = afterPrefix(segments.last(), QStringLiteral("id")))
            return productPage(*id);
    }
    return errorReply(404, QStringLiteral("No such page."));
}

QJsonObject FakeAppStoreRoutes::record(const FakeApp &app) const
{
    const QString id = QString::number(app.trackId);
    QJsonArray screenshots;
    for (int i = 1; i <= app.screenshots; ++i)
        screenshots.append(link(QStringLiteral("/art/screenshot/%1/%2.png").arg(id).arg(i)));
    QJsonArray ipadScreenshots;
    // iPad pictures share the screenshot path with the iPhone ones and are numbered from 101, so
    // the first is "101.png". This keeps the two sets apart as long as neither has more than 100
    // pictures, and art() accepts numbers up to 200 to match.
    for (int i = 1; i <= app.ipadScreenshots; ++i)
        ipadScreenshots.append(link(QStringLiteral("/art/screenshot/%1/%2.png").arg(id).arg(100 + i)));
    QJsonObject object{
        {QStringLiteral("wrapperType"), QStringLiteral("software")},
        {QStringLiteral("kind"), QStringLiteral("software")},
        {QStringLiteral("trackId"), app.trackId},
        {QStringLiteral("trackName"), app.name},
        {QStringLiteral("sellerName"), app.seller},
        {QStringLiteral("artistName"), app.seller},
        {QStringLiteral("bundleId"), app.bundleId},
        {QStringLiteral("primaryGenreName"), app.genre},
        {QStringLiteral("primaryGenreId"), app.genreId},
        {QStringLiteral("genres"), QJsonArray{app.genre}},
        {QStringLiteral("genreIds"), QJsonArray{QString::number(app.genreId)}},
        {QStringLiteral("description"), app.description},
        {QStringLiteral("price"), app.price},
        {QStringLiteral("formattedPrice"), formattedPrice(app.price)},
        {QStringLiteral("currency"), QStringLiteral("USD")},
        {QStringLiteral("artworkUrl60"), link(QStringLiteral("/art/icon/%1/60.png").arg(id))},
        {QStringLiteral("artworkUrl100"), link(QStringLiteral("/art/icon/%1/100.png").arg(id))},
        {QStringLiteral("artworkUrl512"), link(QStringLiteral("/art/icon/%1/512.png").arg(id))},
        {QStringLiteral("releaseDate"), isoDate(app.released)},
        {QStringLiteral("currentVersionReleaseDate"), isoDate(app.updated)},
        {QStringLiteral("version"), app.version},
        {QStringLiteral("releaseNotes"), app.releaseNotes},
        {QStringLiteral("screenshotUrls"), screenshots},
        {QStringLiteral("ipadScreenshotUrls"), ipadScreenshots},
        {QStringLiteral("languageCodesISO2A"), QJsonArray::fromStringList(app.languages)},
        {QStringLiteral("trackViewUrl"), link(QStringLiteral("/us/app/id%1").arg(id))},
        {QStringLiteral("contentAdvisoryRating"), QStringLiteral("4+")},
    };
    // The store leaves the rating fields out of apps nobody has rated yet.
    if (app.ratingCount > 0) {
        object.insert(QStringLiteral("userRatingCount"), app.ratingCount);
        object.insert(QStringLiteral("averageUserRating"), app.averageRating);
    }
    return object;
}

FakeAppStoreReply FakeAppStoreRoutes::search(const QUrlQuery &query)
{
    const QString term = query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
    // Refusing a blank term before the round counter is touched keeps rejected requests from using
    // up a round.
    if (term.trimmed().isEmpty())
        return errorReply(400, QStringLiteral("A search needs a term."));
    bool ok = false;
    // A missing or non-numeric limit fails the conversion and becomes 50. A number is handed to
    // the catalog as it was given.
    int limit = query.queryItemValue(QStringLiteral("limit"), QUrl::FullyDecoded).toInt(&ok);
    if (!ok)
        limit = 50;
    const bool ipad = query.queryItemValue(QStringLiteral("entity"), QUrl::FullyDecoded) == QLatin1String("iPadSoftware");
    int round = 0;
    // The first search of a term creates its counter at 0 and uses that value, the next one gets
    // 1, and so on. Case and outer spaces do not matter: " Habits" and "habits" share the key
    // "iphone|habits", while an iPad search of the same word counts separately. A HEAD request
    // advances the round too.
    if (m_movingRanks)
        round = m_searchRounds[(ipad ? QStringLiteral("ipad|") : QStringLiteral("iphone|")) + term.trimmed().toLower()]++;
    QJsonArray results;
    for (const FakeApp *app : m_catalog.search(term, limit, ipad, round))
        results.append(record(*app));
    return jsonReply({{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}});
}

FakeAppStoreReply FakeAppStoreRoutes::lookup(const QUrlQuery &query) const
{
    const QStringList ids = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return errorReply(400, QStringLiteral("A lookup needs at least one id."));
    QJsonArray results;
    // One malformed id rejects the whole request, but a well-formed id the catalog does not know
    // is just left out. Asking for "1000001,1000001" returns the record twice, so resultCount
    // counts records, not distinct apps.
    for (const QString &raw : ids) {
        const std::optional<qint64> id = positiveNumber(raw.trimmed());
        if (!id)
            return errorReply(400, QStringLiteral("Ids are positive numbers."));
        if (const FakeApp *app = m_catalog.app(*id))
            results.append(record(*app));
    }
    return jsonReply({{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}});
}

FakeAppStoreReply FakeAppStoreRoutes::hints(const QUrlQuery &query) const
{
    const QString typed = query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                     "  <key>title</key>\n  <string>Suggestions</string>\n  <key>hints</key>\n  <array>\n";
    for (const QString &hint : m_catalog.hints(typed)) {
        const QString escaped = hint.toHtmlEscaped();
        // The hint is percent-encoded for the URL first, and the finished link is then escaped for
        // XML. Each step protects a different syntax, so neither can replace the other.
        const QString searchLink =
            link(QStringLiteral("/search?term=") + QString::fromLatin1(QUrl::toPercentEncoding(hint)))
                .toHtmlEscaped();
        // Both texts go in through one arg() call, which fills the markers in a single pass; a
        // percent sequence inside the link is therefore not taken for another marker.
        xml += QStringLiteral("    <dict>\n      <key>term</key>\n      <string>%1</string>\n"
                              "      <key>url</key>\n      <string>%2</string>\n    </dict>\n")
                   .arg(escaped, searchLink)
                   .toUtf8();
    }
    xml += "  </array>\n</dict>\n</plist>\n";
    return {200, "text/xml; charset=utf-8", xml};
}

FakeAppStoreReply FakeAppStoreRoutes::reviews(const QStringList &segments) const
{
    // /<cc>/rss/customerreviews/page=<n>/id=<id>/sortby=mostrecent/json
    std::optional<qint64> page;
    std::optional<qint64> id;
    // The search starts after the storefront, "rss" and the feed name. Page and id may come in
    // either order, the first usable value of each wins, and segments such as "sortby=mostrecent"
    // are passed over.
    for (const QString &segment : segments.mid(3)) {
        if (!page)
            page = afterPrefix(segment, QStringLiteral("page="));
        if (!id)
            id = afterPrefix(segment, QStringLiteral("id="));
    }
    if (!id || segments.last() != QLatin1String("json"))
        return errorReply(404, QStringLiteral("No such feed."));
    QJsonArray entries;
    // A missing or unusable page means page 1. The cap of 1000 is applied before the cast to int,
    // so a 15-digit page number cannot wrap round; it ends up past the last page and gives no
    // reviews.
    for (const FakeReview &review : m_catalog.reviews(*id, int(std::min<qint64>(page.value_or(1), 1000)))) {
        entries.append(QJsonObject{
            {QStringLiteral("author"), QJsonObject{{QStringLiteral("name"), label(review.author)}}},
            {QStringLiteral("updated"), label(isoDate(review.updated))},
            {QStringLiteral("im:rating"), label(QString::number(review.rating))},
            {QStringLiteral("title"), label(review.title)},
            {QStringLiteral("content"), label(review.content)},
        });
    }
    QJsonObject feed{{QStringLiteral("title"), label(QStringLiteral("Customer reviews"))}};
    // An empty page leaves "entry" out altogether instead of sending an empty array, so a reader
    // of the feed has to expect the key to be missing.
    if (!entries.isEmpty())
        feed.insert(QStringLiteral("entry"), entries);
    return jsonReply({{QStringLiteral("feed"), feed}});
}

FakeAppStoreReply FakeAppStoreRoutes::chart(const QStringList &segments) const
{
    // /<cc>/rss/<feed>/limit=<n>[/genre=<id>]/json
    const QString feedName = segments.at(2);
    std::optional<qint64> limit;
    std::optional<qint64> genre;
    for (const QString &segment : segments.mid(3)) {
        if (!limit)
            limit = afterPrefix(segment, QStringLiteral("limit="));
        if (!genre)
            genre = afterPrefix(segment, QStringLiteral("genre="));
    }
    if (segments.last() != QLatin1String("json"))
        return errorReply(404, QStringLiteral("No such feed."));
    // Both numbers are cut down before the cast to int: the limit to 1000, the genre to
    // 1073741824, which still fits. Without a usable limit the chart is asked for 100 apps, and
    // without a usable genre it spans all genres.
    const QList<const FakeApp *> apps =
        m_catalog.chart(feedName, genre ? std::optional<int>(int(std::min<qint64>(*genre, 1 << 30))) : std::nullopt,
                        int(std::min<qint64>(limit.value_or(100), 1000)));
    // An empty result alone is no error: a known chart with no apps in the given genre is a 200
    // with an empty "entry" array. Only an empty result under an unknown name becomes a 404.
    if (apps.isEmpty() && feedName != QLatin1String("topfreeapplications")
        && feedName != QLatin1String("toppaidapplications") && feedName != QLatin1String("topgrossingapplications"))
        return errorReply(404, QStringLiteral("No such chart."));
    QJsonArray entries;
    for (const FakeApp *app : apps) {
        const QString id = QString::number(app->trackId);
        entries.append(QJsonObject{
            {QStringLiteral("im:name"), label(app->name)},
            {QStringLiteral("im:artist"), label(app->seller)},
            {QStringLiteral("id"),
             QJsonObject{{QStringLiteral("label"), link(QStringLiteral("/us/app/id") + id)},
                         {QStringLiteral("attributes"), QJsonObject{{QStringLiteral("im:id"), id}}}}},
        });
    }
    return jsonReply({{QStringLiteral("feed"), QJsonObject{{QStringLiteral("title"), label(feedName)},
                                                           {QStringLiteral("entry"), entries}}}});
}

FakeAppStoreReply FakeAppStoreRoutes::productPage(qint64 trackId) const
{
    const FakeApp *app = m_catalog.app(trackId);
    if (!app)
        return {404, "text/html; charset=utf-8", "<!DOCTYPE html><html><body><p>Not found.</p></body></html>"};
    // The JSON sits unescaped inside a script element, where the text "</script>" would end the
    // element early. Writing "</" as "<\/" prevents that, and a JSON parser reads both as the same
    // characters.
    const QByteArray facts =
        QJsonDocument(QJsonObject{{QStringLiteral("name"), app->name}, {QStringLiteral("subtitle"), app->subtitle}})
            .toJson(QJsonDocument::Compact)
            .replace("</", "<\\/");
    const QString html =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>%1</title>"
                       "<script type=\"application/json\" id=\"app-facts\">%2</script></head>\n"
                       "<body><h1>%1</h1><h2>%3</h2><p>%4</p></body></html>\n")
            .arg(app->name.toHtmlEscaped(), QString::fromUtf8(facts), app->subtitle.toHtmlEscaped(),
                 app->description.toHtmlEscaped());
    return {200, "text/html; charset=utf-8", html.toUtf8()};
}

// The four segments are "art", the kind, the app id and the file name; cutting the last four
// characters turns "60.png" into 60. The id must belong to an app in the catalog, and the number
// is bounded before the cast to int, at 1024 pixels for icons and 200 for screenshots.
FakeAppStoreReply FakeAppStoreRoutes::art(const QStringList &segments) const
{
    // /art/icon/<id>/<size>.png and /art/screenshot/<id>/<n>.png
    if (segments.size() != 4 || !segments.at(3).endsWith(QLatin1String(".png")))
        return errorReply(404, QStringLiteral("No such image."));
    const std::optional<qint64> id = positiveNumber(segments.at(2));
    const std::optional<qint64> number = positiveNumber(segments.at(3).chopped(4));
    if (!id || !number || !m_catalog.app(*id))
        return errorReply(404, QStringLiteral("No such image."));
    if (segments.at(1) == QLatin1String("icon") && *number <= 1024)
        return {200, "image/png", FakeIconArt::iconPng(*id, int(*number))};
    if (segments.at(1) == QLatin1String("screenshot") && *number <= 200)
        return {200, "image/png", FakeIconArt::screenshotPng(*id, int(*number))};
    return errorReply(404, QStringLiteral("No such image."));
}

} // namespace Velmora::Demo
