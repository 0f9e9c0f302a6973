#include "Research/MarketStore.h"

#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Store/AppleAdsSignals.h"

#include <QPointer>

#include <algorithm>

namespace Velmora::Research {

namespace {

QCoro::Task<> nothingToDo()
{
    co_return;
}

QString sharedKey(const QString &prefix, const QString &key, bool force)
{
    return prefix + key + (force ? QStringLiteral("|true") : QStringLiteral("|false"));
}

// The texts of the terms with the highest demand, at most `count` (equal demands keep their order).
QStringList leadingTexts(MarketStore::Terms terms, int count)
{
    std::stable_sort(terms.begin(), terms.end(),
                     [](const ExploredTerm &a, const ExploredTerm &b) { return a.demand > b.demand; });
    QStringList texts;
    for (const ExploredTerm &term : std::as_const(terms)) {
        if (texts.size() >= count)
            break;
        texts.append(term.text);
    }
    return texts;
}

} // namespace

std::optional<MarketSummary> MarketStore::categoryMarket(const QString &genre) const
{
    const auto found = m_markets.constFind(categoryKey(genre, m_store.selectedCountry().code));
    return found == m_markets.cend() ? std::nullopt : std::optional<MarketSummary>(*found);
}

bool MarketStore::isLoadingCategoryMarket(const QString &genre) const
{
    return m_loadingMarkets.contains(marketKey(categoryKey(genre, m_store.selectedCountry().code)));
}

void MarketStore::setMarket(const QString &key, const MarketSummary &summary)
{
    if (const auto held = m_markets.constFind(key); held != m_markets.cend() && *held == summary)
        return;
    m_markets.insert(key, summary);
    emit categoryMarketChanged(key);
}

void MarketStore::setMarketLoading(const QString &key, const QString &market, bool loading)
{
    if (loading ? !m_loadingMarkets.contains(market) : m_loadingMarkets.contains(market)) {
        if (loading)
            m_loadingMarkets.insert(market);
        else
            m_loadingMarkets.remove(market);
        emit categoryMarketChanged(key);
    }
}

QCoro::Task<> MarketStore::loadCategoryMarket(QString genre, bool force)
{
    // The storefront is taken now: the terms, the signals, the read and its filing all stay in it.
    const Model::Country storefront = m_store.selectedCountry();
    const QString key = categoryKey(genre, storefront.code);
    QPointer<MarketStore> self(this);
    auto body = [self, genre, force, storefront]() { return readCategoryMarket(self, genre, force, storefront); };
    auto running = m_store.sharedLoad(sharedKey(QStringLiteral("catmarket|"), key, force), body);
    co_await running;
}

QCoro::Task<> MarketStore::settledTerms(QString genre, Model::Country storefront)
{
    const QString key = categoryKey(genre, storefront.code);
    QPointer<MarketStore> self(this);
    Store::AppStore &store = m_store;
    // A forced term load of the category that runs is waited for, so the read never takes the
    // partial list it is still building; then the list is loaded unforced (or a running unforced
    // load joined).
    const QString forcedLoad = m_terms.attemptKey(key) + QStringLiteral("|true");
    if (store.isLoadInFlight(forcedLoad)) {
        auto waiting = store.sharedLoad(forcedLoad, nothingToDo);
        co_await waiting;
        if (!self)
            co_return;
    }
    auto loading = loadTermsIn(genre, false, storefront, Support::FetchPriority::user);
    co_await loading;
}

QCoro::Task<> MarketStore::readCategoryMarket(QPointer<MarketStore> self, QString genre, bool force,
                                              Model::Country storefront)
{
    if (!self)
        co_return;
    const QString key = categoryKey(genre, storefront.code);
    const QString market = marketKey(key);
    if (self->m_loadingMarkets.contains(market))
        co_return;
    if (!force) {
        if (self->m_markets.contains(key))
            co_return;
        if (auto cached = cachedMarket(self->m_store.derivedCache(), market)) {
            self->setMarket(key, *cached);
            co_return;
        }
    }

    auto settling = self->settledTerms(genre, storefront);
    co_await settling;
    if (!self || !self->m_marketSources.search)
        co_return;
    const QStringList texts = leadingTexts(self->m_terms.value(key).value_or(Terms{}), maxMarketTerms);
    // A category without terms has no market to read; it never shows as loading.
    if (texts.isEmpty())
        co_return;

    self->setMarketLoading(key, market, true);
    auto readingSignals = self->m_store.asa().keywordSignals(storefront.code, false);
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals = co_await readingSignals;
    if (!self)
        co_return;
    MarketReadSources sources = self->m_marketSources;
    if (force && self->m_forcedMarketSearch)
        sources.search = self->m_forcedMarketSearch;
    auto reading = readMarket(sources, genre, texts, storefront.code, adsSignals);
    std::optional<MarketSummary> summary;
    try {
        summary = co_await reading;
    } catch (const Support::CancelledError &) {
        // Nothing was read.
    }
    if (!self)
        co_return;
    // A read that measured nothing leaves an earlier market as it was.
    if (summary) {
        storeMarket(self->m_store.derivedCache(), market, *summary);
        self->setMarket(key, *summary);
    }
    self->setMarketLoading(key, market, false);
}

} // namespace Velmora::Research
