/*
 * Keeps keyword suggestions per app in a keyed table and fills it by mining, when an app is
 * inserted or a load is asked for. A load copies all it needs from the app, then passes partial
 * lists to the table under the key it began with. One-off requests, for a new app, a competitor or
 * a search term, return their list and leave the table alone. Work that resumes after an await
 * reaches the store through a guarded pointer, as the store or the app may be gone by then.
 */
#include "Research/SuggestionStore.h"

#include "Research/JsonList.h"
#include "Research/SuggestionSources.h"
#include "Research/WorkspaceSources.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/DerivedCache.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// Phrases a new app starts with.
constexpr int addedAppKeywords = 20;

// The functions built here hold references to the store and both clients, so these must outlive
// the sources. Searches and hints carry the `cancel` token, which ties them to the suggestion
// store's end.
SuggestionMiningSources clientSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                                      Services::CacheClient &cache, Support::CancelToken cancel)
{
    SuggestionMiningSources sources;
    sources.search = storeSearch(store, Support::FetchContext::forUser("SuggestionStore.search", cancel), false);
    sources.subtitles = pooledSubtitles(cache);
    const WorkspaceReads reads = workspaceReads(store, appStore, Support::FetchPriority::user);
    // Hint requests too end with the store.
    sources.hints = [&appStore, cancel](QString text, qint64 storefrontId) {
        return appStore.searchHints(std::move(text), storefrontId,
                                    Support::FetchContext::forUser("SuggestionStore.hints", cancel));
    };
    sources.keywordSignals = reads.keywordSignals;
    // Takes no token, so cancelling the store does not reach the model's request through this
    // function.
    sources.listingPhrases = [](QString name, QString description) {
        return Services::LLMService::listingPhrases(std::move(name), std::move(description));
    };
    return sources;
}

// The app's keywords of the storefront, lower-cased.
QSet<QString> trackedTerms(const Model::TrackedApp &app, const QString &storefront)
{
    QSet<QString> tracked;
    for (const Model::Keyword *keyword : app.keywords()) {
        // The same phrase tracked in another storefront does not count, so it can still be
        // suggested here.
        if (keyword->countryCode() == storefront)
            tracked.insert(keyword->text().toLower());
    }
    return tracked;
}

} // namespace

// Delegates with empty sources first: `m_cancel`, whose token the real sources carry, is a member
// and exists only once the other constructor has run. The sources are then filled in the body.
SuggestionStore::SuggestionStore(Store::AppStore &store, Services::AppStoreClient &appStore,
                                 Services::CacheClient &cache, QObject *parent)
    : SuggestionStore(store, SuggestionMiningSources{}, parent)
{
    m_sources = clientSources(store, appStore, cache, m_cancel.token());
    m_searches = storeSearches(store, "SuggestionStore.search", m_cancel.token());
    m_backgroundHints = [&appStore, cancel = m_cancel.token()](QString text, qint64 storefrontId) {
        return appStore.searchHints(std::move(text), storefrontId,
                                    Support::FetchContext::forBackground("SuggestionStore.relatedSearches", cancel));
    };
}

SuggestionStore::~SuggestionStore()
{
    // Searches still waiting for their turn at the App Store end now instead of outliving the store.
    m_cancel.cancel();
}

// Leaves `m_searches` and `m_backgroundHints` empty, which is why their users test them first;
// without them the given sources serve loads of either priority.
SuggestionStore::SuggestionStore(Store::AppStore &store, SuggestionMiningSources sources, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_sources(std::move(sources)),
      m_table(store, QStringLiteral("suggestions"),
              Store::KeyedTable<Suggestions>::CacheSection{Services::DerivedCache::Section::suggestions,
                                                           suggestionsMaxAge, decodeList<KeywordSuggestion>, encodeList<KeywordSuggestion>})
{
    connect(&m_table, &Store::KeyedTableSignals::changed, this, &SuggestionStore::suggestionsChanged);
    connect(&m_store, &Store::AppStore::appInserted, this, &SuggestionStore::appInserted);
    connect(&m_store, &Store::AppStore::refreshStarted, this, &SuggestionStore::refreshStarted);
}

// The term goes in as given, so spellings that differ in case get separate entries. "habit log" in
// "us" gives "concept2|habit log|us". The key serves both the running tasks and the kept demand,
// so both must be looked up through this method.
QString SuggestionStore::conceptKey(const QString &term, const QString &countryCode)
{
    return QStringLiteral("concept2|") + term + QLatin1Char('|') + countryCode;
}

void SuggestionStore::appInserted(Model::TrackedApp *app)
{
    // Runs on its own; the table announces the list as it grows.
    auto loading = loadSuggestions(app, false, Support::FetchPriority::user);
}

std::optional<SuggestionStore::Suggestions> SuggestionStore::suggestions(const Model::TrackedApp &app) const
{
    return m_table.value(m_store.appKey(app));
}

std::optional<SuggestionStore::Suggestions> SuggestionStore::cachedSuggestions(const Model::TrackedApp &app) const
{
    return m_table.cachedValue(m_store.appKey(app));
}

bool SuggestionStore::isLoadingSuggestions(const Model::TrackedApp &app) const
{
    return m_table.isLoading(m_store.appKey(app));
}

// A running load calls this with each partial list, and the table's change signal passes the news
// on.
void SuggestionStore::storeSuggestions(const QString &key, const Suggestions &suggestions)
{
    m_table.set(key, suggestions);
}

void SuggestionStore::resetSuggestions(const Model::TrackedApp &app)
{
    m_table.reset(m_store.appKey(app));
}

// Inserts the app and, if it has no keywords yet, starts it off with up to 20 mined phrases. An
// app that already has keywords is left as it is.
QCoro::Task<> SuggestionStore::addApp(Model::AppStoreApp record)
{
    Model::TrackedApp *app = m_store.insertApp(record);
    if (!app || !app->keywords().isEmpty())
        co_return;
    // The id is kept across the await instead of the pointer, which would dangle if the app were
    // deleted meanwhile.
    const qint64 trackId = app->trackId();
    QPointer<SuggestionStore> self(this);
    auto mining = suggestKeywordsFromApp(record, *app);
    const Suggestions mined = co_await mining;
    // Must come before the lookup below, since `m_store` is a member of the object that may be
    // gone.
    if (!self)
        co_return;
    // The app may have been deleted while its listing was mined.
    app = m_store.trackedApp(trackId);
    if (!app || mined.isEmpty())
        co_return;
    // One phrase per line, as the whole batch is handed over in a single text. Fewer than 20 mined
    // phrases are all taken.
    QStringList phrases;
    for (const KeywordSuggestion &suggestion : mined.mid(0, addedAppKeywords))
        phrases.append(suggestion.text);
    m_store.addKeywords(phrases.join(QLatin1Char('\n')), app, false);
}

QCoro::Task<SuggestionStore::Suggestions> SuggestionStore::suggestKeywordsFromApp(Model::AppStoreApp listing,
                                                                                 const Model::TrackedApp &target)
{
    // Mined as a competitor's listing is: the target's storefront and keywords are read at once.
    return competitorSuggestions(std::move(listing), target,
                                 Support::FetchContext::forUser("SuggestionStore.suggestKeywordsFromApp"));
}

QCoro::Task<SuggestionStore::Suggestions> SuggestionStore::suggestKeywordsFromListing(Model::AppStoreApp listing,
                                                                                     const Model::TrackedApp &target)
{
    return suggestKeywordsFromApp(std::move(listing), target);
}

// Suggests phrases from the apps that one search term finds, leaving out the tracked app's own
// keywords and brand words. Everything read from the app and the store is copied before the await,
// and only locals are used after it, so no guard is needed.
QCoro::Task<SuggestionStore::Suggestions> SuggestionStore::suggestKeywordsFromSearch(QString term,
                                                                                    const Model::TrackedApp &app)
{
    const QString storefront = m_store.country(app).code;
    const QSet<QString> tracked = trackedTerms(app, storefront);
    const QSet<QString> brandWords = brandWordsOf(app.appRecord());
    QList<Model::AppStoreApp> found;
    try {
        auto searching = m_sources.search(term, storefront, seedSearchLimit);
        found = co_await searching;
    } catch (const std::exception &) {
        // A failed search suggests nothing.
    }
    co_return suggestKeywords(found, tracked, brandWords, {});
}

QCoro::Task<SuggestionStore::Suggestions> SuggestionStore::competitorSuggestions(Model::AppStoreApp competitor,
                                                                                const Model::TrackedApp &app,
                                                                                Support::FetchContext context)
{
    const QString storefront = m_store.country(app).code;
    const QSet<QString> tracked = trackedTerms(app, storefront);
    // Only the priority is taken from `context`; the search function brings the store's own token.
    // A store built from given sources has no `m_searches` and uses their search.
    const AppSearch search = m_searches ? m_searches(context.priority, false) : m_sources.search;
    // The empty callback means no partial lists. The brand words left out are those of
    // `competitor`, while the tracked phrases are those of `app`.
    auto mining = mineCompetingPhrases(search, m_sources.subtitles, competitor, storefront, tracked, {});
    std::optional<Suggestions> mined;
    try {
        mined = co_await mining;
    } catch (const Support::CancelledError &) {
        // The store is going away.
    }
    // Cancelled mining and mining whose seed searches all failed both give an empty list, so
    // callers cannot tell them from a listing without suggestions.
    co_return mined.value_or(Suggestions{});
}

QCoro::Task<> SuggestionStore::loadSuggestions(Model::TrackedApp *app, bool force, Support::FetchPriority priority)
{
    if (!app)
        co_return;
    // Everything the load needs is taken now: the storefront stays the one the load began in.
    const QString key = m_store.appKey(*app);
    const Model::Country storefront = m_store.country(*app);
    const Model::AppStoreApp record = app->appRecord();
    const QSet<QString> tracked = trackedTerms(*app, storefront.code);
    // `publish` may run long after this call, so it holds a guarded pointer and its own key. If
    // the app's storefront changes meanwhile, partial lists still go to the entry the load began
    // with.
    QPointer<SuggestionStore> self(this);
    auto publish = [self, key](const Suggestions &partial) {
        if (self)
            self->storeSuggestions(key, partial);
    };
    // A copy, so that the replacements below apply to this load only and leave the shared sources
    // untouched.
    SuggestionMiningSources sources = m_sources;
    // A forced load searches its seeds anew; any other takes the pages the workspace kept today.
    if (m_searches)
        sources.search = m_searches(priority, force);
    if (priority == Support::FetchPriority::background && m_backgroundHints)
        sources.hints = m_backgroundHints;
    // Holds copies and never `this`, so it stays valid however late the table calls it. Nothing is
    // mined until then. A result of none means no seed search answered.
    auto compute = [sources = std::move(sources), record, storefront, tracked, publish]() {
        return mineSuggestions(sources, record, storefront, tracked, publish);
    };
    auto loading = m_table.load(key, force, compute);
    // Other exceptions pass on to the caller. Nothing of the store is used after the await, so it
    // may be gone by then.
    try {
        co_await loading;
    } catch (const Support::CancelledError &) {
        // The store is going away.
    }
}

} // namespace Velmora::Research
