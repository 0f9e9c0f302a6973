#pragma once

#include "Services/RequestLog.h"

#include "Support/CancelToken.h"
#include "Support/Clock.h"
#include "Support/FetchContext.h"
#include "Support/SharedTask.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace Velmora::Services {

// One read per address: the answer of an address is kept while it is fresh, and askers of an address
// whose read is on its way share it instead of queueing at the pacer again. Only answers are kept: a
// read that fails is thrown to the askers sharing it, and the next ask reads anew.
//
// A person's ask (user priority) never waits for a background read of the same address, which may
// sit behind a long queue of background work at the pacer: it reads at its own priority, and the
// first of the two reads that answers ends the other, so the address still goes out once unless both
// were already on the wire. An asker whose read ended for someone else's sake (its starter was
// cancelled, or the other read answered first) asks again.
//
// Kept answers are weighed (in characters); beyond `budget` the oldest are forgotten first.
// Main thread only.
template<class T>
class SharedReads final
{
public:
    using Read = std::function<QCoro::Task<T>(Support::FetchContext)>;
    // Told how each ask was answered: cache (a kept answer) or joined (a read on its way). A read
    // that goes out is logged where it is sent.
    using Note = std::function<void(RequestLog::Outcome, const Support::FetchContext &)>;

    SharedReads(std::shared_ptr<Support::Clock> clock, std::chrono::seconds keptFor, qsizetype budget,
                std::function<qsizetype(const T &)> weigh)
        : m_state(std::make_shared<State>())
    {
        m_state->clock = std::move(clock);
        m_state->keptFor = keptFor;
        m_state->budget = budget;
        m_state->weigh = std::move(weigh);
    }
    SharedReads(const SharedReads &) = delete;
    SharedReads &operator=(const SharedReads &) = delete;

    QCoro::Task<T> read(QString address, Support::FetchContext context, Read read, Note note)
    {
        const std::shared_ptr<State> state = m_state;
        while (true) {
            if (std::optional<T> kept = state->fresh(address)) {
                note(RequestLog::Outcome::cache, context);
                co_return std::move(*kept);
            }
            InFlight shared;
            if (const InFlight *found = state->toJoin(address, context.priority)) {
                shared = *found;
                note(RequestLog::Outcome::joined, context);
            } else {
                shared = start(state, address, context, read);
            }
            try {
                co_return co_await shared.reply.result();
            } catch (const Support::CancelledError &) {
                if (context.cancel.isCancelled())
                    throw;
            }
        }
    }

    // The kept answer of `address` while it is fresh.
    std::optional<T> kept(const QString &address) const { return m_state->fresh(address); }

private:
    struct InFlight
    {
        Support::SharedTask<T> reply;
        std::shared_ptr<Support::CancelSource> stop;
        Support::FetchPriority priority = Support::FetchPriority::user;
    };
    struct Kept
    {
        T value;
        QDateTime at;
        qsizetype weight = 0;
    };
    struct State
    {
        std::shared_ptr<Support::Clock> clock;
        std::chrono::seconds keptFor{0};
        qsizetype budget = 0;
        std::function<qsizetype(const T &)> weigh;
        QHash<QString, Kept> kept;
        qsizetype weight = 0;
        QHash<QString, QList<InFlight>> inFlight;

        std::optional<T> fresh(const QString &address)
        {
            const auto found = kept.find(address);
            if (found == kept.end())
                return std::nullopt;
            if (found->at.msecsTo(clock->now()) >= std::chrono::milliseconds(keptFor).count()) {
                weight -= found->weight;
                kept.erase(found);
                return std::nullopt;
            }
            return found->value;
        }

        // A user read on its way serves everyone; a background one serves background askers only.
        const InFlight *toJoin(const QString &address, Support::FetchPriority priority) const
        {
            const auto reads = inFlight.constFind(address);
            if (reads == inFlight.cend())
                return nullptr;
            const InFlight *joinable = nullptr;
            for (const InFlight &read : *reads) {
                if (read.priority == Support::FetchPriority::user)
                    return &read;
                if (priority == Support::FetchPriority::background)
                    joinable = &read;
            }
            return joinable;
        }

        // Keeps an answer (unless it alone outweighs the budget) and forgets the oldest beyond it.
        bool keep(const QString &address, const T &value)
        {
            const qsizetype heft = weigh ? weigh(value) : 1;
            if (heft > budget)
                return false;
            if (const auto old = kept.constFind(address); old != kept.cend()) {
                weight -= old->weight;
                kept.erase(old);
            }
            kept.insert(address, Kept{value, clock->now(), heft});
            weight += heft;
            while (weight > budget) {
                auto oldest = kept.begin();
                for (auto it = kept.begin(); it != kept.end(); ++it) {
                    if (it->at < oldest->at)
                        oldest = it;
                }
                weight -= oldest->weight;
                kept.erase(oldest);
            }
            return true;
        }

        void forget(const QString &address, const std::shared_ptr<Support::CancelSource> &stop)
        {
            const auto reads = inFlight.find(address);
            if (reads == inFlight.end())
                return;
            reads->removeIf([&](const InFlight &read) { return read.stop == stop; });
            if (reads->isEmpty())
                inFlight.erase(reads);
        }
    };

    // The read runs under a cancellation of its own: its starter's, or the first answer of another
    // read of the address.
    static InFlight start(const std::shared_ptr<State> &state, const QString &address, Support::FetchContext context,
                          const Read &read)
    {
        Support::SharedWorkContext own(context);
        InFlight started{
            Support::SharedTask<T>(run(state, address, own.context, read, own.stop, std::move(own.followsAsker))),
            own.stop, context.priority};
        if (!started.reply.isFinished())
            state->inFlight[address].append(started);
        return started;
    }

    static QCoro::Task<T> run(std::weak_ptr<State> weak, QString address, Support::FetchContext context, Read read,
                              std::shared_ptr<Support::CancelSource> stop, Support::CancelRegistration starterGone)
    {
        std::optional<T> answer;
        try {
            auto reading = read(context);
            answer = co_await reading;
        } catch (...) {
            if (const auto state = weak.lock())
                state->forget(address, stop);
            throw;
        }
        starterGone.reset();
        if (const auto state = weak.lock()) {
            state->forget(address, stop);
            // The others need not go out any more: their askers ask again and find this answer. (The
            // list is a copy: a cancelled read leaves it as it ends.)
            if (state->keep(address, *answer)) {
                for (const InFlight &other : state->inFlight.value(address))
                    other.stop->cancel();
            }
        }
        co_return std::move(*answer);
    }

    std::shared_ptr<State> m_state;
};

} // namespace Velmora::Services
