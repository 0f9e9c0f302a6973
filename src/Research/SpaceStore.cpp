/*
 * Runs the analysis of a tracked app's space and keeps the result in a keyed table backed by the
 * derived cache. A load copies what it needs of the app, then sweeps searches, has the candidates
 * judged, and reads pricing, reviews and growth before building the rows and themes. Each stage
 * ends in a suspension during which the store may be destroyed or the app deleted, so the run
 * checks for both before it goes on. The result is stored first and the key released after it, and
 * progress lines are announced through the same signal as results.
 */
#include "Research/SpaceStore.h"

#include "Research/MonetizationCache.h"
#include "Research/ReviewRates.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/DerivedCache.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"

#include <QPointer>

#include <algorithm>

namespace Velmora::Research {

namespace {

// Tells the table where analyses are kept, for how long, and how to turn one into JSON and back.
Store::KeyedTable<SpaceIntelligence>::CacheSection spaceSection()
{
    return {Services::DerivedCache::Section::space, Services::DerivedCache::spaceMaxAge,
            &SpaceIntelligence::fromJsonValue, [](const SpaceIntelligence &space) { return QJsonValue(space.toJson()); }};
}

// "Name (Genre)", or the name alone without a genre: how a candidate is put to the judgement.
QString describe(const Model::AppStoreApp &app)
{
    if (app.primaryGenreName.isEmpty())
        return app.trackName;
    return app.trackName + QStringLiteral(" (") + app.primaryGenreName + QLatin1Char(')');
}

// Keeps `deleted` up to date while it lives: set once the app of `trackId` leaves the workspace.
class DeletionWatch final
{
public:
    DeletionWatch(Store::AppStore &store, QObject *context, qint64 trackId) : deleted(std::make_shared<bool>(false))
    {
        // The slot captures the shared flag and not the watch itself, so it never reaches into
        // this object.
        auto flag = deleted;
        m_connection = QObject::connect(&store, &Store::AppStore::appDeleted, context, [flag, trackId](qint64 id) {
            if (id == trackId)
                *flag = true;
        });
    }
    ~DeletionWatch() { QObject::disconnect(m_connection); }
    // A copy would share the connection, and destroying either one would end the watching for
    // both.
    DeletionWatch(const DeletionWatch &) = delete;
    DeletionWatch &operator=(const DeletionWatch &) = delete;

    // The pointer is fixed but the value behind it changes, so readers must look at it anew after
    // each wait.
    const std::shared_ptr<bool> deleted;

private:
    QMetaObject::Connection m_connection;
};

} // namespace

QStringList SpaceSubject::trackedTerms() const
{
    QStringList terms;
    for (const auto &[text, code] : keywords) {
        // Phrases tracked for another storefront are skipped: with (a, us), (b, de) and a run in
        // us, only a is returned.
        if (code == countryCode)
            terms.append(text);
    }
    return terms;
}

SpaceStore::SpaceStore(Store::AppStore &store, Services::AppStoreClient &appStore, QObject *parent)
    : QObject(parent), m_store(store), m_appStore(appStore), m_spaces(store, QStringLiteral("space"), spaceSection())
{
    // Changes in the table and changes of progress thus reach listeners through one signal.
    connect(&m_spaces, &Store::KeyedTableSignals::changed, this, &SpaceStore::spaceChanged);
}

SpaceStore::~SpaceStore()
{
    // The body runs before the members are destroyed, so the cancel source is still whole when it
    // fires.
    m_cancel.cancel();
}

// An app 42 in storefront us gives "space|42|us". Switching the app's storefront therefore leads
// to another analysis and leaves the earlier one under its own key.
QString SpaceStore::spaceKey(const Model::TrackedApp &app) const
{
    return QStringLiteral("space|") + QString::number(app.trackId()) + QLatin1Char('|') + m_store.country(app).code;
}

std::optional<SpaceIntelligence> SpaceStore::space(const Model::TrackedApp &app) const
{
    return m_spaces.cachedValue(spaceKey(app));
}

void SpaceStore::setSpaceAnalysis(const QString &key, const SpaceIntelligence &analysis)
{
    m_spaces.set(key, analysis, true);
}

// Everything is copied out, keyword texts included, so a run holds no pointer into the app.
SpaceSubject SpaceStore::subjectOf(const Model::TrackedApp &app) const
{
    SpaceSubject subject;
    subject.trackId = app.trackId();
    subject.name = app.name();
    subject.description = app.appDescription();
    subject.isTest = app.isTest();
    for (const Model::Keyword *keyword : app.keywords())
        subject.keywords.append({keyword->text(), keyword->countryCode()});
    subject.countryCode = m_store.country(app).code;
    subject.key = spaceKey(app);
    return subject;
}

// This is no coroutine itself: the app is read before the task is returned, so the reference need
// not outlive the call.
QCoro::Task<> SpaceStore::loadSpace(const Model::TrackedApp &app, bool force, Support::FetchPriority priority)
{
    SpaceSubject subject = subjectOf(app);
    subject.priority = priority;
    // Copied first, because the subject is moved into the closure within the same call.
    const QString key = subject.key;
    return m_spaces.load(key, force, [this, subject = std::move(subject)]() -> QCoro::Task<std::optional<SpaceIntelligence>> {
        auto running = analyzeSpace(subject);
        co_await running;
        // The run stores its own result before it lets go of the key.
        co_return std::nullopt;
    });
}

// Also safe to call for a key that has no progress line or is not loading.
void SpaceStore::finishSpaceLoad(const QString &key)
{
    const bool hadProgress = m_progress.remove(key) > 0;
    const bool wasLoading = m_spaces.isLoading(key);
    m_spaces.clearLoadingKey(key);
    // When the key was loading, the notice is left to the table, whose signal is passed on; this
    // covers a progress line removed without such a change.
    if (hadProgress && !wasLoading)
        emit spaceChanged(key);
}

void SpaceStore::setProgress(const QString &key, const QString &text)
{
    // value() gives a default string for a missing key, so contains() is needed to tell a missing
    // line from a blank one. Repeating a line emits nothing.
    if (m_progress.value(key) == text && m_progress.contains(key))
        return;
    m_progress.insert(key, text);
    emit spaceChanged(key);
}

QCoro::Task<> SpaceStore::analyzeSpace(SpaceSubject subject)
{
    // Taken before the subject is moved into the run, since storing and finishing need it
    // afterwards.
    const QString key = subject.key;
    QPointer<SpaceStore> self(this);
    const DeletionWatch watch(m_store, this, subject.trackId);
    std::optional<SpaceIntelligence> result;
    try {
        auto running = runAnalysis(std::move(subject), watch.deleted);
        result = co_await running;
    } catch (const Support::CancelledError &) {
        // The store is going away.
    }
    // After the wait this object may be gone, so no member may be touched before this test.
    if (!self)
        co_return;
    // Without a result, any analysis already held under the key stays as it is.
    if (result && !*watch.deleted)
        setSpaceAnalysis(key, *result);
    // Reached with or without a result, so a run that found nothing or was cancelled does not
    // leave its key loading.
    finishSpaceLoad(key);
}

QCoro::Task<std::optional<SpaceIntelligence>> SpaceStore::runAnalysis(SpaceSubject subject, std::shared_ptr<bool> deleted)
{
    QPointer<SpaceStore> self(this);
    // Tested after each stage's wait and before members are used again. The flag is held by the
    // coroutine's own parameter, so it can be read even when the store is gone.
    const auto stopped = [&] { return !self || *deleted; };
    const QString key = subject.key;
    const QString cc = subject.countryCode;

    auto sweeping = sweepSpaceKeywords(subject, deleted);
    const SweepResult sweep = co_await sweeping;
    if (stopped() || sweep.candidates.isEmpty())
        co_return std::nullopt;

    setProgress(key, QStringLiteral("Working out which of ") + QString::number(sweep.candidates.size())
                         + QStringLiteral(" apps do what you do…"));
    // Built in candidate order, because the picks come back as 1-based places in this list.
    QStringList descriptions;
    for (const Model::AppStoreApp &candidate : sweep.candidates)
        descriptions.append(describe(candidate));
    auto judging = Services::LLMService::directRivals(subject.name, subject.description, descriptions);
    const std::optional<QSet<qint64>> picked = co_await judging;
    if (stopped())
        co_return std::nullopt;
    const QList<Model::AppStoreApp> rivals = pickedRivals(picked, sweep.candidates);

    SpaceIntelligence space;
    space.keywordCount = subject.keywords.size();
    space.considered = sweep.candidates.size();
    space.matched = rivals.size();
    space.purposeJudged = picked.has_value();
    // Unlike an empty sweep, this is a result and gets stored: candidates were found, but the
    // judgement picked none. The counts are set above so that the verdict can say so.
    if (rivals.isEmpty())
        co_return space;

    // Only purchases are capped: of 70 rivals the first 50 are priced, while reviews and growth
    // are read for all 70.
    const QList<Model::AppStoreApp> priced = rivals.mid(0, maxPricedRivals);
    setProgress(key, QStringLiteral("Reading ") + QString::number(priced.size())
                         + QStringLiteral(" similar apps' pricing…"));
    auto pricing = probeRivalPurchases(priced, cc, subject.priority, deleted);
    const QHash<qint64, AppIAPInfo> purchases = co_await pricing;
    if (stopped())
        co_return std::nullopt;

    setProgress(key, QStringLiteral("Reading what ") + QString::number(rivals.size())
                         + QStringLiteral(" similar apps' users are saying…"));
    auto mining = mineRivalReviews(rivals, cc, subject.priority, deleted);
    const RivalReviews reviews = co_await mining;
    if (stopped())
        co_return std::nullopt;

    setProgress(key, QStringLiteral("Reading growth for ") + QString::number(rivals.size()) + QStringLiteral(" apps…"));
    // The tracked app joins the look-ups (not a test app, which the App Store does not know).
    QList<Model::AppStoreApp> measured = rivals;
    if (!subject.isTest) {
        // When no search met the app, a bare record with its id and name is enough to ask for it.
        Model::AppStoreApp own = sweep.ownApp.value_or(Model::AppStoreApp{});
        own.trackId = subject.trackId;
        if (own.trackName.isEmpty())
            own.trackName = subject.name;
        measured.append(own);
    }
    auto growing = readGrowth(measured, cc, subject.priority, deleted);
    const Growth growth = co_await growing;
    if (stopped())
        co_return std::nullopt;

    MonetizationInputs inputs;
    // The rivals alone, not the measured list, so the tracked app does not enter its own
    // competition. Its momentum is in the map but has no app here.
    inputs.apps = rivals;
    inputs.iapById = purchases;
    inputs.reviewsPerDayById = reviews.reviewsPerDay;
    inputs.momentumById = growth.momentum;
    inputs.totalCompetitors = int(rivals.size());
    inputs.countryCode = cc;
    const MonetizationSummary summary = AppMonetization::build(inputs, ReviewRates::shared(), m_store.clock()->now());

    // Themes are drawn from up to 120 requests, but only the first 12 of them are kept in the
    // analysis.
    const QList<FeatureRequest> themeInput = topRequests(reviews.requests, themeInputLimit);
    setProgress(key, QStringLiteral("Grouping what ") + QString::number(rivals.size())
                         + QStringLiteral(" apps' users keep asking for…"));
    auto grouping = groupRequestThemes(themeInput);
    space.themes = co_await grouping;
    if (stopped())
        co_return std::nullopt;

    space.requests = themeInput.mid(0, keptRequests);
    for (const AppMonetization &row : summary.apps)
        space.apps.append(SpaceApp{row, sweep.trackedHits.value(row.appId, 0)});
    // Rows without momentum count as −1 and sink below measured ones; equal paces keep the
    // summary's order.
    std::stable_sort(space.apps.begin(), space.apps.end(), [](const SpaceApp &a, const SpaceApp &b) {
        const double left = a.monetization.momentum ? a.monetization.momentum->ratingsPerDay : -1;
        const double right = b.monetization.momentum ? b.monetization.momentum->ratingsPerDay : -1;
        return left > right;
    });
    // The tracked app gets a row when a search met it or its look-up found it.
    if (!subject.isTest && (sweep.ownApp || growth.looked.contains(subject.trackId)))
        space.ownApp = ownRow(subject, growth, sweep.ownAppearances);
    co_return space;
}

// Sends no requests: purchases and review pace come from the cache when it has them, and momentum
// from the growth stage. A missing part is left out of the inputs rather than filled with 0.
std::optional<SpaceApp> SpaceStore::ownRow(const SpaceSubject &subject, const Growth &growth, qint64 appearances)
{
    const auto record = growth.records.constFind(subject.trackId);
    if (record == growth.records.cend())
        return std::nullopt;
    Services::DerivedCache &cache = m_store.derivedCache();
    MonetizationInputs inputs;
    // With a single app as input, the first row of the summary is the tracked app's.
    inputs.apps = {*record};
    inputs.countryCode = subject.countryCode;
    if (auto purchases = MonetizationCache::iap(cache, MonetizationCache::iapKey(subject.countryCode, subject.trackId)))
        inputs.iapById.insert(subject.trackId, *purchases);
    if (auto pace = MonetizationCache::velocity(cache, MonetizationCache::reviewKey(subject.countryCode, subject.trackId)))
        inputs.reviewsPerDayById.insert(subject.trackId, *pace);
    if (const auto momentum = growth.momentum.constFind(subject.trackId); momentum != growth.momentum.cend())
        inputs.momentumById.insert(subject.trackId, *momentum);
    const MonetizationSummary summary = AppMonetization::build(inputs, ReviewRates::shared(), m_store.clock()->now());
    if (summary.apps.isEmpty())
        return std::nullopt;
    return SpaceApp{summary.apps.first(), appearances};
}

} // namespace Velmora::Research
