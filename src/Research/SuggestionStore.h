#pragma once

#include "Research/KeywordSuggestion.h"
#include "Research/SuggestionMining.h"

#include "Services/ConceptDemand.h"
#include "Store/KeyedTable.h"
#include "Support/CancelToken.h"
#include "Support/FetchContext.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Services {
class AppStoreClient;
class CacheClient;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Research {

// The keyword suggestions of each tracked app, by app key: mined from the apps competing for the
// app's own seed phrases and from its listing, kept for 12 hours in the derived cache. Main thread.
class SuggestionStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionStore)

public:
    using Suggestions = QList<KeywordSuggestion>;

    // Age in seconds below which cached suggestions are reused.
    static constexpr double suggestionsMaxAge = 43200;

    // Mines through the given clients and the language model's listing phrases; the clients must
    // outlive the store.
    SuggestionStore(Store::AppStore &store, Services::AppStoreClient &appStore, Services::CacheClient &cache,
                    QObject *parent = nullptr);
    // Mines through `sources` (tests script them).
    // Either way the store follows the workspace: a new app's suggestions start loading at once, and
    // a refresh computes anew the related-search demand of the phrases it measures again.
    SuggestionStore(Store::AppStore &store, SuggestionMiningSources sources, QObject *parent = nullptr);
    ~SuggestionStore() override;

    // The key of a phrase's related-search demand in a storefront: "concept2|" + term + "|" + code,
    // both as given.
    static QString conceptKey(const QString &term, const QString &countryCode);

    const QHash<QString, Suggestions> &suggestionsByKey() const { return m_table.byKey(); }
    const QSet<QString> &loadingSuggestionKeys() const { return m_table.loadingKeys(); }
    const QSet<QString> &attemptedLoadKeys() const { return m_table.attemptedLoadKeys(); }
    // The app's suggestions held now; none before its first load.
    std::optional<Suggestions> suggestions(const Model::TrackedApp &app) const;
    // The app's suggestions held now, else those cached within the last 12 hours.
    std::optional<Suggestions> cachedSuggestions(const Model::TrackedApp &app) const;
    bool isLoadingSuggestions(const Model::TrackedApp &app) const;

    // Publishes a list under an app key.
    void storeSuggestions(const QString &key, const Suggestions &suggestions);
    // Forgets the app's suggestions, held and cached, and that they were loaded, so the next load
    // mines them afresh. A load running now goes on; its list lands when it ends.
    void resetSuggestions(const Model::TrackedApp &app);

    // Loads the app's suggestions unless held or cached fresh (force: mines anew, the old list staying
    // until the new one replaces it). Runs once per app and force flag at a time. A load whose seed
    // searches all fail stores nothing. Never throws. Its requests go at `priority`.
    QCoro::Task<> loadSuggestions(Model::TrackedApp *app, bool force, Support::FetchPriority priority);

    // The suggestions mined for a competitor of the tracked app: the phrases its own seed searches'
    // apps share in the tracked app's storefront, without the tracked app's keywords there and the
    // competitor's brand words. Empty when nothing could be searched. Never throws. Its searches go
    // at the priority of `context` (work done ahead passes background).
    QCoro::Task<Suggestions> competitorSuggestions(Model::AppStoreApp competitor, const Model::TrackedApp &app,
                                                   Support::FetchContext context);

    // Tracks the app (or selects it when tracked already) and, when it has no keywords yet, adds the
    // first 20 phrases mined from its listing, unmeasured. Nothing is added to an app deleted while
    // its listing is mined.
    QCoro::Task<> addApp(Model::AppStoreApp record);
    // The phrases shared by the apps found for the listing's own seed phrases, in the target's
    // storefront, without those the target tracks there. Empty when nothing could be searched.
    QCoro::Task<Suggestions> suggestKeywordsFromApp(Model::AppStoreApp listing, const Model::TrackedApp &target);
    QCoro::Task<Suggestions> suggestKeywordsFromListing(Model::AppStoreApp listing, const Model::TrackedApp &target);
    // The phrases that at least two of the (up to 50) apps found for the term in the app's storefront
    // use, without those the app tracks there and those naming its maker: most used first, at most
    // 50. Empty when the search fails.
    QCoro::Task<Suggestions> suggestKeywordsFromSearch(QString term, const Model::TrackedApp &app);
    // The related searches of a phrase in a storefront: one kept within the last day, else the load
    // running for the key, else computed with the storefront's Apple Ads signals and kept a day.
    // A computation whose requests failed keeps nothing (an earlier entry stays). Forced: computed
    // anew past a fresh entry, which stays until the new one replaces it. Never throws.
    QCoro::Task<Services::ConceptDemand> loadConcept(QString term, QString countryCode, bool force = false);

signals:
    // The suggestions of `key`, or whether they are loading, changed.
    void suggestionsChanged(const QString &key);

private:
    void appInserted(Model::TrackedApp *app);
    // The refreshed phrases' related searches, one phrase after another, their requests at
    // background priority (the refresh's own measurement goes first).
    void refreshStarted(const QStringList &terms, const QString &countryCode);
    static QCoro::Task<> reloadConcepts(QPointer<SuggestionStore> store, QStringList terms, QString countryCode);
    // loadConcept with its autocomplete requests at `priority`.
    QCoro::Task<Services::ConceptDemand> loadConceptWith(QString term, QString countryCode, bool force,
                                                         Support::FetchPriority priority);

    Store::AppStore &m_store;
    Support::CancelSource m_cancel;
    SuggestionMiningSources m_sources;
    // The workspace store's searches at any priority, anew or not; empty for scripted sources,
    // which then search through `m_sources.search` whatever the priority.
    SearchAt m_searches;
    // The client's autocomplete hints at background priority (empty for scripted sources).
    Services::HintLookup m_backgroundHints;
    Store::KeyedTable<Suggestions> m_table;
    // Concept loads running, by concept key; with whether every request of theirs was answered.
    QHash<QString, Support::SharedTask<std::pair<Services::ConceptDemand, bool>>> m_conceptTasks;
};

} // namespace Velmora::Research
