/*
 * Loads the search terms of App Store categories and keeps them by category and storefront, with a
 * progress text while an exploration runs. loadCategoryTerms fixes the storefront, loadTermsIn
 * hands the keyed table a compute function, and the table calls it when it needs new terms. That
 * function runs exploreCategory, which files partial lists and progress under the same key as it
 * goes. Table changes and progress changes reach listeners through one signal,
 * categoryTermsChanged. Work that continues after a suspension reaches the store through a
 * QPointer, as the store may have been destroyed meanwhile.
 */
#include "Research/MarketStore.h"

#include "Research/JsonList.h"
#include "Research/MarketRead.h"
#include "Research/WorkspaceSources.h"

#include "Store/AppStore.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// A finished task with no terms. The compute lambda in loadTermsIn is not a coroutine itself, so
// its branch for a destroyed store needs a task of the same type to return.
QCoro::Task<std::optional<MarketStore::Terms>> noTerms()
{
    co_return std::nullopt;
}

} // namespace

MarketStore::MarketStore(Store::AppStore &store, Services::AppStoreClient &appStore, CategorySummarySources summaries,
                         QObject *parent)
    : MarketStore(store, explorationSources(store, appStore, Support::FetchPriority::user), summaries,
                  marketReadSources(store, appStore, Support::FetchContext::forUser("MarketStore.readMarket")), parent)
{
    m_backgroundSources = explorationSources(store, appStore, Support::FetchPriority::background);
    const auto context = Support::FetchContext::forUser("MarketStore.readMarket");
    // Replaces the client search set by the delegated constructor with the workspace store's own;
    // hints and reviews stay with the client. The two searches differ only in the last flag, which
    // asks for results anew.
    m_marketSources.search = marketSearch(store, context, false);
    m_forcedMarketSearch = marketSearch(store, context, true);
}

MarketStore::MarketStore(Store::AppStore &store, ExplorationSources sources, CategorySummarySources summaries,
                         MarketReadSources market, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_sources(std::move(sources)),
      m_marketSources(std::move(market)),
      m_terms(store, QStringLiteral("catterms"),
              Store::KeyedTable<Terms>::CacheSection{Services::DerivedCache::Section::categoryTerms,
                                                     categoryTermsMaxAge, decodeList<ExploredTerm>, encodeList<ExploredTerm>})
{
    connect(&m_terms, &Store::KeyedTableSignals::changed, this, &MarketStore::categoryTermsChanged);
    // The summary sources are taken all together or not at all, so checking one pointer later is
    // enough to know whether the others are set.
    if (summaries.charts && summaries.appStore && summaries.cache && summaries.rates)
        m_summarySources = summaries;
}

MarketStore::~MarketStore() = default;

// Genre "Games" in storefront "us" gives "cat|Games|us", and marketKey turns that into
// "market-cat|Games|us". Changing the format would orphan terms already cached under the old keys.
QString MarketStore::categoryKey(const QString &genre, const QString &countryCode)
{
    return QStringLiteral("cat|") + genre + QLatin1Char('|') + countryCode;
}

QString MarketStore::marketKey(const QString &categoryKey)
{
    return QStringLiteral("market-") + categoryKey;
}

std::optional<MarketStore::Terms> MarketStore::categoryTerms(const QString &genre) const
{
    return m_terms.value(categoryKey(genre, m_store.selectedCountry().code));
}

std::optional<QString> MarketStore::categoryProgressText(const QString &genre) const
{
    const auto found = m_progress.constFind(categoryKey(genre, m_store.selectedCountry().code));
    return found == m_progress.cend() ? std::nullopt : std::optional<QString>(*found);
}

bool MarketStore::isLoadingCategoryTerms(const QString &genre) const
{
    return m_terms.isLoading(categoryKey(genre, m_store.selectedCountry().code));
}

bool MarketStore::isCategoryTermsDue(const QString &genre) const
{
    return m_terms.isDue(categoryKey(genre, m_store.selectedCountry().code));
}

void MarketStore::setProgress(const QString &key, const std::optional<QString> &text)
{
    // Returns when nothing would change, so listeners are not signalled for a repeated text. The
    // contains test matters for an empty text: value() also returns an empty string for an absent
    // key, and the first empty text would otherwise pass as already stored.
    if (text ? m_progress.value(key) == *text && m_progress.contains(key) : !m_progress.contains(key))
        return;
    if (text)
        m_progress.insert(key, *text);
    else
        m_progress.remove(key);
    emit categoryTermsChanged(key);
}

QCoro::Task<std::optional<MarketStore::Terms>> MarketStore::exploreCategory(QString key, QString genre,
                                                                            Model::Country storefront,
                                                                            Support::FetchPriority priority)
{
    // The category list is shared by every app, so no app's tracked phrases are left out of it, and
    // it is explored and filed in the storefront the load began in.
    const bool background = priority == Support::FetchPriority::background && m_backgroundSources;
    // A copy, because the storefront and tracked phrases are replaced for this run only. Members
    // are read before the first co_await; after it, only self may be used. Without background
    // sources, a background load uses the ordinary ones.
    ExplorationSources sources = background ? *m_backgroundSources : m_sources;
    sources.storefront = [storefront] { return storefront; };
    sources.trackedPhrases = [](QString) { return QSet<QString>{}; };
    QPointer<MarketStore> self(this);
    auto exploring = exploreTerms(
        sources, QString(), {genre},
        [self, key](const Terms &partial) {
            if (self)
                self->m_terms.set(key, partial);
        },
        [self, key](const QString &text) {
            if (self)
                self->setProgress(key, text);
        });
    const Terms found = co_await exploring;
    // The progress text is removed before the result is examined, so it also disappears when the
    // exploration found nothing.
    if (self)
        self->setProgress(key, std::nullopt);
    if (found.isEmpty())
        co_return std::nullopt;
    co_return found;
}

QCoro::Task<> MarketStore::loadCategoryTerms(QString genre, bool force, Support::FetchPriority priority)
{
    auto loading = loadTermsIn(std::move(genre), force, m_store.selectedCountry(), priority);
    co_await loading;
}

QCoro::Task<> MarketStore::loadTermsIn(QString genre, bool force, Model::Country storefront,
                                       Support::FetchPriority priority)
{
    const QString key = categoryKey(genre, storefront.code);
    QPointer<MarketStore> self(this);
    // Captures its values by copy and checks self when called, so it does not depend on the
    // storefront selected by then.
    auto compute = [self, key, genre, storefront, priority]() -> QCoro::Task<std::optional<Terms>> {
        return self ? self->exploreCategory(key, genre, storefront, priority) : noTerms();
    };
    auto loading = m_terms.load(key, force, compute);
    co_await loading;
}

} // namespace Velmora::Research
