#pragma once

// What the refresh-pacing benchmarks share: tracked phrases, a clock that moves only while every
// request waits, an App Store on loopback that answers after `latency` of that clock, the loop that
// runs a refresh to its end on them, and the figures it reports. The floor is the busiest service's
// requests times its spacing; elapsedOverFloor is the figure to hold (goal: at most 1.05),
// firstSavedSeconds how long the user looks at a refresh before its first keyword is saved.

#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Support/CancelToken.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrlQuery>
#include <benchmark/benchmark.h>

#include <QSet>

#include <algorithm>
#include <functional>
#include <coroutine>
#include <list>
#include <memory>
#include <optional>

namespace Velmora::Benchmarks {

// The tracked phrases, and after how many typed characters autocomplete shows each (0: never, so the
// whole term and its later words are asked too): mostly common phrases, a few from the long tail.
inline const struct
{
    const char *text;
    int shownFrom;
} commonTerms[] = {
    {"meditation app", 2},     {"sleep sounds", 2},      {"habit tracker", 3},   {"budget planner", 2},
    {"yoga for beginners", 4}, {"white noise", 2},       {"water reminder", 3},  {"step counter", 0},
    {"calorie counter", 2},    {"period tracker", 3},    {"pdf scanner", 2},     {"photo editor", 2},
    {"video editor", 6},       {"language learning", 2}, {"flashcards", 3},      {"mood journal", 2},
    {"intermittent fasting", 0}, {"screen time", 2},     {"baby monitor", 3},    {"plant identifier", 2},
};

struct TrackedTerm
{
    QString text;
    int shownFrom = 0;
};

// `count` tracked phrases: the common ones, then the same with a qualifier, which autocomplete
// shows once its first letter is typed (or never, like the phrase it qualifies).
inline QList<TrackedTerm> trackedTerms(int count)
{
    static const char *const qualifiers[] = {"free", "pro", "offline", "for kids", "widget"};
    QList<TrackedTerm> terms;
    for (int i = 0; i < count; ++i) {
        const auto &base = commonTerms[i % std::size(commonTerms)];
        const qsizetype round = i / qsizetype(std::size(commonTerms));
        TrackedTerm term{QString::fromLatin1(base.text), base.shownFrom};
        if (round > 0) {
            const QString qualifier = QString::fromLatin1(qualifiers[(round - 1) % std::size(qualifiers)]);
            term.shownFrom = base.shownFrom > 0 ? int(term.text.size()) + 2 : 0;
            term.text += QLatin1Char(' ') + qualifier;
        }
        terms.append(term);
    }
    return terms;
}

// Time that passes only when told: advanceToNext() moves to the earliest wait and ends it.
class VirtualClock final : public Support::Clock
{
public:
    QDateTime now() const override { return m_now; }

    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        if (duration.count() <= 0)
            co_return;
        auto sleeper = m_sleepers.insert(m_sleepers.end(), Sleeper{m_now.addMSecs(duration.count()), {}, false});
        auto registration = cancel.onCancel([this, sleeper] {
            sleeper->cancelled = true;
            wake(sleeper);
        });
        co_await Awaiter{&*sleeper};
        registration.reset();
        if (sleeper->cancelled) {
            m_sleepers.erase(sleeper);
            throw Support::CancelledError();
        }
        m_sleepers.erase(sleeper);
    }

    std::optional<QDateTime> nextDeadline() const
    {
        std::optional<QDateTime> next;
        for (const Sleeper &sleeper : m_sleepers) {
            if (sleeper.waiter && (!next || sleeper.deadline < *next))
                next = sleeper.deadline;
        }
        return next;
    }

    // Moves to `time` and ends every wait due by then, earliest first.
    void advanceTo(const QDateTime &time)
    {
        for (;;) {
            auto due = m_sleepers.end();
            for (auto it = m_sleepers.begin(); it != m_sleepers.end(); ++it) {
                if (it->waiter && it->deadline <= time && (due == m_sleepers.end() || it->deadline < due->deadline))
                    due = it;
            }
            if (due == m_sleepers.end())
                break;
            m_now = std::max(m_now, due->deadline);
            wake(due);
        }
        m_now = std::max(m_now, time);
    }

private:
    struct Sleeper
    {
        QDateTime deadline;
        std::coroutine_handle<> waiter;
        bool cancelled = false;
    };
    struct Awaiter
    {
        Sleeper *sleeper;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { sleeper->waiter = handle; }
        void await_resume() const noexcept {}
    };

    void wake(std::list<Sleeper>::iterator sleeper)
    {
        if (auto handle = std::exchange(sleeper->waiter, {}))
            handle.resume();
    }

    QDateTime m_now = QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    std::list<Sleeper> m_sleepers;
};

inline QByteArray searchReply()
{
    QJsonArray results;
    for (int i = 0; i < 60; ++i) {
        results.append(QJsonObject{
            {QStringLiteral("trackId"), 2000000000 + i},
            {QStringLiteral("trackName"), QStringLiteral("Helper App %1").arg(i)},
            {QStringLiteral("sellerName"), QStringLiteral("Maker %1").arg(i % 17)},
            {QStringLiteral("userRatingCount"), i * 211},
            {QStringLiteral("artworkUrl100"), QStringLiteral("https://example.invalid/a%1/100.png").arg(i)},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), results.size()}, {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

// Ten hints for a typed text: the tracked phrases it begins that autocomplete shows by then, then
// longer phrases no one tracks.
inline QByteArray hintsReply(const QList<TrackedTerm> &tracked, const QString &typed)
{
    QJsonArray hints;
    for (const TrackedTerm &term : tracked) {
        const QString &text = term.text;
        if (term.shownFrom > 0 && typed.size() >= term.shownFrom && text.startsWith(typed))
            hints.append(QJsonObject{{QStringLiteral("term"), text}});
    }
    for (int i = 0; hints.size() < 10; ++i)
        hints.append(QJsonObject{{QStringLiteral("term"), QStringLiteral("%1 extra %2").arg(typed).arg(i)}});
    return QJsonDocument(QJsonObject{{QStringLiteral("hints"), hints}}).toJson(QJsonDocument::Compact);
}

// The requests an App Store received, by the service they went to.
struct RequestCounts
{
    int searches = 0;
    int hints = 0;
    // Requests to the other services (lookups, review and chart feeds, product pages), which the
    // application's warm-up asks; each is answered with a hints reply, which none of them can read.
    int lookups = 0;
    int feeds = 0;
    int productPages = 0;
    int received = 0;
    // Searches of a term in a storefront that had been searched before (for whatever limit).
    int repeatedSearches = 0;

    RequestCounts operator-(const RequestCounts &earlier) const
    {
        return {searches - earlier.searches, hints - earlier.hints, lookups - earlier.lookups,
                feeds - earlier.feeds, productPages - earlier.productPages, received - earlier.received,
                repeatedSearches - earlier.repeatedSearches};
    }
};

// The App Store on loopback, on the main thread: every answer is held until `latency` of the virtual
// clock has passed since its request came in.
class LoopbackAppStore final : public QObject
{
public:
    LoopbackAppStore(VirtualClock &clock, std::chrono::milliseconds latency, QList<TrackedTerm> tracked)
        : m_clock(clock), m_latency(latency), m_tracked(std::move(tracked)), m_search(searchReply())
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // Writes the answers due by now; true when any was written.
    bool answerDue()
    {
        bool wrote = false;
        for (auto it = m_held.begin(); it != m_held.end();) {
            if (it->due > m_clock.now() || !it->socket) {
                it = it->socket ? std::next(it) : m_held.erase(it);
                continue;
            }
            it->socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                              + QByteArray::number(it->body.size()) + "\r\n\r\n" + it->body);
            it = m_held.erase(it);
            wrote = true;
        }
        return wrote;
    }
    std::optional<QDateTime> nextDue() const
    {
        std::optional<QDateTime> next;
        for (const Held &held : m_held) {
            if (!next || held.due < *next)
                next = held.due;
        }
        return next;
    }

    RequestCounts counts;

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QDateTime due;
        QByteArray body;
    };

    void read(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            const QUrl target(QString::fromLatin1(head.split(' ').value(1)));
            ++counts.received;
            QByteArray body;
            const QString path = target.path();
            if (path == QLatin1String("/search")) {
                ++counts.searches;
                const QUrlQuery query(target.query());
                const QString searched = query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded)
                                         + QLatin1Char('|') + query.queryItemValue(QStringLiteral("country"));
                if (m_searched.contains(searched))
                    ++counts.repeatedSearches;
                m_searched.insert(searched);
                body = m_search;
            } else {
                if (path == QLatin1String("/lookup"))
                    ++counts.lookups;
                else if (path.contains(QLatin1String("/rss/")))
                    ++counts.feeds;
                else if (path.contains(QLatin1String("/app/")))
                    ++counts.productPages;
                else
                    ++counts.hints;
                body = hintsReply(m_tracked, QUrlQuery(target.query()).queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded));
            }
            m_held.push_back(Held{socket, m_clock.now().addMSecs(m_latency.count()), body});
        }
    }

    VirtualClock &m_clock;
    std::chrono::milliseconds m_latency;
    QList<TrackedTerm> m_tracked;
    QTcpServer m_server;
    QByteArray m_search;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QSet<QString> m_searched;
    std::list<Held> m_held;
};

// What one refresh cost: its clock time, when its first keyword was saved, and the requests the
// App Store received meanwhile (whoever asked them).
struct RefreshRun
{
    double elapsedSeconds = 0;
    std::optional<double> firstSavedSeconds;
    RequestCounts requests;
};

// Runs the event loop until `done` holds, moving the clock on only when nothing has happened for
// a while and no answer is due. With `horizon`, it also ends when nothing is due within that much
// clock time (what still waits then waits for a later day).
inline void drive(VirtualClock &clock, LoopbackAppStore &appStore, const std::function<bool()> &done,
                  std::optional<std::chrono::seconds> horizon = std::nullopt)
{
    QElapsedTimer quiet;
    quiet.start();
    int seen = appStore.counts.received;
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (appStore.answerDue() || appStore.counts.received != seen) {
            seen = appStore.counts.received;
            quiet.restart();
            continue;
        }
        // A request granted at a pacer needs a moment of real time to reach the server.
        if (quiet.elapsed() < 40) {
            QThread::usleep(200);
            continue;
        }
        std::optional<QDateTime> next = clock.nextDeadline();
        if (const auto due = appStore.nextDue(); due && (!next || *due < *next))
            next = due;
        if (horizon && (!next || *next > clock.now().addSecs(horizon->count())))
            return;
        if (!next)
            continue;
        clock.advanceTo(*next);
        quiet.restart();
    }
}

inline QCoro::Task<> markDone(QCoro::Task<> task, bool *done)
{
    co_await task;
    *done = true;
}

// Runs the store's refresh of its selected app, moving the clock on only when nothing has happened
// for a while and no answer is due.
inline RefreshRun runRefresh(Store::AppStore &store, VirtualClock &clock, LoopbackAppStore &appStore)
{
    RefreshRun run;
    const QDateTime start = clock.now();
    const RequestCounts before = appStore.counts;
    bool done = false;
    QObject watcher;
    QObject::connect(&store, &Store::AppStore::refreshingChanged, &watcher, [&] {
        if (!run.firstSavedSeconds && store.refreshProgress().value_or(0) > 0)
            run.firstSavedSeconds = start.msecsTo(clock.now()) / 1000.0;
    });
    auto runner = markDone(store.refreshApp(), &done);
    drive(clock, appStore, [&] { return done; });
    run.elapsedSeconds = start.msecsTo(clock.now()) / 1000.0;
    run.requests = appStore.counts - before;
    return run;
}

inline double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The benchmark's figures for a refresh of `keywords` keywords.
inline void reportRefresh(benchmark::State &state, int keywords, const RefreshRun &refresh)
{
    const RequestCounts &run = refresh.requests;
    // Search and lookup share one pacer; review and chart feeds have one each, counted together
    // here: the busier of the two had at least half of them.
    const double floor = std::max({(run.searches + run.lookups) * seconds(Services::AppStoreClient::searchSpacing),
                                   run.hints * seconds(Services::AppStoreClient::hintsSpacing),
                                   run.feeds * seconds(Services::AppStoreClient::reviewsSpacing) / 2,
                                   run.productPages * seconds(Services::AppStoreClient::productPageSpacing)});
    state.counters["keywords"] = keywords;
    state.counters["searches"] = run.searches;
    state.counters["hints"] = run.hints;
    state.counters["otherRequests"] = run.lookups + run.feeds + run.productPages;
    state.counters["searchesPerKeyword"] = double(run.searches) / keywords;
    state.counters["requestsPerKeyword"] = double(run.received) / keywords;
    state.counters["repeatedSearches"] = run.repeatedSearches;
    state.counters["elapsedSeconds"] = refresh.elapsedSeconds;
    state.counters["floorSeconds"] = floor;
    state.counters["elapsedOverFloor"] = floor > 0 ? refresh.elapsedSeconds / floor : 0; // goal: at most 1.05
    state.counters["firstSavedSeconds"] = refresh.firstSavedSeconds.value_or(refresh.elapsedSeconds);
}

} // namespace Velmora::Benchmarks
