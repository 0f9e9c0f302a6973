// How close a keyword refresh comes to its pacing floor: the refresh of 20 or 100 tracked keywords
// against an App Store on loopback, timed on a clock of its own that moves only while every request
// waits (at a pacer, or for an answer that takes `latency` of that clock). The floor is the busiest
// service's requests times its spacing; elapsedOverFloor is the figure to hold (goal: at most 1.05),
// firstSavedSeconds how long the user looks at a refresh before its first keyword is saved.
#include "BenchmarkWorkspace.h"

#include "Model/Keyword.h"
#include "Support/CancelToken.h"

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

#include <coroutine>
#include <list>
#include <memory>
#include <optional>

using namespace Velmora;

namespace {

// The tracked phrases, and after how many typed characters autocomplete shows each (0: never, so the
// whole term and its later words are asked too): mostly common phrases, a few from the long tail.
const struct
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
QList<TrackedTerm> trackedTerms(int count)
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

QByteArray searchReply()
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
QByteArray hintsReply(const QList<TrackedTerm> &tracked, const QString &typed)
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

    int searches = 0;
    int hints = 0;
    int received = 0;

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
            ++received;
            QByteArray body;
            if (target.path() == QLatin1String("/search")) {
                ++searches;
                body = m_search;
            } else {
                ++hints;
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
    std::list<Held> m_held;
};

// A workspace of one app tracking `count` phrases, its store measuring against the loopback App Store.
struct Refresh
{
    Refresh(int count, std::chrono::milliseconds latency)
        : appStore(*clock, latency, trackedTerms(count)), workspace(clock, appStore.url(), 2000000007)
    {
        for (const TrackedTerm &term : trackedTerms(count)) {
            auto *keyword = workspace.context().insert(
                std::make_unique<Model::Keyword>(term.text, QStringLiteral("us"), clock->now()));
            keyword->setApp(workspace.app);
        }
        workspace.context().save();
    }

    // Runs the refresh, moving the clock on only when nothing has happened for a while and no
    // answer is due; returns the seconds of clock time it took.
    double run()
    {
        const QDateTime start = clock->now();
        bool done = false;
        QObject watcher;
        QObject::connect(workspace.store.get(), &Store::AppStore::refreshingChanged, &watcher, [&] {
            if (!firstSaved && workspace.store->refreshProgress().value_or(0) > 0)
                firstSaved = start.msecsTo(clock->now()) / 1000.0;
        });
        auto runner = finish(workspace.store->refreshApp(), &done);
        QElapsedTimer quiet;
        quiet.start();
        int seen = appStore.received;
        while (!done) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (appStore.answerDue() || appStore.received != seen) {
                seen = appStore.received;
                quiet.restart();
                continue;
            }
            // A request granted at a pacer needs a moment of real time to reach the server.
            if (quiet.elapsed() < 40) {
                QThread::usleep(200);
                continue;
            }
            std::optional<QDateTime> next = clock->nextDeadline();
            if (const auto due = appStore.nextDue(); due && (!next || *due < *next))
                next = due;
            if (!next)
                continue;
            clock->advanceTo(*next);
            quiet.restart();
        }
        return start.msecsTo(clock->now()) / 1000.0;
    }

    static QCoro::Task<> finish(QCoro::Task<> task, bool *done)
    {
        co_await task;
        *done = true;
    }

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    // Clock seconds from the start to the first keyword saved.
    std::optional<double> firstSaved;
    LoopbackAppStore appStore;
    Benchmarks::BenchmarkWorkspace workspace;
};

double seconds(std::chrono::milliseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Arguments: the number of keywords, the App Store's answer time in milliseconds.
void refreshAgainstPacingFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    const std::chrono::milliseconds latency(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto refresh = std::make_unique<Refresh>(count, latency);
        state.ResumeTiming();
        const double elapsed = refresh->run();
        const double floor = std::max(refresh->appStore.searches * seconds(Services::AppStoreClient::searchSpacing),
                                      refresh->appStore.hints * seconds(Services::AppStoreClient::hintsSpacing));
        state.counters["keywords"] = count;
        state.counters["searches"] = refresh->appStore.searches;
        state.counters["hints"] = refresh->appStore.hints;
        state.counters["requestsPerKeyword"] = double(refresh->appStore.received) / count;
        state.counters["elapsedSeconds"] = elapsed;
        state.counters["floorSeconds"] = floor;
        state.counters["elapsedOverFloor"] = floor > 0 ? elapsed / floor : 0; // goal: at most 1.05
        state.counters["firstSavedSeconds"] = refresh->firstSaved.value_or(elapsed);
        state.PauseTiming();
        refresh.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(refreshAgainstPacingFloor)
    ->ArgsProduct({{20, 100}, {0, 250}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraBenchmarks"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
