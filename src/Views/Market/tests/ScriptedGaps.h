#pragma once

#include "Research/CompetitorStore.h"
#include "Services/RankedPage.h"
#include "Store/tests/StoreFixture.h"
#include "Support/Wakeup.h"

#include <QHash>
#include <QStringList>

#include <memory>

namespace Velmora::Views::Testing {

// Scripted keyword-gap look-ups for a competitor store: each competitor's candidate terms, each
// term's search page (answered when the term is released, or at once when it has no gate) and
// figures that are the same for every term.
struct ScriptedGaps
{
    QHash<qint64, QStringList> candidates;
    QHash<QString, Services::RankedPage> pages;
    QHash<QString, std::shared_ptr<Support::Wakeup>> gates;
    QStringList lookedUp;

    // The competitor ranks `position` for each term, the tracked app not at all.
    void script(qint64 competitorId, const QList<std::pair<QString, int>> &terms)
    {
        for (const auto &[term, position] : terms) {
            candidates[competitorId].append(term);
            Services::RankedPage page;
            for (int place = 1; place < position; ++place)
                page.apps.append(Store::Testing::storeApp(90000 + place));
            page.apps.append(Store::Testing::storeApp(competitorId));
            page.total = 100;
            pages.insert(term, page);
        }
    }
    void gate(const QStringList &terms)
    {
        for (const QString &term : terms)
            gates.insert(term, std::make_shared<Support::Wakeup>());
    }
    void release(const QString &term) { gates.value(term)->fire(); }
    void releaseAll()
    {
        for (const auto &wakeup : std::as_const(gates))
            wakeup->fire();
    }
    bool waitingOn(const QString &term) const { return gates.contains(term) && gates.value(term)->isWaiting(); }

    // Sources reading this script; it must outlive the store that uses them.
    Research::CompetitorSources sources()
    {
        Research::CompetitorSources sources;
        sources.competitorSuggestions = [this](Model::AppStoreApp competitor, qint64, Support::FetchContext)
            -> QCoro::Task<QList<Research::KeywordSuggestion>> {
            QList<Research::KeywordSuggestion> list;
            for (const QString &term : candidates.value(competitor.trackId))
                list.append(Research::KeywordSuggestion{term, 2, false});
            co_return list;
        };
        sources.rankedApps = [this](QString term, QString,
                                    Support::FetchContext) -> QCoro::Task<std::optional<Services::RankedPage>> {
            lookedUp.append(term);
            if (const auto wakeup = gates.value(term))
                co_await wakeup->wait();
            co_return pages.value(term);
        };
        sources.measure = [](qint64, QString, Services::RankedPage, QString,
                             Support::FetchContext) -> QCoro::Task<Services::KeywordMetrics> {
            co_return Store::Testing::metricsOf(0, 50, 50, 40);
        };
        return sources;
    }
};

// The workspace's stores with the competitor store replaced.
inline std::unique_ptr<Store::Workspace> withCompetitors(Store::Workspace &real, Research::CompetitorStore &competitors)
{
    return std::make_unique<Store::Workspace>(Store::Workspace{
        real.store, real.asa, real.campaigns, real.suggestions, real.monetization, real.charts, real.rankingScans,
        competitors, real.trending, real.market, real.space, real.listing, real.appStoreClient});
}

} // namespace Velmora::Views::Testing
