// An idle window: the real program over a workspace of 4 apps with 200 measured keywords each, with the
// App Store and every other service at a closed port of 127.0.0.1, so every load fails at once. Once it
// has settled the program is left alone, and its wake-ups and CPU time are counted over the measured
// span. A wake-up is a voluntary context switch of one of its threads (it slept and was woken); the
// involuntary ones (a running thread preempted) are counted apart, since they follow the load of the
// machine rather than the program, and the total of both is the figure measured before they were split.
//
// The program is the velmora beside this benchmark, or the one VELMORA_PROGRAM names (to measure another
// build the same way). It runs on the offscreen platform: it paints as on a screen, without one.

#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Support/testing/BenchmarkMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

using namespace Velmora;

namespace {

constexpr const char *closedPort = "http://127.0.0.1:9";

bool writeWorkspace(const QDir &home)
{
    QString error;
    auto container = Model::ModelContainer::open(home.filePath(QStringLiteral("data/Velmora/Velmora/workspace.sqlite")), &error);
    if (!container)
        return false;
    Model::ModelContext &context = *container->mainContext();
    const QDateTime measured = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (int a = 0; a < 4; ++a) {
        Model::TrackedApp::Data data;
        data.trackId = 2000001 + a;
        data.name = QStringLiteral("Idle App %1").arg(a + 1);
        data.sellerName = QStringLiteral("Idle Labs");
        data.genre = QStringLiteral("Productivity");
        data.iconURL = QString::fromLatin1(closedPort) + QStringLiteral("/app/%1.png").arg(a);
        data.dateAdded = measured.addDays(-30);
        data.sortIndex = a;
        auto *app = context.insert(std::make_unique<Model::TrackedApp>(data));
        for (int k = 0; k < 200; ++k) {
            auto *keyword = context.insert(std::make_unique<Model::Keyword>(
                QStringLiteral("idle %1 term %2").arg(a + 1).arg(k + 1), QStringLiteral("us"), data.dateAdded));
            keyword->setApp(app);
            keyword->setCurrentPosition(1 + k % 60);
            keyword->setCurrentPopularity(20 + k % 70);
            keyword->setCurrentDemand(10 + k % 80);
            keyword->setCurrentDifficulty(30 + k % 60);
            keyword->setCurrentConfidence(k % 3);
            keyword->setRankedAppsTotal(200);
            QStringList icons;
            for (int i = 0; i < 5; ++i)
                icons.append(QString::fromLatin1(closedPort) + QStringLiteral("/icon/%1.png").arg((k + i) % 40));
            keyword->setRankedAppIcons(icons);
            keyword->setLastUpdated(measured);
        }
    }
    if (!context.save())
        return false;
    auto settings = Model::UserDefaults::fromFile(home.filePath(QStringLiteral("config/Velmora/Velmora.conf")));
    settings->setValue(QStringLiteral("onboarding.completed"), true);
    settings->setValue(QStringLiteral("tutorial.seen"), true);
    settings->setValue(QStringLiteral("settings.weeklyRefreshEnabled"), false);
    settings->setValue(QStringLiteral("session.selectedAppTrackId"), qint64(2000001));
    settings->sync();
    return true;
}

// Context switches of one thread: voluntary (it slept and was woken) and involuntary (preempted).
struct Switches
{
    qint64 voluntary = 0;
    qint64 involuntary = 0;
};

// Context switches so far of each thread of the process, by thread id.
QHash<QString, Switches> switchesOf(qint64 pid)
{
    QHash<QString, Switches> switches;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        Switches counts;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const qint64 value = line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            if (line.startsWith("voluntary_ctxt_switches"))
                counts.voluntary = value;
            else if (line.startsWith("nonvoluntary_ctxt_switches"))
                counts.involuntary = value;
        }
        switches.insert(task, counts);
    }
    return switches;
}

// The context switches between two counts, over the threads alive at the second (a thread that
// ended between them is left out; one that began counts from its start).
Switches switchesBetween(const QHash<QString, Switches> &before, const QHash<QString, Switches> &after)
{
    Switches total;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const Switches start = before.value(it.key());
        total.voluntary += it.value().voluntary - start.voluntary;
        total.involuntary += it.value().involuntary - start.involuntary;
    }
    return total;
}

// User and system CPU of the process so far, in seconds.
double cpuOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis, the state first: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// state.range(0): seconds to settle; state.range(1): seconds measured. Every request is refused, each
// after waiting its turn at its service's pacer: the top charts of every category, the market
// estimates of the rows shown (a row whose read failed shows a dash and does not ask again for a
// while), and the warm-up, whose searches go one every 3⅓ seconds for every keyword of the workspace
// until they are through. The 20-second settle measures the window while the first of those fail,
// the 120-second one what still goes on after two minutes.
void idleWindow(benchmark::State &state)
{
    const QString program = qEnvironmentVariableIsSet("VELMORA_PROGRAM")
        ? qEnvironmentVariable("VELMORA_PROGRAM")
        : QCoreApplication::applicationDirPath() + QStringLiteral("/velmora");
    if (!QFile::exists(program)) {
        state.SkipWithError("no velmora program beside the benchmark (or at VELMORA_PROGRAM)");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir dir;
        const QDir home(dir.path());
        for (const char *folder : {"config/Velmora", "data/Velmora/Velmora", "cache", "runtime"})
            home.mkpath(QString::fromLatin1(folder));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (!writeWorkspace(home)) {
            state.SkipWithError("the workspace could not be written");
            return;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const char *service : {"VELMORA_ITUNES_URL", "VELMORA_HINTS_URL", "VELMORA_APPS_URL", "VELMORA_UPDATE_URL",
                                    "VELMORA_UPDATE_FEED_URL", "VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL",
                                    "VELMORA_ASA_URL"})
            environment.insert(QString::fromLatin1(service), QString::fromLatin1(closedPort));
        environment.insert(QStringLiteral("VELMORA_CACHE_URL"), QString()); // the cache service off
        QProcess velmora;
        velmora.setProcessEnvironment(environment);
        velmora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velmora.setStandardOutputFile(QProcess::nullDevice());
        velmora.start(program, {});
        if (!velmora.waitForStarted()) {
            state.SkipWithError("velmora did not start");
            return;
        }
        const qint64 pid = velmora.processId();
        QThread::sleep(static_cast<unsigned long>(state.range(0)));
        const QHash<QString, Switches> switchesBefore = switchesOf(pid);
        const double cpuBefore = cpuOf(pid);
        QThread::sleep(static_cast<unsigned long>(state.range(1)));
        const Switches switches = switchesBetween(switchesBefore, switchesOf(pid));
        const double cpu = cpuOf(pid) - cpuBefore;
        const bool running = velmora.state() == QProcess::Running;
        velmora.terminate();
        if (!velmora.waitForFinished(10000)) {
            velmora.kill();
            velmora.waitForFinished();
        }
        if (!running) {
            state.SkipWithError("velmora ended while it was measured");
            return;
        }
        const double seconds = double(state.range(1));
        state.counters["wakeupsPerSecond"] = double(switches.voluntary) / seconds;
        state.counters["preemptionsPerSecond"] = double(switches.involuntary) / seconds;
        state.counters["switchesPerSecond"] = double(switches.voluntary + switches.involuntary) / seconds;
        state.counters["cpuSecondsPerMinute"] = cpu * 60 / seconds;
    }
}
BENCHMARK(idleWindow)->Args({20, 60})->Args({120, 60})->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return Velmora::Support::runBenchmarks<QCoreApplication>(argc, argv);
}
