/*
 * Estimates how busy and how profitable an app category is in one storefront, from its top
 * grossing chart. A load goes through loadCategorySummary, which shares runs of the same summary,
 * to computeCategorySummary, which tries memory, the stored entry and the shared cache before it
 * reads the chart, purchase prices and review rates. Apps without a known price start a background
 * probe of their product pages, which forces another load if it finds purchases. Summaries,
 * loading marks and probes are all keyed by genre and storefront. The store may be destroyed
 * during a wait, so the longer coroutines hold a QPointer and check it before they touch members
 * again.
 */
#include "Research/MarketStore.h"

#include "Research/ChartStore.h"
#include "Research/InAppPurchases.h"
#include "Research/Monetization.h"
#include "Research/MonetizationCache.h"
#include "Research/ReviewMining.h"
#include "Research/ReviewRates.h"

#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/MetricRounding.h"
#include "Services/iTunesError.h"
#include "Store/AppStore.h"
#include "Support/Json.h"
#include "Support/TaskGroup.h"

#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcCategories, "velmora.research.categories")

namespace Velmora::Research {

namespace {

using Services::CategorySummary;
using Section = Services::DerivedCache::Section;

// Used when there is no measured rate for the genre.
constexpr double fallbackDownloadsPerReview = 1500;
// The part of a month's downloads counted as paying: 3 in 100 for subscriptions, and 2.5 in 100
// for other purchases.
constexpr double subscriptionConversion = 0.03;
constexpr double purchaseConversion = 0.025;
constexpr int daysPerMonth = 30;

// Only the description is lowered, so a phrase with a capital letter would never match.
bool namesSubscription(const Model::AppStoreApp &app)
{
    const QString description = app.description.toLower();
    const QStringList &phrases = subscriptionPhrases();
    return std::any_of(phrases.cbegin(), phrases.cend(),
                       [&description](const QString &phrase) { return description.contains(phrase); });
}

// The chart with later repeats of an app dropped, at most 100 apps.
QList<Model::AppStoreApp> sampleOf(const QList<Model::AppStoreApp> &chart)
{
    QList<Model::AppStoreApp> sample;
    QSet<qint64> seen;
    for (const Model::AppStoreApp &app : chart) {
        // Counts the apps kept, so a repeat in the chart does not use up a place.
        if (sample.size() >= CategorySummary::completeAppCount)
            break;
        if (!seen.contains(app.trackId)) {
            seen.insert(app.trackId);
            sample.append(app);
        }
    }
    return sample;
}

using Priced = std::pair<qint64, std::optional<double>>;

// The app's median purchase price: from the purchases kept fresh when there are any, else from the
// shared cache service's facts.
QCoro::Task<Priced> medianPurchasePrice(Services::CacheClient *cache, qint64 trackId, QString cc,
                                        std::optional<QList<IAPItem>> items)
{
    QList<double> prices;
    // An empty list is still an answer and goes to the median; only a missing one leads to a
    // request.
    if (items) {
        for (const IAPItem &item : *items)
            prices.append(item.price);
        // The id travels with the price, because the caller collects results from a group that
        // does not say which app each belongs to.
        co_return Priced{trackId, median(prices)};
    }
    auto asking = cache->fetchAppFacts(trackId, cc);
    const std::optional<Services::PooledAppFacts> facts = co_await asking;
    if (!facts || !facts->iap)
        co_return Priced{trackId, std::nullopt};
    for (const Services::PooledAppFacts::Item &item : facts->iap->items)
        prices.append(item.price);
    co_return Priced{trackId, median(prices)};
}

// Builds the body posted to the shared cache for one app. The id becomes a double, as JSON numbers
// are in Qt, which is exact up to 2^53.
QJsonObject uploadedFacts(qint64 trackId, const QString &cc, const AppIAPInfo &info, const std::optional<QString> &subtitle)
{
    QJsonArray items;
    for (const IAPItem &item : info.items)
        items.append(QJsonObject{{QStringLiteral("name"), item.name}, {QStringLiteral("price"), item.price}});
    QJsonObject facts;
    if (subtitle && !subtitle->isEmpty())
        facts.insert(QStringLiteral("subtitle"), *subtitle);
    // Written even without items, so an app read as having no purchases differs from one whose
    // purchases are unknown.
    facts.insert(QStringLiteral("iap"), QJsonObject{{QStringLiteral("hasIAP"), info.hasIAP}, {QStringLiteral("items"), items}});
    return QJsonObject{{QStringLiteral("appId"), double(trackId)},
                       {QStringLiteral("country"), cc.toLower()},
                       {QStringLiteral("facts"), facts}};
}

} // namespace

// Genre 12 in storefront us gives "catsum|12|us". The code is used as given, so "US" would be a
// different key.
QString MarketStore::summaryKey(int genreId, const QString &countryCode)
{
    return QStringLiteral("catsum|") + QString::number(genreId) + QLatin1Char('|') + countryCode;
}

// Looks in the storefront selected now, so the answer for a genre changes with the selection.
std::optional<CategorySummary> MarketStore::categorySummary(int genreId) const
{
    const auto found = m_summaries.constFind(summaryKey(genreId, m_store.selectedCountry().code));
    return found == m_summaries.cend() ? std::nullopt : std::optional<CategorySummary>(*found);
}

bool MarketStore::isLoadingCategorySummary(int genreId) const
{
    if (m_loadingSummaries.contains(summaryKey(genreId, m_store.selectedCountry().code)))
        return true;
    // During a sweep, a genre without a summary counts as loading even before its turn comes.
    return m_isSweepingCategories && !categorySummary(genreId);
}

void MarketStore::setSummary(const QString &key, const CategorySummary &summary, bool persist, bool partial)
{
    // Compared before the set is changed below; afterwards the two would always agree.
    const bool partialChanged = partial != m_partialSummaries.contains(key);
    if (partial)
        m_partialSummaries.insert(key);
    else
        m_partialSummaries.remove(key);
    // Done before the check for an equal summary, so a recomputed summary is written even when its
    // numbers did not change.
    if (persist) {
        m_store.derivedCache().setEntry(Section::categorySummary, key, summary.toJson());
        m_store.derivedCache().scheduleSave();
    }
    // With the same numbers and the same partial mark there is nothing new to show, so no signal
    // is sent.
    if (const auto found = m_summaries.constFind(key);
        found != m_summaries.cend() && *found == summary && !partialChanged)
        return;
    m_summaries.insert(key, summary);
    emit categorySummaryChanged(key);
}

// Setting the state it already has does nothing, so the computation can clear the mark itself and
// its scope guard can clear it again without a second signal.
void MarketStore::setSummaryLoading(const QString &key, bool loading)
{
    const bool changed = loading ? !m_loadingSummaries.contains(key) : m_loadingSummaries.contains(key);
    if (!changed)
        return;
    if (loading)
        m_loadingSummaries.insert(key);
    else
        m_loadingSummaries.remove(key);
    emit categorySummaryChanged(key);
}

void MarketStore::setSweeping(bool sweeping)
{
    if (m_isSweepingCategories == sweeping)
        return;
    m_isSweepingCategories = sweeping;
    emit sweepingCategoriesChanged();
}

QCoro::Task<> MarketStore::loadCategorySummary(Model::AppGenre genre, bool force, Support::FetchPriority priority,
                                               std::optional<QString> countryCode)
{
    // Fixed before the first wait, since the selected country may change while the load runs.
    const QString cc = countryCode.value_or(m_store.selectedCountry().code);
    // The force flag is part of the key, so a forced load does not join an ordinary one that may
    // be answered from memory.
    const QString loadKey = QStringLiteral("catsum-load|") + summaryKey(genre.id, cc)
                            + (force ? QStringLiteral("|true") : QStringLiteral("|false"));
    QPointer<MarketStore> self(this);
    // Tells whether this call's own work ran or the call only joined a run begun by another.
    // Shared, because the work may still hold it when this call has ended.
    const auto started = std::make_shared<bool>(false);
    auto work = [self, genre, force, cc, priority, loadKey, started]() -> QCoro::Task<> {
        *started = true;
        if (!self)
            co_return;
        const auto stop = std::make_shared<Support::CancelSource>();
        // Registered so that a later load by a person can find this run and cancel it.
        self->m_summaryRuns.insert(loadKey, SummaryRun{priority, stop});
        const Support::FetchContext context{priority, stop->token(), "MarketStore.loadCategorySummary"};
        try {
            auto computing = self->computeCategorySummary(genre, force, cc, context);
            co_await computing;
        } catch (const Support::CancelledError &) {
            // Stopped for a person's load of the same summary, which computes it in its place.
        }
        // Removes the entry only if it still belongs to this run; a later run under the same key
        // has put in its own source.
        if (self && self->m_summaryRuns.value(loadKey).stop == stop)
            self->m_summaryRuns.remove(loadKey);
    };
    while (self) {
        // A person's load stops a background run of the summary rather than wait for it: the run may
        // sit behind a long queue of background reads at the pacers.
        const auto running = m_summaryRuns.constFind(loadKey);
        const bool takeOver = priority == Support::FetchPriority::user && running != m_summaryRuns.cend()
                              && running->priority == Support::FetchPriority::background;
        if (takeOver) {
            // Copied out first, because cancelling may let the run end and remove the entry that
            // the iterator points to.
            const std::shared_ptr<Support::CancelSource> stop = running->stop;
            stop->cancel();
        }
        // After a takeover, the first pass joins the cancelled run and waits for it to end, with
        // started still false. The second pass finds no background run, so this call's work begins
        // and the loop ends.
        auto loading = m_store.sharedLoad(loadKey, work);
        co_await loading;
        // Having stopped a run, the load waited for it to end: then it computes the summary itself.
        if (!takeOver || *started)
            break;
    }
}

QCoro::Task<> MarketStore::computeCategorySummary(Model::AppGenre genre, bool force, QString cc,
                                                  Support::FetchContext context)
{
    const QString key = summaryKey(genre.id, cc);
    // The forced and the ordinary load have different load keys but fill the same summary, so the
    // second one to arrive leaves it to the first.
    if (m_loadingSummaries.contains(key) || !m_summarySources.charts)
        co_return;
    if (!force) {
        if (const auto held = m_summaries.constFind(key);
            held != m_summaries.cend() && held->isComplete() && !m_partialSummaries.contains(key))
            co_return;
        // A stored summary is shown at once even when incomplete, and the computation then goes on
        // to better it.
        if (const auto stored = storedSummary(key)) {
            setSummary(key, *stored);
            if (stored->isComplete())
                co_return;
        }
    }
    // Set before the first wait, so that another call arriving meanwhile returns at the check
    // above.
    setSummaryLoading(key, true);
    QPointer<MarketStore> self(this);
    // However the computation ends, stopped included, the summary is no longer being computed.
    const auto loaded = qScopeGuard([self, key] {
        if (self)
            self->setSummaryLoading(key, false);
    });
    // A copy, so the sources can be reached without going through the store.
    const CategorySummarySources sources = m_summarySources;

    auto pooling = sources.cache->fetchCategories(cc, genre.id);
    const std::optional<CategorySummary> pooled = co_await pooling;
    if (!self)
        co_return;
    // A complete summary from the shared cache is kept locally too, and spares reading the chart
    // and the reviews.
    if (pooled && pooled->isComplete()) {
        setSummary(key, *pooled, true);
        setSummaryLoading(key, false);
        co_return;
    }
    // An incomplete one only fills an empty place until the computation ends, and is not stored.
    if (pooled && !m_summaries.contains(key))
        setSummary(key, *pooled);

    auto charting = sources.charts->topChart(Model::ChartFeed::grossing, genre.id, false,
                                             CategorySummary::completeAppCount, cc, context);
    const QList<Model::AppStoreApp> chart = co_await charting;
    if (!self)
        co_return;
    const QList<Model::AppStoreApp> sample = sampleOf(chart);
    // The median and the subscription share below need at least one app. A summary already shown
    // stays as it is.
    if (sample.isEmpty()) {
        setSummaryLoading(key, false);
        co_return;
    }

    CategorySummary summary;
    for (qsizetype index = 0; index < std::min<qsizetype>(CategorySummary::maxIcons, chart.size()); ++index)
        summary.topIcons.append(chart.at(index).artworkUrl512.value_or(chart.at(index).artworkUrl100));
    QList<double> ratings;
    // Negative counts are raised to 0, so the logarithms below get at least 1.
    for (const Model::AppStoreApp &app : sample)
        ratings.append(double(std::max<qint64>(app.userRatingCount, 0)));
    std::sort(ratings.begin(), ratings.end());
    double ratingSum = 0;
    for (const double count : std::as_const(ratings))
        ratingSum += count;
    // With an even count this takes the upper of the two middle values: of 1, 5, 20 and 90 it
    // picks 20.
    const double medianRatings = ratings.at(ratings.size() / 2);
    // Both scores are logarithmic and stop at 100. A rating sum of 9,999 gives 4 / 8.5, a demand
    // of about 47; a median of 999 gives 3 / 6, a difficulty of 50.
    summary.demand = Services::roundHalfAwayFromZero(100.0 * std::min(std::log10(ratingSum + 1) / 8.5, 1.0));
    summary.difficulty = Services::roundHalfAwayFromZero(100.0 * std::min(std::log10(medianRatings + 1) / 6.0, 1.0));
    summary.audience = ratingSum;

    auto collecting = collectPurchasePrices(sample, cc);
    const QHash<qint64, double> prices = co_await collecting;
    if (!self)
        co_return;

    QList<Model::AppStoreApp> unpriced;
    for (const Model::AppStoreApp &app : sample) {
        // An app with an up-front price already has something to estimate revenue from, so its
        // product page is not probed.
        if (!prices.contains(app.trackId) && app.price <= 0)
            unpriced.append(app);
    }
    // The probe's own forced reload comes through here while its mark is still set, so it starts
    // no further probe. Without the mark, apps that never yield a price would keep probes and
    // reloads going in a circle.
    if (!unpriced.isEmpty() && !m_catalogProbes.contains(key))
        startCatalogProbe(key, unpriced, cc, genre);

    const double rate = sources.rates->rate(genre.name).value_or(fallbackDownloadsPerReview);
    double downloads = 0;
    double revenue = 0;
    int sampled = 0;
    int subscriptions = 0;
    bool partial = false;
    for (const Model::AppStoreApp &app : sample) {
        const bool subscription = namesSubscription(app);
        if (subscription)
            ++subscriptions;
        // Stays empty both for an app without reviews and for a failed read, but only the failed
        // read makes the summary partial.
        std::optional<double> velocity;
        try {
            auto measuring = loadReviewVelocity(app, cc, context);
            velocity = co_await measuring;
        } catch (const Services::iTunesError &error) {
            // A review page that could not be read says nothing of the app's sales.
            qCInfo(lcCategories) << "Reviews unavailable:" << error.description();
            partial = true;
        }
        if (!self)
            co_return;
        if (!velocity)
            continue;
        // Velocity is in reviews per day. At the fallback rate, 2 reviews a day mean 3,000
        // downloads a day and 90,000 a month; a subscription with a median price of 10 then adds
        // 90,000 * 10 * 0.03 = 27,000.
        downloads += rate * *velocity;
        ++sampled;
        // An app with no recent reviews still counts as sampled, but adds no revenue.
        if (*velocity <= 0)
            continue;
        const double monthly = rate * *velocity * daysPerMonth;
        const auto price = prices.constFind(app.trackId);
        // One source of revenue per app: a subscription app counts only by its purchase price, and
        // adds nothing when that is unknown. For other apps an up-front price goes before
        // purchases.
        if (subscription && price != prices.cend())
            revenue += *price * monthly * subscriptionConversion;
        else if (!subscription && app.price > 0)
            revenue += app.price * monthly;
        else if (!subscription && price != prices.cend())
            revenue += *price * monthly * purchaseConversion;
    }
    // Without any measured app the estimate stays unset, which is not the same as zero downloads.
    if (sampled >= 1)
        summary.estDailyDownloads = Services::roundHalfAwayFromZero(downloads);
    if (revenue > 0)
        summary.estMonthlyRevenue = revenue;
    // The share is taken over the distinct apps, while appCount further down is the length of the
    // chart with its repeats.
    summary.subscriptionShare = double(subscriptions) / double(sample.size());
    summary.appsSampled = sampled;
    summary.pricedApps = int(prices.size());
    summary.appCount = int(chart.size());
    // A summary read only in part is shown (unless a complete one read in full is) but never kept:
    // the next load computes it again.
    if (!partial)
        setSummary(key, summary, true);
    else if (const auto held = m_summaries.constFind(key);
             held == m_summaries.cend() || !held->isComplete() || m_partialSummaries.contains(key))
        setSummary(key, summary, false, true);
    setSummaryLoading(key, false);
}

std::optional<CategorySummary> MarketStore::storedSummary(const QString &key) const
{
    return m_store.derivedCache().freshDecoded<CategorySummary>(
        Section::categorySummary, key, Services::DerivedCache::categorySummaryMaxAge, [](const QJsonValue &value) {
            // toObject would turn any other value into an empty object, which would then be read
            // as a summary without data.
            if (!value.isObject())
                throw Support::JsonDecodeError(QString(), QStringLiteral("expected an object"));
            return CategorySummary::fromJson(value.toObject());
        });
}

QCoro::Task<> MarketStore::sweepCategorySummaries(Support::FetchPriority priority, Support::CancelToken cancel)
{
    // The whole sweep stays in the storefront selected when it starts.
    const QString cc = m_store.selectedCountry().code;
    QPointer<MarketStore> self(this);
    setSweeping(true);
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.id == 0)
            continue;
        // Cancelling takes effect between genres, since the load in progress is not given the
        // token.
        if (!self || cancel.isCancelled())
            break;
        // One genre at a time and not forced, so a genre with a complete summary in memory passes
        // without any request.
        auto loading = loadCategorySummary(genre, false, priority, cc);
        co_await loading;
    }
    // Reached after a cancel too, so genres the sweep never got to stop counting as loading.
    if (self)
        setSweeping(false);
}

// Asks for all the prices side by side and returns only those above zero. An app missing from the
// result therefore has no usable price.
QCoro::Task<QHash<qint64, double>> MarketStore::collectPurchasePrices(QList<Model::AppStoreApp> sample, QString cc)
{
    Support::TaskGroup<Priced> group;
    for (const Model::AppStoreApp &app : std::as_const(sample)) {
        std::optional<QList<IAPItem>> items;
        // Looked up here, before any wait, so the tasks themselves do not need the store.
        if (const auto stored = MonetizationCache::iap(m_store.derivedCache(), MonetizationCache::iapKey(cc, app.trackId)))
            items = stored->items;
        group.add(medianPurchasePrice(m_summarySources.cache, app.trackId, cc, std::move(items)));
    }
    QHash<qint64, double> prices;
    while (true) {
        auto next = group.next();
        const std::optional<Priced> priced = co_await next;
        if (!priced)
            break;
        if (priced->second && *priced->second > 0)
            prices.insert(priced->first, *priced->second);
    }
    co_return prices;
}

QCoro::Task<std::optional<double>> MarketStore::loadReviewVelocity(Model::AppStoreApp app, QString cc,
                                                                   Support::FetchContext context)
{
    const QString key = MonetizationCache::reviewKey(cc, app.trackId);
    if (const std::optional<double> stored = MonetizationCache::velocity(m_store.derivedCache(), key))
        co_return *stored;
    QPointer<MarketStore> self(this);
    Services::AppStoreClient *client = m_summarySources.appStore;
    auto first = client->requestCustomerReviews(app.trackId, cc, 1, context);
    QList<Services::AppReview> reviews = co_await first;
    // Nothing is stored for an app without reviews, so the next computation asks again.
    if (reviews.isEmpty())
        co_return std::nullopt;
    // A failure on either page goes to the caller before anything is stored, so no velocity from
    // half the reviews is kept.
    auto second = client->requestCustomerReviews(app.trackId, cc, 2, context);
    reviews += co_await second;
    const double velocity = MinedReviews::velocityOf(reviews);
    if (self)
        MonetizationCache::storeVelocity(m_store.derivedCache(), key, velocity);
    co_return velocity;
}

void MarketStore::startCatalogProbe(const QString &key, const QList<Model::AppStoreApp> &apps, const QString &cc,
                                    const Model::AppGenre &genre)
{
    // The number tells a running probe whether the mark for this key is still its own.
    m_catalogProbes.insert(key, ++m_probeCount);
    auto probing = probeCatalogPurchases(QPointer<MarketStore>(this), m_summarySources, key, m_probeCount, apps, cc, genre);
    // The task is let go and runs on by itself, so it gets copies and a QPointer rather than
    // references into this call.
    Q_UNUSED(probing);
}

QCoro::Task<> MarketStore::probeCatalogPurchases(QPointer<MarketStore> self, CategorySummarySources sources, QString key,
                                                 quint64 id, QList<Model::AppStoreApp> apps, QString cc, Model::AppGenre genre)
{
    // Work ahead of need: the App Store serves requests the user waits for first.
    const Support::FetchContext background = Support::FetchContext{}.background();
    int probed = 0;
    for (const Model::AppStoreApp &app : std::as_const(apps)) {
        if (self && self->m_catalogProbes.value(key) != id)
            break;
        // Skips pages that were lately read without a result, so that repeated loads do not fetch
        // them again.
        if (self && MonetizationCache::isRecentMiss(self->m_store.derivedCache(), MonetizationCache::iapKey(cc, app.trackId)))
            continue;
        std::optional<QString> page;
        try {
            auto reading = sources.appStore->requestProductPage(app.trackId, cc, background);
            page = co_await reading;
        } catch (const Services::iTunesError &error) {
            // No answer is no miss: the page is read again by a later probe.
            qCInfo(lcCategories) << "Product page unavailable:" << error.description();
            continue;
        }
        // A missing page and a page without readable purchases look the same from here on, and
        // both are recorded.
        const std::optional<AppIAPInfo> info = page ? readInAppPurchases(*page) : std::nullopt;
        if (self)
            MonetizationCache::recordProbe(self->m_store.derivedCache(), cc, app.trackId, info);
        if (!info)
            continue;
        const std::optional<QString> subtitle = Services::AppStoreClient::fetchSubtitle(*page);
        if (sources.cache->isAvailable() && app.trackId > 0) {
            // Sharing is an extra: when the post fails, the facts recorded above remain and the
            // probe goes on.
            try {
                auto posting = sources.cache->signedPost("POST", QStringLiteral("/api/cache/apps"),
                                                         uploadedFacts(app.trackId, cc, *info, subtitle));
                co_await posting;
            } catch (const std::exception &error) {
                qCInfo(lcCategories) << "App facts were not shared:" << error.what();
            }
        }
        ++probed;
    }
    // Without newly read purchases, a reload would find no more prices than before.
    if (self && probed > 0 && self->m_catalogProbes.value(key) == id) {
        // The reload stays in the storefront the summary was computed in.
        auto reloading = self->loadCategorySummary(genre, true, Support::FetchPriority::background, cc);
        co_await reloading;
    }
    // Released only after the reload has ended, and only if no other probe has taken over the key.
    if (self && self->m_catalogProbes.value(key) == id)
        self->m_catalogProbes.remove(key);
}

} // namespace Velmora::Research
