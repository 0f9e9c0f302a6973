// Kills the application with SIGKILL at seeded random moments (during batch refreshes, saves, the
// derived cache's write, adding and deleting keywords, a settings change, the real program's own
// start-up refresh) and checks after each kill that the workspace lost nothing committed and
// gained nothing half-done, that the cache and settings files still read, and that the program
// starts again on what was left.
//
// VELMORA_CRASH_KILLS sets the number of kills (25 by default; 500 for a long local run: run the
// test program directly, ctest stops it after five minutes); VELMORA_CRASH_SEED repeats a run;
// VELMORA_CRASH_KEEP keeps the temporary HOME (workspace, logs) for a look afterwards.

#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Services/DerivedCacheCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

using namespace Velmora;
using Clock = std::chrono::steady_clock;

namespace {

using Ids = QSet<qint64>;

int environmentNumber(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok ? value : fallback;
}

// A started program with its output in a log file and a pipe to read lines from: the report
// descriptor (VELMORA_REPORT_FD=3) or, for a plain program, its stdout.
class Process
{
public:
    enum class Pipe { report, stdOut };

    Process(const QString &program, const QStringList &arguments, const QStringList &environment,
            const QString &logPath, Pipe pipe = Pipe::report)
    {
        const bool reportPipe = pipe == Pipe::report;
        int fds[2] = {-1, -1};
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        m_readFd = fds[0];
        const int logFd = ::open(QFile::encodeName(logPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, logFd, 2);
        posix_spawn_file_actions_adddup2(&actions, reportPipe ? logFd : fds[1], 1);
        if (reportPipe)
            posix_spawn_file_actions_adddup2(&actions, fds[1], 3);

        QList<QByteArray> storage;
        for (const QString &name : arguments)
            storage.append(name.toLocal8Bit());
        std::vector<char *> argv;
        const QByteArray path = QFile::encodeName(program);
        argv.push_back(const_cast<char *>(path.constData()));
        for (QByteArray &argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        QList<QByteArray> envStorage;
        for (char **entry = environ; *entry; ++entry) {
            const QByteArray item(*entry);
            const QByteArray name = item.left(item.indexOf('=') + 1);
            if (!std::any_of(environment.cbegin(), environment.cend(),
                             [&](const QString &set) { return set.toLocal8Bit().startsWith(name); }))
                envStorage.append(item);
        }
        for (const QString &set : environment)
            envStorage.append(set.toLocal8Bit());
        if (reportPipe)
            envStorage.append("VELMORA_REPORT_FD=3");
        std::vector<char *> envp;
        for (QByteArray &item : envStorage)
            envp.push_back(item.data());
        envp.push_back(nullptr);

        if (posix_spawn(&m_pid, path.constData(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        ::close(logFd);
    }

    ~Process()
    {
        kill(SIGKILL);
        if (m_readFd >= 0)
            ::close(m_readFd);
    }

    bool started() const { return m_pid > 0; }

    // The next complete line within `timeout`; none on time-out or when the program closed the pipe.
    std::optional<QByteArray> nextLine(std::chrono::milliseconds timeout)
    {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            const qsizetype end = m_buffer.indexOf('\n');
            if (end >= 0) {
                QByteArray line = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return line;
            }
            if (m_closed)
                return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd waitFor{m_readFd, POLLIN, 0};
            if (::poll(&waitFor, 1, int(left.count())) <= 0)
                continue;
            char chunk[65536];
            const ssize_t n = ::read(m_readFd, chunk, sizeof chunk);
            if (n > 0)
                m_buffer.append(chunk, n);
            else if (n == 0 || errno != EINTR)
                m_closed = true;
        }
    }

    // Whether the program ended by itself (crashed or stopped on a sanitizer report).
    bool endedByItself()
    {
        if (m_pid <= 0)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return true;
        }
        return false;
    }

    void kill(int signal)
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, signal);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // After the program is gone: what it had written but not yet read.
    QList<QByteArray> remainingLines()
    {
        QList<QByteArray> lines;
        while (auto line = nextLine(std::chrono::milliseconds(2000)))
            lines.append(*line);
        return lines; // a last line without its newline was cut by the kill and is left out
    }

private:
    pid_t m_pid = -1;
    int m_readFd = -1;
    QByteArray m_buffer;
    bool m_closed = false;
};

// What the killed program reported as committed, and the save it was in when it died.
struct Ledger
{
    struct Save
    {
        Ids inserted;
        Ids removed;
    };
    Ids committed;
    std::optional<Save> pending;

    void feed(const QByteArray &line)
    {
        if (line.startsWith("begin")) {
            Save save;
            for (const QByteArray &token : line.split(' ')) {
                if (token.startsWith('+'))
                    save.inserted.insert(token.mid(1).toLongLong());
                else if (token.startsWith('-'))
                    save.removed.insert(token.mid(1).toLongLong());
            }
            pending = save;
        } else if (line == "commit" && pending) {
            committed = applied(*pending);
            pending.reset();
        } else if (line == "failed") {
            pending.reset();
        }
    }

    Ids applied(const Save &save) const { return (committed - save.removed) | save.inserted; }
};

struct Findings
{
    QStringList integrity; // integrity_check / foreign_key_check / orphan messages
    int lost = 0;          // committed rows missing
    int phantom = 0;       // rows present that were never committed (a half-applied save)
};

class Database
{
public:
    explicit Database(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~Database() { sqlite3_close(m_db); }
    bool isOpen() const { return m_db != nullptr; }

    QStringList texts(const char *sql) const
    {
        QStringList rows;
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return {QStringLiteral("cannot run %1: %2").arg(QLatin1String(sql), QString::fromUtf8(sqlite3_errmsg(m_db)))};
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(statement); ++i)
                columns.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
            rows.append(columns.join(u' '));
        }
        sqlite3_finalize(statement);
        return rows;
    }

    Ids ids() const
    {
        Ids found;
        for (const QString &row : texts("SELECT id FROM tracked_app UNION ALL SELECT id FROM keyword "
                                        "UNION ALL SELECT id FROM rank_snapshot UNION ALL SELECT id FROM app_rating_snapshot"))
            found.insert(row.toLongLong());
        return found;
    }

private:
    sqlite3 *m_db = nullptr;
};

// A temporary HOME with the fixture workspace: four apps, 320 keywords with six history points each
// (four keywords of each app measured two days ago, so the start-up refresh takes them up), and
// settings.
class CrashHome
{
public:
    CrashHome()
    {
        for (const char *folder : {"config/Velmora", "data/Velmora/Velmora", "cache", "runtime"})
            QDir(m_dir.path()).mkpath(QLatin1String(folder));
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (qEnvironmentVariableIsSet("VELMORA_CRASH_KEEP")) {
            m_dir.setAutoRemove(false);
            std::printf("crash-kill: the folder is kept: %s\n", qPrintable(m_dir.path()));
        }
    }

    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    QString databasePath() const { return path(QStringLiteral("data/Velmora/Velmora/workspace.sqlite")); }
    QString cachePath() const { return path(QStringLiteral("data/Velmora/Velmora/derived-cache.json")); }
    QString settingsPath() const { return path(QStringLiteral("config/Velmora/Velmora.conf")); }
    QString logPath() const { return path(QStringLiteral("program.log")); }

    QStringList environment(const QString &storeUrl) const
    {
        return {QStringLiteral("HOME=") + m_dir.path(),
                QStringLiteral("XDG_CONFIG_HOME=") + path(QStringLiteral("config")),
                QStringLiteral("XDG_DATA_HOME=") + path(QStringLiteral("data")),
                QStringLiteral("XDG_CACHE_HOME=") + path(QStringLiteral("cache")),
                QStringLiteral("XDG_RUNTIME_DIR=") + path(QStringLiteral("runtime")),
                QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                QStringLiteral("VELMORA_ITUNES_URL=") + storeUrl,
                QStringLiteral("VELMORA_HINTS_URL=") + storeUrl,
                QStringLiteral("VELMORA_APPS_URL=") + storeUrl,
                QStringLiteral("VELMORA_CACHE_URL=")};
    }

    bool writeFixture(QString *error) const
    {
        auto container = Model::ModelContainer::open(databasePath(), error);
        if (!container)
            return false;
        Model::ModelContext &context = *container->mainContext();
        const QDateTime measured = QDateTime::currentDateTimeUtc().addDays(-2);
        for (int a = 0; a < 4; ++a) {
            Model::TrackedApp::Data data;
            data.trackId = 1000001 + a;
            data.name = QStringLiteral("Fixture App %1").arg(a + 1);
            data.sellerName = QStringLiteral("Fixture Labs");
            data.genre = QStringLiteral("Productivity");
            data.dateAdded = measured.addDays(-30);
            data.sortIndex = a;
            auto *app = context.insert(std::make_unique<Model::TrackedApp>(data));
            for (int k = 0; k < 80; ++k) {
                auto *keyword = context.insert(std::make_unique<Model::Keyword>(
                    QStringLiteral("fixture %1 term %2").arg(a + 1).arg(k + 1), QStringLiteral("us"), data.dateAdded));
                keyword->setApp(app);
                keyword->setLastUpdated(k < 4 ? measured : QDateTime::currentDateTimeUtc());
                for (int day = 0; day < 6; ++day) {
                    Model::RankSnapshot::Data point;
                    point.date = measured.addDays(-day);
                    point.position = 1 + (k + day) % 60;
                    point.popularity = 20 + k % 50;
                    keyword->addSnapshot(point);
                }
            }
        }
        if (!context.save()) {
            *error = context.lastError();
            return false;
        }
        auto settings = Model::UserDefaults::fromFile(settingsPath());
        settings->setValue(QStringLiteral("onboarding.completed"), true);
        settings->setValue(QStringLiteral("tutorial.seen"), true);
        // No weekly rebuild: re-measuring every keyword at start would keep the derived cache's
        // trailing save postponed for as long as it runs; the kills aim at the user's own work.
        settings->setValue(QStringLiteral("settings.weeklyRefreshEnabled"), false);
        settings->setValue(QStringLiteral("session.selectedAppTrackId"), qint64(1000001));
        settings->sync();
        return true;
    }

    // Everything the next start depends on, checked against what the program reported. The cache
    // file is left out after a start that found it torn: it stays until the next write replaces it.
    enum class Cache { mustParse, mayBeTorn };
    Findings check(Ledger &ledger, Cache cacheCheck = Cache::mustParse) const
    {
        Findings findings;
        {
            Database db(databasePath());
            if (!db.isOpen()) {
                findings.integrity.append(QStringLiteral("the workspace does not open"));
                return findings;
            }
            const QStringList integrity = db.texts("PRAGMA integrity_check");
            if (integrity != QStringList{QStringLiteral("ok")})
                findings.integrity.append(QStringLiteral("integrity_check: ") + integrity.join(QStringLiteral("; ")));
            const QStringList foreign = db.texts("PRAGMA foreign_key_check");
            if (!foreign.isEmpty())
                findings.integrity.append(QStringLiteral("foreign_key_check: ") + foreign.join(QStringLiteral("; ")));
            const QStringList orphans = db.texts("SELECT s.id FROM rank_snapshot s LEFT JOIN keyword k "
                                                 "ON s.keyword_id = k.id WHERE k.id IS NULL");
            if (!orphans.isEmpty())
                findings.integrity.append(QStringLiteral("history points without a keyword: ") + orphans.join(u' '));

            // The save the program died in is either wholly there or wholly absent.
            const Ids present = db.ids();
            if (present == ledger.committed) {
                ledger.pending.reset();
            } else if (ledger.pending && present == ledger.applied(*ledger.pending)) {
                ledger.committed = present;
                ledger.pending.reset();
            } else {
                const Ids mayGo = ledger.pending ? ledger.pending->removed : Ids();
                const Ids mayCome = ledger.pending ? ledger.pending->inserted : Ids();
                findings.lost = int((ledger.committed - present - mayGo).size());
                findings.phantom = int((present - ledger.committed - mayCome).size());
                if (findings.lost == 0 && findings.phantom == 0)
                    findings.integrity.append(QStringLiteral("the last save is only partly there"));
                ledger.committed = present;
                ledger.pending.reset();
            }
        }
        QFile cache(cachePath());
        if (cacheCheck == Cache::mustParse && cache.exists()) {
            if (!cache.open(QIODevice::ReadOnly)
                || Services::DerivedCacheCodec::decode(cache.readAll()).status != Services::DerivedCacheCodec::Status::ok)
                findings.integrity.append(QStringLiteral("the derived cache does not parse"));
        }
        auto settings = Model::UserDefaults::fromFile(settingsPath());
        if (settings->boolValue(QStringLiteral("onboarding.completed")) != true)
            findings.integrity.append(QStringLiteral("the settings file lost its values"));
        return findings;
    }

private:
    QTemporaryDir m_dir;
};

// The invented App Store, on a free port of 127.0.0.1.
class FakeStore
{
public:
    explicit FakeStore(const CrashHome &home)
        : m_process(QStringLiteral(VELMORA_FAKE_STORE_BIN), {QStringLiteral("--moving-ranks"), QStringLiteral("--quiet")},
                    {}, home.path(QStringLiteral("fake-store.log")), Process::Pipe::stdOut)
    {
    }
    QString url()
    {
        if (m_url.isEmpty()) {
            if (auto line = m_process.nextLine(std::chrono::seconds(30)))
                m_url = QString::fromUtf8(*line).trimmed();
        }
        return m_url;
    }

private:
    Process m_process;
    QString m_url;
};

enum class Target { add, remove, refresh, save, cacheWrite, setting, startupRefresh };

const char *targetName(Target target)
{
    switch (target) {
    case Target::add: return "adding keywords";
    case Target::remove: return "deleting keywords";
    case Target::refresh: return "a batch refresh";
    case Target::save: return "a save";
    case Target::cacheWrite: return "the derived cache's write";
    case Target::setting: return "a settings change";
    case Target::startupRefresh: return "the program's start-up refresh";
    }
    return "";
}

bool marks(Target target, const QByteArray &line)
{
    switch (target) {
    case Target::add: return line == "op add";
    case Target::remove: return line == "op delete";
    case Target::refresh: return line == "op refresh";
    case Target::save: return line.startsWith("begin");
    case Target::cacheWrite: return line.startsWith("cache ");
    case Target::setting: return line == "op setting";
    case Target::startupRefresh: return false;
    }
    return false;
}

QString logTail(const CrashHome &home)
{
    QFile log(home.logPath());
    log.open(QIODevice::ReadOnly);
    const QByteArray all = log.readAll();
    return QString::fromUtf8(all.right(3000));
}

TEST(CrashKillTest, killsAtRandomMomentsLoseNothingCommitted)
{
    const int kills = environmentNumber("VELMORA_CRASH_KILLS", 25);
    const quint32 seed = quint32(environmentNumber("VELMORA_CRASH_SEED", int(std::random_device()() & 0x7fffffff)));
    std::printf("crash-kill: seed %u (VELMORA_CRASH_SEED=%u repeats this run), %d kills\n", seed, seed, kills);
    std::fflush(stdout);
    std::mt19937 random(seed);

    CrashHome home;
    QString error;
    ASSERT_TRUE(home.writeFixture(&error)) << qPrintable(error);
    Ledger ledger;
    ledger.committed = Database(home.databasePath()).ids();
    ASSERT_GT(ledger.committed.size(), 2000);

    FakeStore store(home);
    const QString storeUrl = store.url();
    ASSERT_TRUE(storeUrl.startsWith(QLatin1String("http://127.0.0.1:"))) << qPrintable(storeUrl);
    const QStringList environment = home.environment(storeUrl);

    int integrityFailures = 0;
    int rowsLost = 0;
    int rowsPhantom = 0;
    int commits = 0;
    int aimedHits = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        const Target target = Target(random() % 7);
        const bool realProgram = target == Target::startupRefresh;
        Process program(realProgram ? QStringLiteral(VELMORA_BIN) : QStringLiteral(VELMORA_CRASH_CHILD_BIN),
                        realProgram ? QStringList() : QStringList{QString::number(random())}, environment,
                        home.logPath());
        ASSERT_TRUE(program.started());

        // Starting again on what the last kill left is part of every round.
        bool opened = false;
        while (auto line = program.nextLine(std::chrono::seconds(60))) {
            ledger.feed(*line);
            commits += *line == "commit";
            if (*line == "opened") {
                opened = true;
                break;
            }
        }
        ASSERT_TRUE(opened) << "kill " << kill << ": the program did not start again on its data\n"
                            << qPrintable(logTail(home));

        // Aim: wait for the step's mark, then a short random delay; the real program is killed at a
        // random moment of its start-up refresh.
        const auto aimed = Clock::now();
        const auto limit = realProgram ? std::chrono::milliseconds(200 + random() % 5000) : std::chrono::milliseconds(8000);
        const auto delay = std::chrono::microseconds(target == Target::save ? random() % 3000 : random() % 40000);
        bool hit = realProgram;
        while (Clock::now() - aimed < limit) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - (Clock::now() - aimed));
            auto line = program.nextLine(std::max(left, std::chrono::milliseconds(1)));
            if (!line)
                break;
            ledger.feed(*line);
            commits += *line == "commit";
            if (marks(target, *line)) {
                hit = true;
                break;
            }
        }
        if (hit && !realProgram) {
            ++aimedHits;
            std::this_thread::sleep_for(delay);
        }
        ASSERT_FALSE(program.endedByItself()) << "kill " << kill << ": the program stopped by itself\n"
                                              << qPrintable(logTail(home));
        program.kill(SIGKILL);
        for (const QByteArray &line : program.remainingLines()) {
            ledger.feed(line);
            commits += line == "commit";
        }

        const Findings findings = home.check(ledger);
        integrityFailures += int(findings.integrity.size());
        rowsLost += findings.lost;
        rowsPhantom += findings.phantom;
        EXPECT_TRUE(findings.integrity.isEmpty())
            << "kill " << kill << " during " << targetName(target) << ": " << qPrintable(findings.integrity.join(u'\n'));
        EXPECT_EQ(findings.lost, 0) << "kill " << kill << " during " << targetName(target) << ": committed rows lost";
        EXPECT_EQ(findings.phantom, 0) << "kill " << kill << " during " << targetName(target)
                                       << ": rows of a save that never committed";
    }
    std::printf("crash-kill: %d kills (%d at their aimed step), %d commits seen, %d integrity failures, %d rows lost, "
                "%d rows half-saved\n",
                kills, aimedHits, commits, integrityFailures, rowsLost, rowsPhantom);

    // A torn cache file (as a disk without atomic renames could leave it): the program starts with an
    // empty cache, says so, and keeps the bad file aside. The driver runs until it has written one.
    QFile cache(home.cachePath());
    {
        // Twenty ops, then one small refresh at a time: a driver that never pauses can keep pushing
        // the trailing save back, and under load the invented App Store answers late.
        Process program(QStringLiteral(VELMORA_CRASH_CHILD_BIN), {QString::number(random()), QStringLiteral("20")},
                        environment, home.logPath());
        const auto started = Clock::now();
        while (!cache.exists() && Clock::now() - started < std::chrono::seconds(300)) {
            if (auto line = program.nextLine(std::chrono::milliseconds(200)))
                ledger.feed(*line);
        }
        program.kill(SIGKILL);
        for (const QByteArray &line : program.remainingLines())
            ledger.feed(line);
    }
    ASSERT_TRUE(cache.exists()) << "the driver wrote no derived cache in 300 s";
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    const QByteArray torn = cache.readAll().left(cache.size() / 2);
    cache.resize(0);
    cache.write(torn);
    cache.close();
    QFile::remove(home.logPath());
    {
        Process program(QStringLiteral(VELMORA_BIN), {}, environment, home.logPath());
        bool opened = false;
        while (auto line = program.nextLine(std::chrono::seconds(60))) {
            ledger.feed(*line);
            if (*line == "opened") {
                opened = true;
                break;
            }
        }
        ASSERT_TRUE(opened) << qPrintable(logTail(home));
        program.kill(SIGKILL);
        for (const QByteArray &line : program.remainingLines())
            ledger.feed(line);
    }
    EXPECT_TRUE(logTail(home).contains(QLatin1String("starting empty"))) << qPrintable(logTail(home));
    QFile kept(home.cachePath() + QStringLiteral(".bak"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), torn);
    const Findings last = home.check(ledger, CrashHome::Cache::mayBeTorn);
    EXPECT_TRUE(last.integrity.isEmpty()) << qPrintable(last.integrity.join(u'\n'));
}

} // namespace
