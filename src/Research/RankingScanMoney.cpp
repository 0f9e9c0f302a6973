/*
 * Loads the monetization of a sweep's terms while the sweep is still collecting them. Starting the
 * sweep and following it are joined in one load, shared under a key made from the sweep's key. The
 * follower has no direct link to the run: it rereads the state in m_scans on each pass and
 * compares generations to notice a cancel or a new start.
 */
#include "Research/RankingScanStore.h"

#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"
#include "Support/Clock.h"

namespace Velmora::Research {

QCoro::Task<> RankingScanStore::loadRankingMoney(Model::TrackedApp *app)
{
    if (!app || app->isDeleted())
        co_return;
    // The sweep must start first: the follower notes the generation it finds and leaves after one
    // pass when no running state is held.
    startRankingScan(app, false);
    const QString countryCode = m_store.country(*app).code;
    const QString sweepKey = rankingScanKey(app->trackId(), countryCode);
    QPointer<RankingScanStore> self(this);
    auto follow = [self, sweepKey, countryCode]() -> QCoro::Task<> {
        if (!self)
            co_return;
        auto following = self->monetizeRankingScanTerms(sweepKey, countryCode);
        co_await following;
    };
    auto loading = m_store.sharedLoad(QStringLiteral("rankmoney|") + sweepKey, follow);
    co_await loading;
}

QCoro::Task<> RankingScanStore::monetizeRankingScanTerms(QString sweepKey, QString countryCode)
{
    // Copied, like the clock below, so the callbacks stay usable across waits even if the store
    // goes.
    const RankingScanMoney money = m_environment.money;
    if (!money.isHeld || !money.load)
        co_return;
    const std::shared_ptr<Support::Clock> clock = m_environment.clock;
    QPointer<RankingScanStore> self(this);
    // The sweep this follower serves; a cancel or another start replaces it.
    const quint64 generation = m_generations.value(sweepKey);
    auto serving = [&] { return self && self->m_generations.value(sweepKey) == generation; };
    QSet<QString> done;
    while (serving()) {
        // A snapshot, since setState may replace the held lists while a load is awaited; terms
        // arriving meanwhile are not in this pass.
        const RankingScanState pass = self->m_scans.value(sweepKey);
        bool loaded = false;
        for (const QList<Model::AppKeywordRank> *list : {&pass.found, &pass.missed}) {
            for (const Model::AppKeywordRank &entry : *list) {
                if (!serving())
                    co_return;
                if (done.contains(entry.term))
                    continue;
                done.insert(entry.term);
                if (!money.isHeld(entry.term, countryCode)) {
                    auto loading = money.load(entry.term, countryCode);
                    co_await loading;
                    loaded = true;
                }
            }
        }
        if (!self)
            co_return;
        // Checked after the pass, so a finished or restored sweep still gets one pass over its
        // terms.
        const auto after = self->m_scans.constFind(sweepKey);
        if (after == self->m_scans.cend() || !after->isRunning)
            co_return;
        // A pass that loaded something took time of its own, so the lists are read again at once.
        if (!loaded) {
            try {
                auto waiting = clock->sleep(moneyPassInterval);
                co_await waiting;
            } catch (const Support::CancelledError &) {
                // A wait cut short is as good as one waited out.
            }
        }
    }
}

} // namespace Velmora::Research
