/*
 * Builds the store-page report of a tracked app, keeps it in the derived cache and records it as a
 * daily snapshot. A build looks the app up, reads its category's charts and mean rating count,
 * scores the result, then writes it out; the trend is later read from the snapshots. Builds are
 * coroutines that share one set of loading keys, so a second request for the same app and
 * storefront does not start a second build. A build checks after each of its waits that the store
 * still exists, and before the final writes that the app is still tracked.
 */
#include "Listing/ListingStore.h"

#include "Listing/ListingChecks.h"
#include "Listing/ListingText.h"

#include "Model/AppGenre.h"
#include "Model/AppRatingSnapshot.h"
#include "Model/ChartFeed.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/MonetizationStore.h"
#include "Research/RankingScanStore.h"
#include "Research/ReviewRates.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/MetricRounding.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Support/Json.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcListing, "velmora.listing")

namespace Velmora::Listing {

namespace {

using Section = Services::DerivedCache::Section;

// Entries read of each chart.
constexpr int chartLimit = 100;
// A category summary samples at most the first 100 chart entries.
constexpr int summarySampleLimit = 100;

// The storefront code comes before the track id here, the reverse of the report key, so the parts
// must stay in this order for recorded samples to be found again.
QString ratingSampleKey(const QString &countryCode, qint64 trackId)
{
    return QStringLiteral("rate|") + countryCode + QLatin1Char('|') + QString::number(trackId);
}

// The name must match exactly. An unknown genre gives 0, and the build goes on with that id for
// both the charts and the category summary.
int genreIdOf(const QString &genreName)
{
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.name == genreName)
            return genre.id;
    }
    return 0;
}

// Share of `peers` with fewer ratings than `count`, 0…100; none without peers.
std::optional<int> percentileOf(const QList<qint64> &peers, qint64 count)
{
    if (peers.isEmpty())
        return std::nullopt;
    // Equal counts are not "fewer": against peers of 10, 20, 20 and 50, a count of 20 has one
    // below it and gives 25.
    const auto fewer = std::count_if(peers.cbegin(), peers.cend(), [count](qint64 peer) { return peer < count; });
    return Services::roundHalfAwayFromZero(100.0 * double(fewer) / double(peers.size()));
}

// Flattens the report for storage, where absent figures become zeros: no chart rank is 0 and no
// momentum is 0.0 ratings a day. The rating count is passed in because a new snapshot and an
// update of today's take it from different places.
Model::AppRatingReading readingOf(const AppRatingReport &report, const QDateTime &date, int ratingCount)
{
    Model::AppRatingReading reading;
    reading.appId = report.appId;
    reading.countryCode = report.country;
    reading.date = date;
    reading.score = report.result.score;
    reading.audience = report.result.component(ARComponent::audience);
    reading.standing = report.result.component(ARComponent::standing);
    reading.momentum = report.result.component(ARComponent::momentum);
    reading.quality = report.result.component(ARComponent::quality);
    reading.band = arBandRawValue(report.result.band);
    reading.ratingCount = ratingCount;
    reading.bestChartRank = int(report.bestChartRank.value_or(0));
    reading.ratingsPerDay = report.momentum ? report.momentum->ratingsPerDay : 0.0;
    reading.checksPassing = int(report.passingChecks().size());
    reading.checksAssessed = int(report.assessedChecks().size());
    return reading;
}

} // namespace

ListingStore::ListingStore(Store::AppStore &store, ListingSources sources, QObject *parent)
    : QObject(parent), m_store(store), m_sources(sources)
{
}

ListingStore::~ListingStore() = default;

QString ListingStore::appRatingCacheKey(qint64 trackId, const QString &countryCode)
{
    return QStringLiteral("arating|") + QString::number(trackId) + QLatin1Char('|') + countryCode;
}

QString ListingStore::appRatingCacheKey(const Model::TrackedApp &app) const
{
    return appRatingCacheKey(app.trackId(), m_store.country(app).code);
}

QString ListingStore::appRatingVerdictKey(qint64 trackId, const QString &countryCode, int score)
{
    // The score is part of the key, so a verdict kept for one score is not found once the score
    // changes. The three-value arg() fills all markers in one pass, so a percent sign inside a
    // value is not read as a marker.
    return QStringLiteral("averdict|%1|%2|%3").arg(QString::number(trackId), countryCode, QString::number(score));
}

QString ListingStore::appRatingVerdictKey(const Model::TrackedApp &app, int score) const
{
    return appRatingVerdictKey(app.trackId(), m_store.country(app).code, score);
}

std::optional<AppRatingReport> ListingStore::cachedAppRatingReport(const QString &key) const
{
    // An entry that is missing, too old, not an object, undecodable or scored by another model all
    // end as "none", which lets the caller build anew instead of handling an error.
    const auto value = m_store.derivedCache().freshValue(Section::appRatings, key, reportMaxAge);
    if (!value || !value->isObject())
        return std::nullopt;
    try {
        AppRatingReport report = AppRatingReport::fromJson(value->toObject());
        // Scores of different models are not comparable, so a report that is still fresh is
        // refused when its model version differs.
        if (report.modelVersion != AppRatingReport::currentModelVersion)
            return std::nullopt;
        return report;
    } catch (const Support::JsonDecodeError &) {
        return std::nullopt;
    }
}

void ListingStore::finishAppRatingLoad(const QString &key)
{
    // remove() is true only when the key was held, so releasing a key twice announces the change
    // once.
    if (m_loading.remove(key))
        emit appRatingChanged(key);
}

bool ListingStore::stillTracked(const QPointer<Model::TrackedApp> &app, qint64 trackId) const
{
    // The pointer clears itself when the object is destroyed, the flag covers an object that is
    // deleted but still in memory, and the last comparison rejects another object now tracked
    // under the same id.
    return app && !app->isDeleted() && m_store.trackedApp(trackId) == app.data();
}

QCoro::Task<std::optional<AppRatingReport>> ListingStore::buildAppRatingReport(Model::TrackedApp *trackedApp, bool force,
                                                                                 Support::FetchPriority priority)
{
    // Everything the build needs of the app is taken now: it may be deleted while the build waits.
    const QPointer<Model::TrackedApp> app(trackedApp);
    if (!app || app->isTest())
        co_return std::nullopt;
    const qint64 trackId = app->trackId();
    const QString countryCode = m_store.country(*app).code;
    const QString key = appRatingCacheKey(trackId, countryCode);
    if (!force) {
        if (auto cached = cachedAppRatingReport(key))
            co_return cached;
    }
    // This also holds for a forced request: it does not wait for the running build but gets
    // whatever is cached now, which may be nothing.
    if (m_loading.contains(key))
        co_return cachedAppRatingReport(key);
    // No wait lies between the test above and this insertion, so two calls on the main thread
    // cannot both start a build. The key goes in before the signal, so listeners already see the
    // build as under way.
    m_loading.insert(key);
    emit appRatingChanged(key);
    // The store may be gone when a wait ends (the application quits while a build runs): the
    // build then ends without touching it.
    const QPointer<ListingStore> self(this);

    QList<Model::AppStoreApp> records;
    // A failed look-up is only logged and leaves the records empty, so it takes the same path
    // below as an answer without apps.
    try {
        const Support::FetchContext asked{priority, {}, "ListingStore.buildAppRatingReport"};
        auto lookup = m_sources.appStore->lookupApps(QList<qint64>{trackId}, countryCode, asked);
        records = co_await lookup;
    } catch (const std::exception &error) {
        qCInfo(lcListing).noquote() << "Listing report look-up failed:" << error.what();
    }
    // This test comes before any use of a member. The loading key needs no release here, since the
    // set went away with the store.
    if (!self)
        co_return std::nullopt;
    if (records.isEmpty() || !stillTracked(app, trackId)) {
        finishAppRatingLoad(key);
        // Releasing the key emits a signal whose listeners may run first, so the app is checked
        // afresh before a cached report is handed out.
        co_return stillTracked(app, trackId) ? cachedAppRatingReport(key) : std::nullopt;
    }
    const Model::AppStoreApp record = records.first();
    // The app holds the count as an int, so a larger figure is capped: 3,000,000,000 is kept as
    // 2,147,483,647. The report itself is scored with the uncapped count of the record.
    app->setRatingCount(int(std::min<qint64>(record.userRatingCount, std::numeric_limits<int>::max())));
    app->setAverageRating(record.averageUserRating);
    // An empty description in the answer does not wipe the one the app already has.
    if (!record.description.isEmpty())
        app->setAppDescription(record.description);
    m_store.save();
    const QString sampleKey = ratingSampleKey(countryCode, trackId);
    // Recorded before the momentum is worked out below, which reads the sample back under the same
    // key.
    m_store.derivedCache().recordRatingSample(sampleKey, record.userRatingCount);

    const int genreId = genreIdOf(record.primaryGenreName);
    auto chartRead = readCharts(trackId, genreId, countryCode, priority);
    const ChartReading charts = co_await chartRead;
    if (!self)
        co_return std::nullopt;
    auto meanRead = loadCategoryMeanRatings(genreId, countryCode);
    const std::optional<double> categoryMean = co_await meanRead;
    if (!self)
        co_return std::nullopt;
    // No wait follows this check, so it stands guard over the cache entry, the snapshot and the
    // event below. The key is released here too, or later requests would find the build under way
    // for good.
    if (!stillTracked(app, trackId)) {
        finishAppRatingLoad(key);
        co_return std::nullopt;
    }

    const QDateTime now = m_store.clock()->now();
    const auto momentum = Research::momentum(m_store.derivedCache().ratingSample(sampleKey), record, now);
    ListingContext context;
    context.subtitle = m_sources.subtitles ? m_sources.subtitles->loadSubtitle(trackId, countryCode) : std::nullopt;
    context.categoryMeanRatings = categoryMean;
    context.bestChartRank = charts.bestRank ? std::optional<int>(int(*charts.bestRank)) : std::nullopt;
    // When no chart returned an entry the depth is taken as 100, the number of entries asked for.
    // The checks, the score and the report all use this one value.
    context.chartDepth = charts.depth > 0 ? int(charts.depth) : 100;
    context.perDay = momentum ? std::optional<double>(momentum->ratingsPerDay) : std::nullopt;
    context.categoryTerms = categoryVocabulary(charts.peerNames);

    AppRatingReport report;
    report.appId = trackId;
    report.appName = record.trackName;
    report.genre = record.primaryGenreName;
    report.country = countryCode;
    report.checks = makeListingChecks(record, context, now);
    report.result = ARResult::compute(record.userRatingCount, record.averageUserRating, categoryMean, charts.bestRank,
                                      context.chartDepth, context.perDay);
    report.modelVersion = AppRatingReport::currentModelVersion;
    report.momentum = momentum;
    report.categoryMeanRatings = categoryMean;
    report.bestChartRank = charts.bestRank;
    report.chartDepth = context.chartDepth;
    report.percentile = percentileOf(charts.peerCounts, record.userRatingCount);
    report.builtAt = now;

    // The report is cached before the key is released at the end, so a listener that reacts to the
    // signal finds the new report and not the previous one.
    m_store.derivedCache().setEntry(Section::appRatings, key, report.toJson());
    m_store.derivedCache().scheduleSave();
    saveRatingSnapshot(report);
    m_store.capture(QStringLiteral("app_rating_built"), {{QStringLiteral("band"), arBandRawValue(report.result.band)}});
    finishAppRatingLoad(key);
    co_return report;
}

// The country code is taken by value so that the coroutine holds its own copy across the waits.
QCoro::Task<ListingStore::ChartReading> ListingStore::readCharts(qint64 trackId, int genreId, QString countryCode,
                                                                 Support::FetchPriority priority)
{
    ChartReading reading;
    if (!m_sources.charts)
        co_return reading;
    const QPointer<ListingStore> self(this);
    for (Model::ChartFeed feed : Model::allChartFeeds()) {
        // The store may have gone during the previous chart's wait, and the sources are its
        // members. The partial reading returned here is dropped by the build, which makes the same
        // test.
        if (!self)
            co_return reading;
        auto read = m_sources.charts->topChart(feed, genreId, false, chartLimit, countryCode,
                                                {priority, {}, "ListingStore.readCharts"});
        const QList<Model::AppStoreApp> entries = co_await read;
        // The depth is that of the longest chart: charts of 100 and 60 entries give 100.
        reading.depth = std::max<qint64>(reading.depth, entries.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Model::AppStoreApp &entry = entries.at(i);
            // Ranks count from 1 and the lowest one wins: index 11 in one chart and index 4 in
            // another give a best rank of 5.
            if (entry.trackId == trackId && (!reading.bestRank || i + 1 < *reading.bestRank))
                reading.bestRank = i + 1;
            reading.peerNames.append(entry.trackName);
            reading.peerCounts.append(entry.userRatingCount);
        }
    }
    co_return reading;
}

QCoro::Task<std::optional<double>> ListingStore::loadCategoryMeanRatings(int genreId, QString countryCode)
{
    const QString key = Research::MarketStore::summaryKey(genreId, countryCode);
    std::optional<Services::CategorySummary> summary;
    if (m_sources.market) {
        const auto &held = m_sources.market->categorySummaryByKey();
        if (const auto it = held.constFind(key); it != held.constEnd())
            summary = *it;
    }
    if (!summary) {
        if (const auto cached = m_store.derivedCache().categorySummary(key); cached && cached->isObject()) {
            // A cached summary that cannot be decoded is treated as absent, so the shared cache
            // service is still asked.
            try {
                summary = Services::CategorySummary::fromJson(cached->toObject());
            } catch (const Support::JsonDecodeError &) {
            }
        }
    }
    if (!summary && m_sources.cache) {
        auto fetch = m_sources.cache->fetchCategories(countryCode, genreId);
        // Nothing of the store is touched after this wait, so no check of its lifetime is needed
        // here; the build makes its own.
        summary = co_await fetch;
    }
    // The audience sums the rating counts of the whole sample, so it is shared out over every app
    // sampled, not only over those with a known review velocity.
    const int sampled = summary ? std::min(summary->appCount, summarySampleLimit) : 0;
    // A summary that counts no apps is turned away here, which also keeps the division below from
    // dividing by zero.
    if (!summary || !summary->audience || sampled < 1)
        co_return std::nullopt;
    // For 250 apps with an audience of 50,000, the sample is capped at 100 and the mean is 500.
    co_return *summary->audience / sampled;
}

void ListingStore::saveRatingSnapshot(const AppRatingReport &report)
{
    const QDateTime now = m_store.clock()->now();
    // Only snapshots of the current scoring model are listed, so the first build under a new model
    // adds its own snapshot even if the day already has one from an older model. The list is
    // oldest first, which makes the last entry the one to compare with today.
    const QList<Model::AppRatingSnapshot *> history = ratingSnapshots(report.appId, report.country);
    // One snapshot per calendar day where the user lives.
    if (!history.isEmpty() && history.last()->date().toLocalTime().date() == now.toLocalTime().date()) {
        // The day's rating count stays the one its first build saw.
        Model::AppRatingSnapshot *today = history.last();
        Model::AppRatingSnapshot::Data data = today->data();
        // Passing the stored count back in keeps it unchanged. The fields are copied one by one
        // below, so a figure added to the reading must be added there as well as in readingOf.
        const Model::AppRatingReading reading = readingOf(report, now, data.ratingCount);
        data.date = reading.date;
        data.score = reading.score;
        data.modelVersion = AppRatingReport::currentModelVersion;
        data.audience = reading.audience;
        data.standing = reading.standing;
        data.momentum = reading.momentum;
        data.quality = reading.quality;
        data.band = reading.band;
        data.bestChartRank = reading.bestChartRank;
        data.ratingsPerDay = reading.ratingsPerDay;
        data.checksPassing = reading.checksPassing;
        data.checksAssessed = reading.checksAssessed;
        today->setData(data);
        m_store.save();
        return;
    }
    // The count comes from the app, which the build has already updated from the look-up; if the
    // app is not found, 0 is stored.
    const Model::TrackedApp *app = m_store.modelContext().fetchApp(report.appId);
    const int ratingCount = app ? app->ratingCount() : 0;
    m_store.modelContext().insert(std::make_unique<Model::AppRatingSnapshot>(readingOf(report, now, ratingCount)));
    m_store.save();
}

QList<Model::AppRatingSnapshot *> ListingStore::ratingSnapshots(qint64 appId, const QString &countryCode) const
{
    // Asking for one model version keeps scores of different models out of the same trend.
    return m_store.modelContext().fetchRatingSnapshots(appId, countryCode, AppRatingReport::currentModelVersion);
}

std::optional<ARTrend> ListingStore::appRatingTrend(const Model::TrackedApp &app) const
{
    return ratingTrend(ratingSnapshots(app.trackId(), m_store.country(app).code), m_store.clock()->now());
}

ARKeywordStanding ListingStore::keywordStanding(const Model::TrackedApp &app) const
{
    const Research::ReviewRates &rates = m_sources.rates ? *m_sources.rates : Research::ReviewRates::shared();
    Research::MonetizationStore *money = m_sources.monetization;
    // Without a monetization store each term yields nothing: the rank and opportunity figures are
    // still filled, while the market figures stay empty.
    const MonetizationLookup lookup = [money](const QString &term, const QString &countryCode) {
        return money ? money->monetization(term, countryCode) : std::nullopt;
    };
    // The namespace must be spelled out, because inside the class the member of the same name
    // hides the free function.
    return Listing::keywordStanding(app.keywords(), m_store.country(app).code, lookup, rates);
}

} // namespace Velmora::Listing
