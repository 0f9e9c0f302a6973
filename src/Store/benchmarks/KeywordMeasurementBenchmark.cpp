// The processor time a tracked keyword's measurement costs the application: a refresh of 20 keywords
// against a small App Store on loopback that answers every search with 200 apps, with the request
// pacers' waits skipped (a clock that jumps over them) and the shared cache service off.
// The App Store runs on a thread of its own: the CPU column is the whole process, and the counters
// split it per keyword into the application's share (appMs, every other thread) and the loopback
// server's (serverMs). Of appMs, netThreadMs is Qt's HTTP thread and cacheWriterMs the derived cache's
// writer; cacheWrites counts the derived cache's file writes per refresh. The allocator is set up as
// in the program's own start.
// curlFetchesTheSameRequests is the yardstick: curl (where installed) fetching every request a run of
// measureKeywords sent, from the same server, its processor time per measured keyword in curlMs.
#include "BenchmarkWorkspace.h"

#include "Model/Keyword.h"
#include "Services/DerivedCache.h"
#include "Support/Allocator.h"
#include "Support/testing/JumpingClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QThread>
#include <benchmark/benchmark.h>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

using namespace Velmora;

namespace {

constexpr int keywordsPerRefresh = 20;

// 200 records shaped like the service's, with descriptions and screenshot lists.
QByteArray searchReply()
{
    QJsonArray results;
    const QString description = QStringLiteral("Track your daily practice with gentle reminders. ").repeated(60);
    for (int i = 0; i < 200; ++i) {
        QJsonArray screenshots;
        for (int s = 0; s < 8; ++s)
            screenshots.append(QStringLiteral("https://example.invalid/p%1/s%2/392x696bb.jpg").arg(i).arg(s));
        results.append(QJsonObject{
            {QStringLiteral("wrapperType"), QStringLiteral("software")},
            {QStringLiteral("kind"), QStringLiteral("software")},
            {QStringLiteral("trackId"), 1000000000 + i},
            {QStringLiteral("trackName"), QStringLiteral("Practice App %1").arg(i)},
            {QStringLiteral("sellerName"), QStringLiteral("Maker %1 Ltd").arg(i % 37)},
            {QStringLiteral("bundleId"), QStringLiteral("com.maker%1.app%2").arg(i % 37).arg(i)},
            {QStringLiteral("primaryGenreName"), QStringLiteral("Health & Fitness")},
            {QStringLiteral("description"), description},
            {QStringLiteral("price"), 0.0},
            {QStringLiteral("formattedPrice"), QStringLiteral("Free")},
            {QStringLiteral("userRatingCount"), i * 137},
            {QStringLiteral("averageUserRating"), 4.5},
            {QStringLiteral("artworkUrl100"), QStringLiteral("https://example.invalid/a%1/100x100bb.jpg").arg(i)},
            {QStringLiteral("artworkUrl512"), QStringLiteral("https://example.invalid/a%1/512x512bb.jpg").arg(i)},
            {QStringLiteral("releaseDate"), QStringLiteral("2019-03-04T08:00:00Z")},
            {QStringLiteral("screenshotUrls"), screenshots},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("resultCount"), 200}, {QStringLiteral("results"), results}})
        .toJson(QJsonDocument::Compact);
}

// Answers GET requests on kept-alive connections: searches with the 200 records, hint requests with
// ten longer phrases of the typed text.
class LoopbackAppStore final : public QObject
{
public:
    LoopbackAppStore()
        : m_search(searchReply())
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }
    // The request targets served so far (path and query), in order; the server's thread only.
    const QList<QByteArray> &targets() const { return m_targets; }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray head = pending.left(end);
            pending.remove(0, end + 4);
            const QByteArray target = head.split(' ').value(1);
            m_targets.append(target);
            QByteArray body;
            if (target.startsWith("/search")) {
                body = m_search;
            } else {
                const QString typed = QUrlQuery(QUrl(QString::fromLatin1(target)).query()).queryItemValue(QStringLiteral("term"));
                QJsonArray hints;
                for (int i = 0; i < 10; ++i)
                    hints.append(QJsonObject{{QStringLiteral("term"), QStringLiteral("%1 extra%2").arg(typed).arg(i)}});
                body = QJsonDocument(QJsonObject{{QStringLiteral("hints"), hints}}).toJson(QJsonDocument::Compact);
            }
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        }
    }

    QTcpServer m_server;
    QByteArray m_search;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QList<QByteArray> m_targets;
};

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The processor time so far of this process's threads named `name` (as the kernel keeps it, cut to
// 15 characters), summed.
double threadsCpuSeconds(const QByteArray &name)
{
    double seconds = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name)
            continue;
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (schedstat.open(QIODevice::ReadOnly))
            seconds += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
    }
    return seconds;
}

const QByteArray networkThread = QByteArrayLiteral("QNetworkAccessM");
const QByteArray cacheWriterThread = QByteArrayLiteral("DerivedCacheWri");

// The loopback App Store on a thread of its own, and the processor time that thread has used.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_context.moveToThread(&m_thread);
        QMetaObject::invokeMethod(
            &m_context,
            [this] {
                m_appStore = std::make_unique<LoopbackAppStore>();
                pthread_getcpuclockid(pthread_self(), &m_clock);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(&m_context, [this] { m_appStore.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Q_DISABLE_COPY_MOVE(ServerThread)

    LoopbackAppStore &appStore() { return *m_appStore; }
    QList<QByteArray> targets()
    {
        QList<QByteArray> targets;
        QMetaObject::invokeMethod(&m_context, [&] { targets = m_appStore->targets(); }, Qt::BlockingQueuedConnection);
        return targets;
    }
    double cpuSeconds() const { return ::cpuSeconds(m_clock); }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<LoopbackAppStore> m_appStore;
    clockid_t m_clock{};
};

// A workspace of one app with its keywords, and a store measuring against the loopback App Store.
struct Refresh : Benchmarks::BenchmarkWorkspace
{
    explicit Refresh(LoopbackAppStore &appStore, int round)
        : BenchmarkWorkspace(std::make_shared<Support::JumpingClock>(), appStore.url(), 1000000007)
    {
        for (int i = 0; i < keywordsPerRefresh; ++i) {
            auto *keyword = context().insert(std::make_unique<Model::Keyword>(
                QStringLiteral("practice %1 round %2").arg(i).arg(round), QStringLiteral("us"), clock->now()));
            keyword->setApp(app);
        }
        context().save();
    }
};

void measureKeywords(benchmark::State &state)
{
    ServerThread server;
    int round = 0;
    double process = 0;
    double served = 0;
    double network = 0;
    double cacheWriter = 0;
    int cacheWrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto refresh = std::make_unique<Refresh>(server.appStore(), ++round);
        // What setting the workspace up left for the event loop (the settings file's write of the
        // selected app) is no part of a measurement.
        QCoreApplication::sendPostedEvents();
        // The threads' own figures are read outside the process's, which their reading would add to.
        const double networkBefore = threadsCpuSeconds(networkThread);
        const double cacheWriterBefore = threadsCpuSeconds(cacheWriterThread);
        state.ResumeTiming();
        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double servedBefore = server.cpuSeconds();
        QCoro::waitFor(refresh->store->refreshApp());
        // The derived cache's write after the batch is part of what the batch costs.
        refresh->store->derivedCache().flush();
        refresh->store->derivedCache().waitForWrites();
        process += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore;
        served += server.cpuSeconds() - servedBefore;
        state.PauseTiming();
        network += threadsCpuSeconds(networkThread) - networkBefore;
        cacheWriter += threadsCpuSeconds(cacheWriterThread) - cacheWriterBefore;
        cacheWrites += refresh->store->derivedCache().writesPerformed();
        refresh.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    const double keywords = double(keywordsPerRefresh) * double(state.iterations());
    state.counters["keywords"] = keywordsPerRefresh;
    state.counters["appMs"] = 1000 * (process - served) / keywords;
    state.counters["serverMs"] = 1000 * served / keywords;
    state.counters["netThreadMs"] = 1000 * network / keywords;
    state.counters["cacheWriterMs"] = 1000 * cacheWriter / keywords;
    state.counters["cacheWrites"] = double(cacheWrites) / double(state.iterations());
}
BENCHMARK(measureKeywords)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Runs curl once over every URL listed in `config` and returns the processor time it used.
std::optional<double> curlSeconds(const QByteArray &curl, const QByteArray &config)
{
    const char *argv[] = {curl.constData(), "--silent", "--config", config.constData(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, curl.constData(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void curlFetchesTheSameRequests(benchmark::State &state)
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty()) {
        state.SkipWithError("curl is not installed");
        return;
    }
    ServerThread server;
    // One refresh's requests, recorded by the server, five times over: one curl run fetches them
    // all on kept-alive connections, so its start counts little.
    constexpr int refreshes = 5;
    QByteArray urls;
    for (int round = 1; round <= refreshes; ++round) {
        Refresh refresh(server.appStore(), round);
        QCoro::waitFor(refresh.store->refreshApp());
    }
    const QByteArray base = server.appStore().url().toString().toUtf8();
    const QList<QByteArray> targets = server.targets();
    for (const QByteArray &target : targets)
        urls += "url = \"" + base + target + "\"\noutput = \"/dev/null\"\n";
    // curl's own start is measured apart, on a run that fetches the last (small) request alone, and
    // left out of the figure per keyword.
    const QByteArray one = "url = \"" + base + targets.constLast() + "\"\noutput = \"/dev/null\"\n";
    QTemporaryDir dir;
    const auto written = [&](const QString &name, const QByteArray &text) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? file.fileName().toLocal8Bit()
                                                                                  : QByteArray();
    };
    const QByteArray all = written(QStringLiteral("all.txt"), urls);
    const QByteArray alone = written(QStringLiteral("one.txt"), one);
    if (all.isEmpty() || alone.isEmpty()) {
        state.SkipWithError("the URL lists could not be written");
        return;
    }
    double used = 0;
    double started = 0;
    for (auto _ : state) {
        const auto seconds = curlSeconds(curl.toLocal8Bit(), all);
        const auto start = curlSeconds(curl.toLocal8Bit(), alone);
        if (!seconds || !start) {
            state.SkipWithError("curl failed");
            return;
        }
        used += *seconds;
        started += *start;
        state.SetIterationTime(*seconds);
    }
    const double keywords = double(keywordsPerRefresh) * refreshes * double(state.iterations());
    state.counters["requests"] = double(targets.size()) / (double(keywordsPerRefresh) * refreshes);
    state.counters["curlMs"] = 1000 * (used - started) / keywords;
    state.counters["curlStartMs"] = 1000 * started / double(state.iterations());
}
BENCHMARK(curlFetchesTheSameRequests)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv)
{
    // The allocator set up as the program sets it.
    Support::keepLargeBuffersInHeap();
    QCoreApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmoraBenchmarks"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
