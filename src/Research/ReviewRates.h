#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Support {
class Clock;
}

namespace Velmora::Research {

// Downloads per review by genre, as the shared market-data cache service publishes them: one copy
// per process, in memory only, refreshed at most once a day. Look-ups may come from any thread; the
// lock is never held while the table is being fetched.
class ReviewRates final
{
public:
    using Table = QHash<QString, double>;
    using Fetch = std::function<QCoro::Task<std::optional<Table>>()>;

    static constexpr double refreshInterval = 86400; // seconds

    ReviewRates(Fetch fetch, std::shared_ptr<Support::Clock> clock);
    ReviewRates(const ReviewRates &) = delete;
    ReviewRates &operator=(const ReviewRates &) = delete;

    // The process's table, fetched from the shared cache client on the system clock unless
    // installShared() gave it other sources first.
    static ReviewRates &shared();
    // Sets the fetch and clock of the process's table (before its first use, at start-up or in tests).
    static void installShared(Fetch fetch, std::shared_ptr<Support::Clock> clock);

    // Fetches the table again when it was never fetched or the last attempt is a day old. The attempt
    // is stamped before the fetch, so callers arriving meanwhile return at once and a failed fetch
    // waits a day too. A fetch that brings nothing keeps the table; one that brings a table replaces
    // it whole. Main thread.
    QCoro::Task<> refreshIfStale();

    // The downloads per review of the genre (exact name), none when the table has no entry.
    std::optional<double> rate(const QString &genre) const;

private:
    struct State
    {
        Table byGenre;
        std::optional<QDateTime> fetchedAt;
    };

    const Fetch m_fetch;
    const std::shared_ptr<Support::Clock> m_clock;
    mutable QMutex m_lock;
    State m_state;
};

} // namespace Velmora::Research
