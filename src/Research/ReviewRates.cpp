/*
 * Keeps a table of rates by genre in memory, with the time of the last fetch attempt, both guarded
 * by one mutex. A refresh stamps the attempt, fetches without the lock and then swaps the table
 * in, while look-ups read whatever table is there. The process-wide instance takes its sources
 * from a holder that has to be filled before the first use.
 */
#include "Research/ReviewRates.h"

#include "Services/CacheClient.h"
#include "Support/Clock.h"

namespace Velmora::Research {

namespace {

struct SharedSources
{
    ReviewRates::Fetch fetch;
    std::shared_ptr<Support::Clock> clock;
};

SharedSources &sharedSources()
{
    static SharedSources sources;
    return sources;
}

} // namespace

// A null clock means the system clock.
ReviewRates::ReviewRates(Fetch fetch, std::shared_ptr<Support::Clock> clock)
    : m_fetch(std::move(fetch)), m_clock(clock ? std::move(clock) : Support::Clock::system())
{
}

void ReviewRates::installShared(Fetch fetch, std::shared_ptr<Support::Clock> clock)
{
    sharedSources() = SharedSources{std::move(fetch), std::move(clock)};
}

ReviewRates &ReviewRates::shared()
{
    // Runs once, on the first call; sources installed later no longer reach the instance.
    static ReviewRates rates = [] {
        SharedSources sources = sharedSources();
        if (!sources.fetch)
            sources.fetch = [] { return Services::CacheClient::shared().fetchReviewRates(); };
        return ReviewRates(std::move(sources.fetch), std::move(sources.clock));
    }();
    return rates;
}

QCoro::Task<> ReviewRates::refreshIfStale()
{
    {
        // The inner block releases the mutex before the coroutine suspends. Check and stamp share
        // one lock, so two callers cannot both find the table stale.
        QMutexLocker locker(&m_lock);
        const QDateTime now = m_clock->now();
        if (m_state.fetchedAt && m_state.fetchedAt->msecsTo(now) < qint64(refreshInterval * 1000))
            co_return;
        m_state.fetchedAt = now;
    }
    auto fetching = m_fetch();
    const std::optional<Table> table = co_await fetching;
    if (!table)
        co_return;
    QMutexLocker locker(&m_lock);
    m_state.byGenre = *table;
}

std::optional<double> ReviewRates::rate(const QString &genre) const
{
    QMutexLocker locker(&m_lock);
    const auto found = m_state.byGenre.constFind(genre);
    if (found == m_state.byGenre.cend())
        return std::nullopt;
    return *found;
}

} // namespace Velmora::Research
