#include "Research/SuggestionStore.h"

#include "Research/JsonList.h"
#include "Research/SuggestionSources.h"
#include "Research/WorkspaceSources.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Services/AppStoreClient.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

SuggestionMiningSources clientSources(Store::AppStore &store, Services::AppStoreClient &appStore,
                                      Services::CacheClient &cache)
{
    SuggestionMiningSources sources;
    sources.search = appSearch(appStore);
    sources.subtitles = pooledSubtitles(cache);
    const WorkspaceReads reads = workspaceReads(store, appStore);
    sources.hints = reads.hints;
    sources.keywordSignals = reads.keywordSignals;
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
        if (keyword->countryCode() == storefront)
            tracked.insert(keyword->text().toLower());
    }
    return tracked;
}

} // namespace

SuggestionStore::SuggestionStore(Store::AppStore &store, Services::AppStoreClient &appStore,
                                 Services::CacheClient &cache, QObject *parent)
    : SuggestionStore(store, clientSources(store, appStore, cache), parent)
{
}

SuggestionStore::SuggestionStore(Store::AppStore &store, SuggestionMiningSources sources, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_sources(std::move(sources)),
      m_table(store, QStringLiteral("suggestions"),
              Store::KeyedTable<Suggestions>::CacheSection{Services::DerivedCache::Section::suggestions,
                                                           suggestionsMaxAge, decodeList<KeywordSuggestion>, encodeList<KeywordSuggestion>})
{
    connect(&m_table, &Store::KeyedTableSignals::changed, this, &SuggestionStore::suggestionsChanged);
}

std::optional<SuggestionStore::Suggestions> SuggestionStore::suggestions(const Model::TrackedApp &app) const
{
    return m_table.value(m_store.appKey(app));
}

bool SuggestionStore::isLoadingSuggestions(const Model::TrackedApp &app) const
{
    return m_table.isLoading(m_store.appKey(app));
}

void SuggestionStore::storeSuggestions(const QString &key, const Suggestions &suggestions)
{
    m_table.set(key, suggestions);
}

QCoro::Task<SuggestionStore::Suggestions> SuggestionStore::competitorSuggestions(Model::AppStoreApp competitor,
                                                                                const Model::TrackedApp &app)
{
    const QString storefront = m_store.country(app).code;
    const QSet<QString> tracked = trackedTerms(app, storefront);
    auto mining = mineCompetingPhrases(m_sources.search, m_sources.subtitles, competitor, storefront, tracked, {});
    const std::optional<Suggestions> mined = co_await mining;
    co_return mined.value_or(Suggestions{});
}

QCoro::Task<> SuggestionStore::loadSuggestions(Model::TrackedApp *app, bool force)
{
    if (!app)
        co_return;
    // Everything the load needs is taken now: the storefront stays the one the load began in.
    const QString key = m_store.appKey(*app);
    const Model::Country storefront = m_store.country(*app);
    const Model::AppStoreApp record = app->appRecord();
    const QSet<QString> tracked = trackedTerms(*app, storefront.code);
    QPointer<SuggestionStore> self(this);
    auto publish = [self, key](const Suggestions &partial) {
        if (self)
            self->storeSuggestions(key, partial);
    };
    auto compute = [sources = m_sources, record, storefront, tracked, publish]() {
        return mineSuggestions(sources, record, storefront, tracked, publish);
    };
    auto loading = m_table.load(key, force, compute);
    co_await loading;
}

} // namespace Velmora::Research
