/*
 * Asks the App Store for searches, look-ups, hints, review feeds and charts, which AppStoreReplies
 * reads, and for product pages, which come back as text. The requests all go through send, which
 * waits for a turn at the service's pacer, reports the outcome to m_onWire and turns HttpError
 * into the errors callers know. Hints are first looked for in a cache and then among requests
 * under way; review and product pages go through stores keyed by address. Searches and look-ups
 * throw on failure, while the public hint, review, chart and page calls log it and return an empty
 * result.
 */
#include "Services/AppStoreClient.h"

#include "Services/AppStoreReplies.h"
#include "Services/RequestLog.h"
#include "Services/TermText.h"
#include "Services/iTunesError.h"

#include "Support/CancelToken.h"
#include "Support/HttpClient.h"

#include <QDebug>
#include <QSet>

#include <algorithm>
#include <array>

namespace Velmora::Services {

using Support::FetchContext;
using Support::HttpError;
using Support::HttpRequest;
using Support::HttpResponse;

namespace {

using Query = QList<std::pair<QString, QString>>;

// A storefront code enters URL paths; anything but two ASCII letters could
// rewrite the request, so it never reaches one.
bool isStorefrontCode(const QString &code)
{
    return code.size() == 2 && std::all_of(code.cbegin(), code.cend(), [](QChar c) {
               return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
           });
}

QString encoded(const QString &part)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(part));
}

// `path` is already percent-encoded; every query key and value is encoded here
// in full ("+", "&", "=" included).
QUrl endpoint(const QUrl &base, const QString &path, const Query &query = {})
{
    if (!base.isValid() || base.host().isEmpty())
        throw iTunesError::badURL();
    QUrl url = base;
    // The paths passed in start with a slash, so those at the end of the base are cut first: "/x/"
    // and "/search" give "/x/search". TolerantMode takes the percent signs as encoding already
    // done; DecodedMode would encode them a second time.
    QString basePath = base.path(QUrl::FullyEncoded);
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path, QUrl::TolerantMode);
    QStringList items;
    for (const auto &[key, value] : query)
        items.append(encoded(key) + QLatin1Char('=') + encoded(value));
    // A null query removes the question mark, and any query of the base is replaced in either
    // case.
    url.setQuery(items.isEmpty() ? QString() : items.join(QLatin1Char('&')), QUrl::TolerantMode);
    url.setFragment(QString());
    if (!url.isValid())
        throw iTunesError::badURL();
    return url;
}

QString storefrontSegment(const QString &storefront)
{
    if (!isStorefrontCode(storefront))
        throw iTunesError::badURL();
    return QLatin1Char('/') + encoded(storefront);
}

// The wait a refusing server asks for with Retry-After (seconds or an HTTP date), at most
// RateLimiter::maxPause; none without a readable one.
std::optional<std::chrono::milliseconds> retryAfter(const HttpResponse &response, const QDateTime &now)
{
    const QByteArray value = response.header("Retry-After").trimmed();
    if (value.isEmpty())
        return std::nullopt;
    const qint64 longest = RateLimiter::maxPause.count();
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    // Cut before multiplying, so a huge number of seconds can't overflow. If `longest` were 60000,
    // a header of 999999 would be cut to 61, become 61000 and end as 60000 below.
    qint64 milliseconds = std::min(seconds, longest / 1000 + 1) * 1000;
    // A text that is no number leaves `seconds` at 0, so `milliseconds` means nothing until the
    // date is read; a negative number goes the same way and, being no date, gives none.
    if (!ok || seconds < 0) {
        // An HTTP date ends in "GMT", which Qt's RFC 2822 reading wants as an offset.
        QString date = QString::fromLatin1(value);
        // Only the three letters are cut, so the blank before them stays: "07:28:00 GMT" becomes
        // "07:28:00 +0000".
        if (date.endsWith(QLatin1String(" GMT")))
            date = date.chopped(3) + QLatin1String("+0000");
        const QDateTime when = QDateTime::fromString(date, Qt::RFC2822Date);
        if (!when.isValid())
            return std::nullopt;
        milliseconds = std::max<qint64>(0, now.msecsTo(when));
    }
    return std::chrono::milliseconds(std::min(milliseconds, longest));
}

// The back-off before the n-th retry of a product page (n from 0), or the
// server's Retry-After, at most a minute.
std::chrono::milliseconds productPageBackOff(int retry, const HttpResponse &response, const QDateTime &now)
{
    static constexpr std::array<std::chrono::milliseconds, 2> defaults{std::chrono::seconds(5),
                                                                       std::chrono::seconds(15)};
    // A Retry-After of 0 is an answer too and means no wait, so the defaults count only when none
    // can be read.
    if (const auto asked = retryAfter(response, now))
        return *asked;
    return defaults[std::min<std::size_t>(retry, defaults.size() - 1)];
}

// Counts the repeats after the first request, so one read asks for a page three times at most.
constexpr int maxProductPageRetries = 2;

// A request that gave way to a store that cannot be reached, told as it is named after "Could not
// reach the App Store:".
iTunesError gaveWay()
{
    return iTunesError::transport(QStringLiteral("no answer to the last requests"));
}

qsizetype reviewsWeight(const QList<AppReview> &reviews)
{
    // Starting at 1 gives an empty list a weight, so empty pages also use up some of the budget.
    qsizetype weight = 1;
    for (const AppReview &review : reviews)
        weight += review.title.size() + review.content.size();
    return weight;
}

// How an ask was answered without a request of its own, in the request log.
auto noted(const Support::Clock &clock, QString service, QUrl url)
{
    // The clock is held by reference and must outlive the function returned; service and URL are
    // moved in.
    return [&clock, service = std::move(service), url = std::move(url)](RequestLog::Outcome outcome,
                                                                         const FetchContext &context) {
        if (RequestLog::isEnabled())
            RequestLog::record(clock.now(), service, context, outcome, RequestLog::targetOf(url));
    };
}

} // namespace

// The pacers, m_onWire and the two page stores are built from m_clock, so it has to be declared
// before them in the class: members are initialised in that order, not in the order written here.
// A page known to be missing weighs 1, not 0.
AppStoreClient::AppStoreClient(Support::HttpClient &http, std::shared_ptr<Support::Clock> clock,
                               AppStoreEndpoints endpoints, std::shared_ptr<HintsCache> hintsCache)
    : m_http(http),
      m_clock(std::move(clock)),
      m_endpoints(std::move(endpoints)),
      m_hintsCache(hintsCache ? std::move(hintsCache) : std::make_shared<HintsCache>()),
      m_searchPacer(searchSpacing, m_clock),
      m_hintsPacer(hintsSpacing, m_clock),
      m_reviewsPacer(reviewsSpacing, m_clock),
      m_chartsPacer(chartsSpacing, m_clock),
      m_productPagePacer(productPageSpacing, m_clock),
      m_onWire(m_clock),
      m_reviewPages(m_clock, pagesKeptFor, reviewPagesBudget, reviewsWeight),
      m_productPages(m_clock, pagesKeptFor, productPagesBudget,
                     [](const std::optional<QString> &page) { return page ? page->size() : qsizetype(1); })
{
}

AppStoreClient::~AppStoreClient() = default;

AppStoreClient &AppStoreClient::shared()
{
    static AppStoreClient client(Support::HttpClient::shared(), Support::Clock::system(),
                                 AppStoreEndpoints::fromEnvironment(), HintsCache::shared());
    return client;
}

// Only the search and hints pacers are held; look-ups are covered too, as they take their turns at
// the search pacer.
AppStoreClient::UserHolds AppStoreClient::holdForUser()
{
    UserHolds holds;
    holds.push_back(m_searchPacer.holdForUser());
    holds.push_back(m_hintsPacer.holdForUser());
    return holds;
}

// The pacer is recognised by its address, so it must be one of this client's own; one that matches
// none of the four tests is reported as a page.
QString AppStoreClient::serviceOf(const RateLimiter &pacer, const QUrl &url) const
{
    if (&pacer == &m_searchPacer)
        return url.path().endsWith(QLatin1String("/lookup")) ? QStringLiteral("lookup") : QStringLiteral("search");
    if (&pacer == &m_hintsPacer)
        return QStringLiteral("hints");
    if (&pacer == &m_reviewsPacer)
        return QStringLiteral("reviews");
    if (&pacer == &m_chartsPacer)
        return QStringLiteral("chart");
    return QStringLiteral("page");
}

// The storefront goes into a header and not into the URL, so two storefronts share one address for
// the same text. That is why the cache and the in-flight table need the storefront id beside the
// text.
HttpRequest AppStoreClient::hintsRequest(const QString &normalised, qint64 storefrontId) const
{
    HttpRequest request;
    request.url = endpoint(m_endpoints.hints, QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints"),
                           {{QStringLiteral("clientApplication"), QStringLiteral("Software")},
                            {QStringLiteral("term"), normalised}});
    request.headers.append({"X-Apple-Store-Front", QByteArray::number(storefrontId) + ",29"});
    return request;
}

QCoro::Task<HttpResponse> AppStoreClient::send(RateLimiter &pacer, HttpRequest request, FetchContext context)
{
    // Work that gives way to a store that cannot be reached fails at once instead of asking it: when it
    // comes, at its turn, and while it waits for its turn as the store becomes unreachable.
    const auto givesWayAt = [&context](Support::FetchPriority priority) {
        // Takes the priority as an argument because it can change during the wait: a request
        // lifted out of background no longer gives way.
        return context.givesWayWhenUnreachable && priority == Support::FetchPriority::background;
    };
    if (givesWayAt(context.priority) && m_onWire.holdsBackgroundOff())
        throw gaveWay();
    const Support::CancelToken givesWayOn = givesWayAt(context.priority) ? m_onWire.becameUnreachable() : Support::CancelToken();
    FetchContext granted = context;
    try {
        granted.priority = co_await pacer.acquire(context, givesWayOn);
    } catch (const Support::CancelledError &) {
        // Both tokens end the wait with the same exception. The caller's own cancellation goes
        // first and is passed on as it is; otherwise a store that became unreachable is told as a
        // transport error.
        if (!context.cancel.isCancelled() && givesWayOn.isCancelled())
            throw gaveWay();
        throw;
    }
    // The store may have become unreachable between the grant of the turn and this point.
    if (givesWayAt(granted.priority) && m_onWire.holdsBackgroundOff())
        throw gaveWay();
    if (RequestLog::isEnabled())
        RequestLog::record(m_clock->now(), serviceOf(pacer, request.url), granted, RequestLog::Outcome::sent,
                           RequestLog::targetOf(request.url));
    // How the request came back, answered or never reaching the service, is told to the count of
    // requests on the wire: the warm-up gives up on a store it cannot reach.
    RequestsOnWire::Request onWire(m_onWire);
    // The branches that know the outcome tell onWire; cancelled and badUrl tell it nothing, since
    // they show nothing about the store.
    try {
        HttpResponse response = co_await m_http.send(std::move(request), context.cancel);
        // Any status counts as an answer, so a refusal doesn't make the store look unreachable;
        // without a readable Retry-After the pacer isn't paused here.
        onWire.answered();
        // A refusal that says when to come back holds every later request to this service until then.
        if (response.status >= 400) {
            if (const auto wait = retryAfter(response, m_clock->now()))
                pacer.pause(*wait);
        }
        co_return response;
    } catch (const HttpError &error) {
        switch (error.kind) {
        case HttpError::Kind::cancelled:
            throw Support::CancelledError();
        case HttpError::Kind::badUrl:
            throw iTunesError::badURL();
        case HttpError::Kind::tooLarge:
            onWire.answered();
            throw iTunesError::decoding(); // refused unread: too large to be a reply of the service
        case HttpError::Kind::timeout:
            onWire.unreached();
            throw iTunesError::transport(QStringLiteral("the request timed out"));
        case HttpError::Kind::transport:
            onWire.unreached();
            throw iTunesError::transport(error.detail);
        }
        onWire.unreached();
        throw iTunesError::transport(error.detail);
    }
}

QCoro::Task<QByteArray> AppStoreClient::fetchBody(RateLimiter &pacer, HttpRequest request, FetchContext context)
{
    const HttpResponse response = co_await send(pacer, std::move(request), context);
    // send hands back refusals as ordinary responses, because review and page requests look at 404
    // and others themselves; callers of fetchBody get them as exceptions.
    if (response.status < 200 || response.status > 299)
        throw iTunesError::http(response.status);
    co_return response.body;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStoreClient::search(QString term, QString storefront, int limit,
                                                              QString entity, FetchContext context, int describedRecords)
{
    // The storefront is a query value here and would be encoded, but a bad one is refused before
    // it costs a turn at the pacer.
    if (!isStorefrontCode(storefront))
        throw iTunesError::badURL();
    HttpRequest request;
    request.url = endpoint(m_endpoints.itunes, QStringLiteral("/search"),
                           {{QStringLiteral("term"), term},
                            {QStringLiteral("country"), storefront},
                            {QStringLiteral("media"), QStringLiteral("software")},
                            {QStringLiteral("entity"), entity},
                            {QStringLiteral("limit"), QString::number(std::clamp(limit, 1, maxSearchLimit))}});
    const QByteArray body = co_await fetchBody(m_searchPacer, std::move(request), context);
    co_return AppStoreReplies::parseSearchReply(body, describedRecords);
}

QCoro::Task<QList<Model::AppStoreApp>> AppStoreClient::searchApps(QString term, QString storefront, int limit,
                                                                  FetchContext context, int describedRecords)
{
    co_return co_await search(std::move(term), std::move(storefront), limit, QStringLiteral("software"), context,
                              describedRecords);
}

QCoro::Task<QList<Model::AppStoreApp>> AppStoreClient::searchAppsMerged(QString term, QString storefront, int limit,
                                                                        FetchContext context)
{
    limit = std::min(limit, maxSearchLimit);
    // The first search is the one that counts: its failure reaches the caller, while that of the
    // iPad search leaves the first list as it is. Only iTunesError is caught there; other
    // exceptions still end the call.
    QList<Model::AppStoreApp> apps = co_await search(term, storefront, limit, QStringLiteral("software"), context);
    QList<Model::AppStoreApp> ipadApps;
    try {
        ipadApps = co_await search(term, storefront, limit, QStringLiteral("iPadSoftware"), context);
    } catch (const iTunesError &error) {
        qInfo() << "iPad search left out:" << error.description();
    }
    QSet<qint64> seen;
    for (const Model::AppStoreApp &app : apps)
        seen.insert(app.trackId);
    // Apps of the first search keep their places and the others follow: ids 1, 2, 3 and then 3, 4
    // give 1, 2, 3, 4. The result can thus be longer than `limit`.
    for (Model::AppStoreApp &app : ipadApps) {
        if (!seen.contains(app.trackId)) {
            seen.insert(app.trackId);
            apps.append(std::move(app));
        }
    }
    co_return apps;
}

QCoro::Task<QList<Model::AppStoreApp>> AppStoreClient::lookupApps(QList<qint64> ids, QString storefront,
                                                                  FetchContext context)
{
    QStringList wanted;
    for (qint64 id : ids) {
        if (id >= 1) // test apps exist only here
            wanted.append(QString::number(id));
    }
    if (wanted.isEmpty())
        co_return QList<Model::AppStoreApp>{};
    if (!isStorefrontCode(storefront))
        throw iTunesError::badURL();
    HttpRequest request;
    request.url = endpoint(m_endpoints.itunes, QStringLiteral("/lookup"),
                           {{QStringLiteral("id"), wanted.join(QLatin1Char(','))},
                            {QStringLiteral("country"), storefront},
                            {QStringLiteral("entity"), QStringLiteral("software")}});
    const QByteArray body = co_await fetchBody(m_searchPacer, std::move(request), context);
    co_return AppStoreReplies::parseSearchReply(body);
}

QCoro::Task<std::optional<QStringList>> AppStoreClient::searchHints(QString text, qint64 storefrontId,
                                                                    FetchContext context)
{
    // Catches what derives from std::exception. The result is none for a failure and for a text
    // too short, so callers can't tell these apart.
    try {
        co_return co_await requestHints(std::move(text), storefrontId, context);
    } catch (const std::exception &error) {
        qInfo() << "Search hints unavailable:" << error.what();
        co_return std::nullopt;
    }
}

// Goes from the cheapest source to the dearest: the cache, a request under way for the same text,
// then a request of its own.
QCoro::Task<std::optional<QStringList>> AppStoreClient::requestHints(QString text, qint64 storefrontId,
                                                                     FetchContext context)
{
    // Trimmed and lower-cased so that " Photo" and "photo" share one cache entry and one request.
    const QString normalised = text.trimmed().toLower();
    if (termCharacterCount(normalised) < 2) // characters as readers count them, not UTF-16 units
        co_return std::nullopt;
    if (std::optional<QStringList> known = m_hintsCache->value(storefrontId, normalised)) {
        if (RequestLog::isEnabled())
            RequestLog::record(m_clock->now(), QStringLiteral("hints"), context, RequestLog::Outcome::cache,
                               RequestLog::targetOf(hintsRequest(normalised, storefrontId).url));
        co_return known;
    }

    // Terms measured side by side probe the same prefixes: a text already on its way is awaited, not
    // queued at the pacer again.
    const QString key = QString::number(storefrontId) + QLatin1Char('|') + normalised;
    // A finished entry is passed over: a good answer went into the cache before it, since
    // fetchHints stores it before it returns, and a failed one is asked for afresh.
    if (const auto found = m_hintsInFlight.find(key); found != m_hintsInFlight.end() && !found->reply.isFinished()) {
        // A copy, because the table can change during the await below and leave `found` pointing
        // nowhere.
        HintsInFlight shared = *found;
        // A person sharing a request that waits at background priority lifts it: it is theirs now.
        if (!shared.lift && (shared.lift = m_hintsPacer.liftFor(context, {shared.priority, shared.cancel}))) {
            // Lifting may let the request go at once, and what runs then may change the table.
            if (const auto again = m_hintsInFlight.find(key); again != m_hintsInFlight.end() && again->reply == shared.reply)
                again->lift = shared.lift;
        }
        if (RequestLog::isEnabled())
            RequestLog::record(m_clock->now(), QStringLiteral("hints"), context, RequestLog::Outcome::joined,
                               RequestLog::targetOf(hintsRequest(normalised, storefrontId).url));
        // co_await isn't allowed inside a catch block, so the handler sets this flag and the new
        // ask happens after it.
        bool askAgain = false;
        try {
            co_return co_await shared.reply.result();
        } catch (const Support::CancelledError &) {
            // The first asker's cancellation is not this caller's: it asks for itself.
            if (!shared.cancel.isCancelled() || context.cancel.isCancelled())
                throw;
            askAgain = true;
        }
        // The asking starts from the top, as another caller may have opened a new request in the
        // meantime, which is then joined.
        if (askAgain)
            co_return co_await requestHints(std::move(text), storefrontId, context);
    }

    // The request has a cancellation of its own, so that lifting it lifts nothing else of the asker.
    const Support::SharedWorkContext own(context);
    const HintsInFlight started{Support::SharedTask<QStringList>(fetchHints(normalised, storefrontId, own.context)),
                                own.context.cancel, context.priority, {}};
    // Entries whose first asker went away before the answer came are dropped here.
    m_hintsInFlight.removeIf([](const auto &entry) { return entry.value().reply.isFinished(); });
    m_hintsInFlight.insert(key, started);
    // Compares the reply as well as the key, since another caller may have put a newer request
    // under the same key, which must stay.
    const auto forget = [this, &key, &started] {
        if (const auto found = m_hintsInFlight.constFind(key); found != m_hintsInFlight.cend() && found->reply == started.reply)
            m_hintsInFlight.erase(found);
    };
    try {
        QStringList hints = co_await started.reply.result();
        forget();
        co_return hints;
    } catch (...) {
        forget();
        throw;
    }
}

QCoro::Task<QStringList> AppStoreClient::fetchHints(QString normalised, qint64 storefrontId, FetchContext context)
{
    const QByteArray body = co_await fetchBody(m_hintsPacer, hintsRequest(normalised, storefrontId), context);
    const QStringList hints = AppStoreReplies::parseHintsReply(body);
    // Stored before returning, so callers find the answer here once the in-flight entry is gone. A
    // failed request throws before this line and leaves nothing in the cache.
    m_hintsCache->insert(storefrontId, normalised, hints);
    co_return hints;
}

QCoro::Task<QList<AppReview>> AppStoreClient::fetchCustomerReviews(qint64 trackId, QString storefront, int page,
                                                                   FetchContext context)
{
    // An empty list can mean no reviews or a failure, and only the log tells which.
    try {
        co_return co_await requestCustomerReviews(trackId, std::move(storefront), page, context);
    } catch (const std::exception &error) {
        qInfo() << "Review feed unavailable:" << error.what();
        co_return QList<AppReview>{};
    }
}

QCoro::Task<QList<AppReview>> AppStoreClient::requestCustomerReviews(qint64 trackId, QString storefront, int page,
                                                                     FetchContext context)
{
    if (trackId < 1 || page < 1)
        co_return QList<AppReview>{};
    HttpRequest request;
    request.url = endpoint(m_endpoints.itunes,
                           storefrontSegment(storefront)
                               + QStringLiteral("/rss/customerreviews/page=%1/id=%2/sortby=mostrecent/json")
                                     .arg(page)
                                     .arg(trackId));
    // The address holds storefront, page and app id, so it identifies one page of reviews as the
    // key of the store.
    const QString address = request.url.toString(QUrl::FullyEncoded);
    // The captures live in the closure, not in the coroutine's frame, so the closure must outlast
    // the running read. The request is captured as a copy, which leaves this function's own free
    // for the log entry below.
    auto read = [this, request](FetchContext readContext) -> QCoro::Task<QList<AppReview>> {
        const HttpResponse response = co_await send(m_reviewsPacer, request, readContext);
        if (response.status == 404)
            co_return QList<AppReview>{};
        if (response.status < 200 || response.status > 299)
            throw iTunesError::http(response.status);
        co_return AppStoreReplies::parseReviewFeed(response.body);
    };
    auto reading = m_reviewPages.read(address, context, read, noted(*m_clock, QStringLiteral("reviews"), request.url));
    co_return co_await reading;
}

QCoro::Task<QList<AppReview>> AppStoreClient::fetchRecentReviews(qint64 trackId, QString storefront, int pages,
                                                                 FetchContext context)
{
    QList<AppReview> reviews;
    const int last = std::clamp(pages, 1, 5);
    for (int page = 1; page <= last; ++page) {
        const QList<AppReview> more = co_await fetchCustomerReviews(trackId, storefront, page, context);
        // Pages are fetched one after another so that the first empty one ends the loop. A failed
        // page looks empty too, so the reviews gathered until then are returned.
        if (more.isEmpty())
            break;
        reviews.append(more);
    }
    co_return reviews;
}

QCoro::Task<QList<qint64>> AppStoreClient::fetchTopChart(QString storefront, QString feedRaw,
                                                         std::optional<int> genre, int limit, FetchContext context)
{
    try {
        // Thrown inside the try, so an empty feed name or a bad storefront ends like a failed
        // request: logged, with an empty list.
        if (feedRaw.isEmpty())
            throw iTunesError::badURL();
        QString path = storefrontSegment(storefront) + QStringLiteral("/rss/") + encoded(feedRaw)
                       + QStringLiteral("/limit=") + QString::number(std::clamp(limit, 1, maxSearchLimit));
        // The genre segment is left out for none, 0 and negative values, which leaves the chart
        // across all genres.
        if (genre && *genre > 0)
            path += QStringLiteral("/genre=") + QString::number(*genre);
        path += QStringLiteral("/json");
        HttpRequest request;
        request.url = endpoint(m_endpoints.itunes, path);
        const QByteArray body = co_await fetchBody(m_chartsPacer, std::move(request), context);
        co_return AppStoreReplies::parseChartFeed(body);
    } catch (const std::exception &error) {
        qInfo() << "Top chart unavailable:" << error.what();
        co_return QList<qint64>{};
    }
}

QCoro::Task<std::optional<QString>> AppStoreClient::fetchProductPage(qint64 trackId, QString storefront,
                                                                     FetchContext context)
{
    // None stands for a page that doesn't exist, an id below 1 and a failure alike.
    try {
        co_return co_await requestProductPage(trackId, std::move(storefront), context);
    } catch (const std::exception &error) {
        qInfo() << "Product page unavailable:" << error.what();
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> AppStoreClient::requestProductPage(qint64 trackId, QString storefront,
                                                                       FetchContext context)
{
    if (trackId < 1)
        co_return std::nullopt;
    HttpRequest request;
    request.url = endpoint(m_endpoints.apps, storefrontSegment(storefront) + QStringLiteral("/app/id")
                                                  + QString::number(trackId));
    request.timeout = std::chrono::seconds(30);
    request.headers = {
        {"User-Agent",
         "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0 Safari/537.36"},
        {"Accept", "text/html,application/xhtml+xml"},
        {"Accept-Language", "en-US,en;q=0.9"},
    };
    const QString address = request.url.toString(QUrl::FullyEncoded);
    auto read = [this, request](FetchContext readContext) -> QCoro::Task<std::optional<QString>> {
        // Each round goes through send, so a retry waits for its turn at the pacer again. On 403
        // or 429 it sleeps 5 and then 15 seconds unless Retry-After says otherwise; a third
        // refusal falls through to the throw.
        for (int retry = 0;; ++retry) {
            const HttpResponse response = co_await send(m_productPagePacer, request, readContext);
            if ((response.status == 403 || response.status == 429) && retry < maxProductPageRetries) {
                const std::chrono::milliseconds backOff = productPageBackOff(retry, response, m_clock->now());
                // Given the reader's token, so that a cancelled read doesn't have to sit out the
                // back-off.
                co_await m_clock->sleep(backOff, readContext.cancel);
                continue;
            }
            if (response.status == 404)
                co_return std::nullopt;
            if (response.status < 200 || response.status > 299)
                throw iTunesError::http(response.status);
            // Bytes that are not valid UTF-8 become replacement characters instead of an error.
            co_return QString::fromUtf8(response.body);
        }
    };
    auto reading = m_productPages.read(address, context, read, noted(*m_clock, QStringLiteral("page"), request.url));
    co_return co_await reading;
}

std::optional<QString> AppStoreClient::fetchSubtitle(const QString &html)
{
    return AppStoreReplies::subtitleFromPage(html);
}

} // namespace Velmora::Services
