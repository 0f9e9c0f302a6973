/*
 * Keeps the store's selections (app, storefront, view, page, sort, search text, tag filter) and
 * announces their changes. Construction fills the gaps of the environment, listens to the model
 * for inserted and deleted objects, then restores the last session and falls back to the first
 * app. Setters change the member before they emit, and those whose value shapes the keyword list
 * end in publishVisibleInputs(). Model edits made here go through save(), which raises the
 * keywords revision when it succeeds and leaves a status message when it fails.
 */
#include "Store/AppStore.h"

#include "Model/AppSettings.h"
#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreClient.h"
#include "Services/CacheClient.h"
#include "Services/DerivedCache.h"
#include "Services/KeywordMeasurement.h"
#include "Store/AppleAdsSignals.h"
#include "Store/WarmupPlan.h"
#include "Support/Clock.h"

#include <QLoggingCategory>

namespace Velmora::Store {

Q_LOGGING_CATEGORY(lcStore, "velmora.store")

namespace {

// The storefront selected at the start, kept when the stored default code is malformed and no
// restored app overrides it.
const Model::Country unitedStates{QStringLiteral("us"), QStringLiteral("United States"), 143441};

// Fills only what the caller left empty, so injected services stay in place. The live measurement
// is not filled here because it needs the store itself; the constructor adds it.
AppStoreEnvironment completed(AppStoreEnvironment environment)
{
    if (!environment.clock)
        environment.clock = Support::Clock::system();
    if (environment.derivedCachePath.isEmpty())
        environment.derivedCachePath = Services::DerivedCache::defaultFilePath();
    if (!environment.appStoreClient)
        environment.appStoreClient = &Services::AppStoreClient::shared();
    if (!environment.cacheClient)
        environment.cacheClient = &Services::CacheClient::shared();
    if (!environment.capture)
        environment.capture = [](const QString &event, const Model::AnalyticsProperties &properties) {
            Model::capture(event, properties);
        };
    if (!environment.measurement.pooled) {
        // Copied out as a pointer because the lambda outlives this function's environment
        // parameter.
        Services::CacheClient *cache = environment.cacheClient;
        environment.measurement.pooled = [cache](QString term, qint64 appId,
                                                 QString country) -> QCoro::Task<std::optional<Services::TrackedRanking>> {
            auto reading = Services::loadPooledRanking(term, Model::Country::lookup(country), appId, *cache);
            const std::optional<Services::KeywordMetrics> metrics = co_await reading;
            // No pooled metrics means no reading at all, rather than a ranking with empty figures.
            if (!metrics)
                co_return std::nullopt;
            co_return Services::TrackedRanking{*metrics, {}};
        };
    }
    return environment;
}

// The live measurement of Services, its search shared with the store's other askers of the term (the
// client's own once the store is gone).
KeywordMeasurers::Live sharedLiveMeasurement(AppStore &store, Services::AppStoreClient *client)
{
    QPointer<AppStore> self(&store);
    const Services::TermSearch search = [self, client](QString term, QString storefront,
                                                       Support::FetchContext context) {
        if (self)
            return self->measuredSearch(std::move(term), std::move(storefront), std::move(context));
        return client->searchApps(std::move(term), std::move(storefront), Services::measuredResultLimit, context,
                                  Services::describedResultLimit);
    };
    return [client, search](QString term, qint64 appId, QString country,
                            std::optional<Services::AppleAdsKeywordSignal> adsSignal,
                            std::optional<int> applePopularity,
                            Support::FetchContext context) -> QCoro::Task<Services::TrackedRanking> {
        auto measuring = Services::measureTerm(term, Model::Country::lookup(country), appId, adsSignal,
                                               applePopularity, context, *client, search);
        co_return co_await measuring;
    };
}

} // namespace

// Members initialise in the order the class declares them, so m_environment has to be declared
// before m_derivedCache, which reads the completed path and clock. A null asa is replaced by the
// base AppleAdsSignals, so m_asa can be used without a null check.
AppStore::AppStore(Model::ModelContext &modelContext, Model::AppSettings &settings,
                   std::shared_ptr<AppleAdsSignals> asa, AppStoreEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_modelContext(modelContext)
    , m_settings(settings)
    , m_asa(asa ? std::move(asa) : std::make_shared<AppleAdsSignals>())
    , m_environment(completed(std::move(environment)))
    , m_derivedCache(std::make_unique<Services::DerivedCache>(m_environment.derivedCachePath, m_environment.clock))
    , m_selectedCountry(unitedStates)
{
    if (!m_environment.measurement.live)
        m_environment.measurement.live = sharedLiveMeasurement(*this, m_environment.appStoreClient);
    // Keywords and apps coming and going change the visible list (history points do not).
    const auto listsChanged = [](Model::ModelObject *object) {
        return qobject_cast<Model::Keyword *>(object) || qobject_cast<Model::TrackedApp *>(object);
    };
    connect(&m_modelContext, &Model::ModelContext::objectInserted, this, [this, listsChanged](Model::ModelObject *object) {
        if (listsChanged(object))
            structureChanged();
    });
    connect(&m_modelContext, &Model::ModelContext::objectDeleted, this, [this, listsChanged](Model::ModelObject *object) {
        if (!listsChanged(object))
            return;
        // The selection is cleared before structureChanged() so that listeners rebuilding the list
        // no longer find the deleted app selected. No successor is picked here, and the stored app
        // id is left as it is.
        if (object == m_selectedApp.data()) {
            m_selectedApp = nullptr;
            emit selectedAppChanged();
        }
        structureChanged();
    });

    // A stored default that is not a two-letter code would end up in request paths: keep the US.
    const QString defaultCode = m_settings.defaultCountryCode();
    if (Model::Country::isWellFormedCode(defaultCode))
        setSelectedCountry(Model::Country::lookup(defaultCode));
    else
        qCWarning(lcStore) << "Ignoring malformed default storefront code";

    // Runs after the default storefront is set, because an app without an override takes the
    // storefront selected at that moment. No warm-up plan is installed yet, so selecting an app
    // here starts no loads.
    restoreSession();
    selectDefaultApp();
}

AppStore::~AppStore()
{
    // Background loops waiting on the clock end now rather than a day later.
    stopWarmups();
}

// The revision rises on each call, even inside a bulk edit, while the signal is held back: three
// inserts at depth 1 add 3 to the revision, set the flag and emit nothing here.
void AppStore::structureChanged()
{
    ++m_structureRevision;
    if (m_bulkEditDepth > 0)
        m_bulkEditChanged = true;
    else
        emit visibleKeywordsChanged();
}

// A deleted app counts as null. Null clears the selection but keeps the stored id and the current
// storefront.
void AppStore::setSelectedApp(Model::TrackedApp *app)
{
    if (app && app->isDeleted())
        app = nullptr;
    // Compared before the assignment; afterwards the two would always match. The app is assigned
    // before the storefront, so listeners of selectedCountryChanged already see the new app.
    const bool changed = m_selectedApp.data() != app;
    m_selectedApp = app;
    if (app) {
        m_settings.defaults().setValue(selectedAppKey, app->trackId());
        setSelectedCountry(country(*app));
        // Also reached when the same app is selected again, which cancels its pending warm-up and
        // starts a new one.
        warmSelectedApp();
    }
    if (changed) {
        emit selectedAppChanged();
        publishVisibleInputs();
    }
}

void AppStore::setSelectedCountry(const Model::Country &country)
{
    if (m_selectedCountry == country)
        return;
    m_selectedCountry = country;
    emit selectedCountryChanged();
    publishVisibleInputs();
}

void AppStore::setViewMode(ViewMode mode)
{
    // Stored before the equality check, so a choice equal to the current mode is still written.
    m_settings.defaults().setValue(viewModeKey, rawValue(mode));
    if (m_viewMode == mode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

void AppStore::setGlobalPage(std::optional<GlobalPage> page)
{
    if (page)
        m_settings.defaults().setValue(globalPageKey, rawValue(*page));
    else
        m_settings.defaults().remove(globalPageKey);
    if (m_globalPage == page)
        return;
    m_globalPage = page;
    emit globalPageChanged();
}

void AppStore::setKeywordSort(KeywordSort sort)
{
    m_settings.defaults().setValue(keywordSortKey, rawValue(sort));
    if (m_keywordSort == sort)
        return;
    m_keywordSort = sort;
    emit keywordSortChanged();
    publishVisibleInputs();
}

void AppStore::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    emit searchTextChanged();
    publishVisibleInputs();
}

void AppStore::setActiveTagFilter(const std::optional<QString> &tag)
{
    // An empty string and no tag are different values here, so going from one to the other is
    // announced.
    if (m_activeTagFilter == tag)
        return;
    m_activeTagFilter = tag;
    emit activeTagFilterChanged();
    publishVisibleInputs();
}

void AppStore::setStatusMessage(const std::optional<QString> &message)
{
    if (m_statusMessage == message)
        return;
    m_statusMessage = message;
    emit statusMessageChanged();
}

// Each value goes through its setter, so signals and dependent state follow as for a user's
// choice. A missing or unreadable value leaves the current one.
void AppStore::restoreSession()
{
    Model::UserDefaults &defaults = m_settings.defaults();
    if (const auto raw = defaults.stringValue(viewModeKey)) {
        if (const auto mode = viewModeFromRawValue(*raw))
            setViewMode(*mode);
    }
    if (const auto raw = defaults.stringValue(globalPageKey)) {
        if (const auto page = globalPageFromRawValue(*raw))
            setGlobalPage(*page);
    }
    if (const auto raw = defaults.stringValue(keywordSortKey)) {
        if (const auto sort = keywordSortFromRawValue(*raw))
            setKeywordSort(*sort);
    }
    // An id of 0 counts as none stored. If the app is no longer found, the selection stays empty
    // and selectDefaultApp() takes over.
    if (const auto trackId = defaults.intValue(selectedAppKey); trackId && *trackId != 0)
        setSelectedApp(trackedApp(*trackId));
}

void AppStore::selectDefaultApp()
{
    if (m_selectedApp)
        return;
    const QList<Model::TrackedApp *> apps = m_modelContext.fetchAppsBySortIndex();
    if (!apps.isEmpty())
        setSelectedApp(apps.first());
}

// False means only that the code was refused; a failed save still returns true and shows in the
// status message.
bool AppStore::selectCountry(const Model::Country &country)
{
    if (!Model::Country::isWellFormedCode(country.code)) {
        qCWarning(lcStore) << "Refused a storefront code that is not two letters";
        return false;
    }
    setSelectedCountry(country);
    if (!m_globalPage && m_selectedApp) {
        // With a global page open, the app's override is left alone. Otherwise it is written after
        // setSelectedCountry(), whose own publish still saw the old override.
        m_selectedApp->setCountryOverride(country.code);
        save();
        // The app's keyword list is now the one of the new storefront.
        publishVisibleInputs();
    }
    return true;
}

// The app's override wins over the selected storefront, so the result for an app without one moves
// with the selection.
Model::Country AppStore::country(const Model::TrackedApp &app) const
{
    if (const auto override = app.countryOverride())
        return Model::Country::lookup(*override);
    return m_selectedCountry;
}

QString AppStore::appKey(const Model::TrackedApp &app) const
{
    // Track id 123 in the "us" storefront gives "123-us", so the same app has a separate key in
    // each storefront.
    return QString::number(app.trackId()) + QLatin1Char('-') + country(app).code;
}

Model::TrackedApp *AppStore::trackedApp(qint64 trackId) const
{
    return m_modelContext.fetchApp(trackId);
}

bool AppStore::save()
{
    if (m_modelContext.save()) {
        // What a failed save said is no longer so.
        setStatusMessage(std::nullopt);
        ++m_keywordsRevision;
        emit keywordsRevisionChanged();
        publishVisibleInputs();
        return true;
    }
    const QString message = QStringLiteral("Save failed: ") + m_modelContext.lastError();
    qCWarning(lcStore).noquote() << message;
    setStatusMessage(message);
    return false;
}

void AppStore::capture(const QString &event, const Model::AnalyticsProperties &properties) const
{
    m_environment.capture(event, properties);
}

// Injected hints win, and the context is then unused. Otherwise the lambda holds the client
// pointer and its own copy of the context, not the store, so it may outlive the store but not the
// client.
Services::HintLookup AppStore::hintLookup(Support::FetchContext context) const
{
    if (m_environment.hints)
        return m_environment.hints;
    Services::AppStoreClient *client = m_environment.appStoreClient;
    return [client, context](QString text, qint64 storefrontId) {
        return client->requestHints(std::move(text), storefrontId, context);
    };
}

} // namespace Velmora::Store
