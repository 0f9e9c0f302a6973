#pragma once

#include "Model/AppStoreApp.h"
#include "Services/AppReview.h"
#include "Services/AppStoreEndpoints.h"
#include "Services/HintsCache.h"
#include "Services/RateLimiter.h"
#include "Services/RequestsOnWire.h"
#include "Services/SharedReads.h"

#include "Support/CancelToken.h"
#include "Support/Clock.h"
#include "Support/FetchContext.h"
#include "Support/HttpTypes.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Velmora::Support {
class HttpClient;
}

namespace Velmora::Services {

// The App Store web client: search, lookup, autocomplete hints, review and
// chart feeds and product pages. Every request waits at the pacer of its
// service first. Storefront codes must be two ASCII letters; test apps (ids
// below 1) never reach the App Store. Throwing calls throw iTunesError, and
// Support::CancelledError when their context is cancelled; the others never
// throw. Main thread only.
class AppStoreClient final
{
public:
    // Minimum spacing between requests to each service.
    static constexpr std::chrono::milliseconds searchSpacing{3334}; // 10/3 s, search and lookup together
    static constexpr std::chrono::milliseconds hintsSpacing{1200};
    static constexpr std::chrono::milliseconds reviewsSpacing{1200};
    static constexpr std::chrono::milliseconds chartsSpacing{1200};
    static constexpr std::chrono::milliseconds productPageSpacing{5000};
    static constexpr int maxSearchLimit = 200;
    // How long the answer of a review page or a product page serves every asker of its address
    // (the figures drawn from them are kept far longer by their readers), and how much of them is
    // kept at most (characters).
    static constexpr std::chrono::seconds pagesKeptFor{3600};
    static constexpr qsizetype reviewPagesBudget = 8 * 1024 * 1024;
    static constexpr qsizetype productPagesBudget = 12 * 1024 * 1024;

    AppStoreClient(Support::HttpClient &http, std::shared_ptr<Support::Clock> clock,
                   AppStoreEndpoints endpoints, std::shared_ptr<HintsCache> hintsCache);
    AppStoreClient(const AppStoreClient &) = delete;
    AppStoreClient &operator=(const AppStoreClient &) = delete;
    ~AppStoreClient();

    // The process-wide client: shared HTTP client, system clock, endpoints from
    // the environment, shared hint memo.
    static AppStoreClient &shared();

    // "/search" for iPhone software: the records in the service's order. Records past the first
    // `describedRecords` (all when negative) come without description and release notes.
    QCoro::Task<QList<Model::AppStoreApp>> searchApps(QString term, QString storefront, int limit,
                                                      Support::FetchContext context, int describedRecords = -1);
    // The iPhone search, then the iPad one; the second list's records whose
    // trackId is not yet present follow the first list. A failure of the iPad
    // search counts as an empty list.
    QCoro::Task<QList<Model::AppStoreApp>> searchAppsMerged(QString term, QString storefront, int limit,
                                                            Support::FetchContext context);
    // "/lookup": the records of the ids found, in reply order. No request for
    // an empty list (or a list of test apps only).
    QCoro::Task<QList<Model::AppStoreApp>> lookupApps(QList<qint64> ids, QString storefront,
                                                      Support::FetchContext context);
    // Autocomplete hints for the trimmed, lower-cased text, best first; none for
    // a text under 2 characters or when the request fails. Memoised; asks made
    // while the same text is on its way share that request.
    QCoro::Task<std::optional<QStringList>> searchHints(QString text, qint64 storefrontId,
                                                        Support::FetchContext context);
    // As searchHints, for measurements, where a failed request must not pass for
    // "no hints": none only for a text under 2 characters; a failed request or an
    // unreadable reply throws iTunesError (CancelledError when cancelled).
    QCoro::Task<std::optional<QStringList>> requestHints(QString text, qint64 storefrontId,
                                                         Support::FetchContext context);
    // One page (from 1) of the most-recent-first review feed; empty on any failure. This and
    // requestCustomerReviews read a page once while its answer is fresh (pagesKeptFor), and share
    // the read of a page on its way; so do the two product-page reads.
    QCoro::Task<QList<AppReview>> fetchCustomerReviews(qint64 trackId, QString storefront, int page,
                                                       Support::FetchContext context);
    // As fetchCustomerReviews, where a page that could not be read must not pass for "no reviews":
    // empty for a test app, a page below 1 or a feed the service does not have (404); a failed
    // request or an unreadable reply throws iTunesError (CancelledError when cancelled).
    QCoro::Task<QList<AppReview>> requestCustomerReviews(qint64 trackId, QString storefront, int page,
                                                         Support::FetchContext context);
    // Pages 1…n (n clamped to 1…5) of the review feed, newest first; stops at
    // the first page that brings nothing.
    QCoro::Task<QList<AppReview>> fetchRecentReviews(qint64 trackId, QString storefront, int pages,
                                                     Support::FetchContext context);
    // The app ids of a public top chart in chart order; empty on any failure.
    QCoro::Task<QList<qint64>> fetchTopChart(QString storefront, QString feedRaw, std::optional<int> genre,
                                             int limit, Support::FetchContext context);
    // The product page's HTML fetched like a browser; a 403 or 429 is retried
    // twice after a back-off. None when it cannot be read.
    QCoro::Task<std::optional<QString>> fetchProductPage(qint64 trackId, QString storefront,
                                                         Support::FetchContext context);
    // As fetchProductPage, where a page that could not be read must not pass for a page without
    // purchases: none for a test app or a page the store does not have (404); any other failure
    // throws iTunesError (CancelledError when cancelled).
    QCoro::Task<std::optional<QString>> requestProductPage(qint64 trackId, QString storefront,
                                                           Support::FetchContext context);
    // The subtitle of a product page already fetched; makes no request.
    static std::optional<QString> fetchSubtitle(const QString &html);

    // Holds background searches and hint requests back while the returned holds live
    // (RateLimiter::holdForUser): a person's refresh asks them one after another.
    using UserHolds = std::vector<RateLimiter::UserHold>;
    [[nodiscard]] UserHolds holdForUser();

    RateLimiter &searchPacer() { return m_searchPacer; }
    RateLimiter &hintsPacer() { return m_hintsPacer; }
    RateLimiter &reviewsPacer() { return m_reviewsPacer; }
    RateLimiter &chartsPacer() { return m_chartsPacer; }
    RateLimiter &productPagePacer() { return m_productPagePacer; }
    // The requests past their pacer and not yet answered.
    RequestsOnWire &requestsOnWire() { return m_onWire; }

private:
    // The service a request goes to, as the request log names it.
    QString serviceOf(const RateLimiter &pacer, const QUrl &url) const;
    Support::HttpRequest hintsRequest(const QString &normalised, qint64 storefrontId) const;
    QCoro::Task<QList<Model::AppStoreApp>> search(QString term, QString storefront, int limit, QString entity,
                                                  Support::FetchContext context, int describedRecords = -1);
    // One paced hints request for an already normalised text; remembers a readable answer. Throws
    // like requestHints.
    QCoro::Task<QStringList> fetchHints(QString normalised, qint64 storefrontId,
                                                       Support::FetchContext context);
    // Waits at the pacer, sends, and turns transport failures into iTunesError.
    QCoro::Task<Support::HttpResponse> send(RateLimiter &pacer, Support::HttpRequest request,
                                            Support::FetchContext context);
    // As send(), and a status outside 200…299 is an iTunesError too.
    QCoro::Task<QByteArray> fetchBody(RateLimiter &pacer, Support::HttpRequest request,
                                      Support::FetchContext context);

    Support::HttpClient &m_http;
    std::shared_ptr<Support::Clock> m_clock;
    AppStoreEndpoints m_endpoints;
    std::shared_ptr<HintsCache> m_hintsCache;
    // Hints requests on their way, by storefront id and text: the request's own cancellation, which
    // follows the asker that started it, that asker's priority and, while a person shares a request
    // that began in the background, its lift to user priority.
    struct HintsInFlight {
        Support::SharedTask<QStringList> reply;
        Support::CancelToken cancel;
        Support::FetchPriority priority = Support::FetchPriority::user;
        std::shared_ptr<RateLimiter::Lift> lift;
    };
    QHash<QString, HintsInFlight> m_hintsInFlight;
    RateLimiter m_searchPacer;
    RateLimiter m_hintsPacer;
    RateLimiter m_reviewsPacer;
    RateLimiter m_chartsPacer;
    RateLimiter m_productPagePacer;
    RequestsOnWire m_onWire;
    SharedReads<QList<AppReview>> m_reviewPages;
    SharedReads<std::optional<QString>> m_productPages;
};

} // namespace Velmora::Services
