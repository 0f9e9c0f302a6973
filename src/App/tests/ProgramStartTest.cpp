/*
 * Checks the command line at two levels: the parser is called directly on a table of argument
 * lists, and the built program is run as a child process whose streams and exit code are read
 * back. The child gets a temporary home and an environment without a display, so it can be checked
 * what it leaves behind and what it needs. One QProcess object serves the runs of a test in turn,
 * so a run has to end before the next one starts.
 */
#include "App/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

using Velmora::App::readCommandLine;

namespace {

// Puts the program's name in front, as argv has it; otherwise the first word under test would
// stand in the name's place.
QStringList arguments(std::initializer_list<const char *> words)
{
    QStringList list{QStringLiteral("velmora")};
    for (const char *word : words)
        list.append(QString::fromUtf8(word));
    return list;
}

TEST(CommandLineTest, helpVersionAndMistakesEndAtOnceAndEverythingElseRuns)
{
    // A row gives the words typed and the result expected. An empty inOutput or inErrors demands
    // that the stream be empty, not merely that nothing is known of it. A mistake outweighs a
    // request for help: "--help --bogus" expects exit code 2 and no output.
    const struct {
        std::initializer_list<const char *> words;
        bool run;
        int exitCode;
        bool background;
        const char *inOutput;
        const char *inErrors;
    } cases[] = {
        {{}, true, 0, false, "", ""},
        {{"--background"}, true, 0, true, "", ""},
        {{"-platform", "offscreen", "--style", "Fusion", "-reverse"}, true, 0, false, "", ""},
        {{"--help"}, false, 0, false, "Usage: velmora [options]", ""},
        {{"-h", "--background"}, false, 0, false, "--background", ""},
        {{"--version"}, false, 0, false, "Velmora 9.8.7\n", ""},
        {{"-v"}, false, 0, false, "Velmora 9.8.7\n", ""},
        {{"--bogus"}, false, 2, false, "", "velmora: Unknown option 'bogus'.\nUsage: velmora [options]"},
        {{"--help", "--bogus"}, false, 2, false, "", "Unknown option 'bogus'"},
        {{"stray"}, false, 2, false, "", "velmora: Unexpected argument 'stray'.\nUsage:"},
        {{"-platform"}, false, 2, false, "", "Missing value after '-platform'"},
    };
    for (const auto &row : cases) {
        const QStringList line = arguments(row.words);
        const auto read = readCommandLine(line, QStringLiteral("9.8.7"));
        const std::string name = line.join(u' ').toStdString();
        EXPECT_EQ(read.run, row.run) << name;
        EXPECT_EQ(read.exitCode, row.exitCode) << name;
        EXPECT_EQ(read.background, row.background) << name;
        EXPECT_TRUE(read.output.contains(QString::fromUtf8(row.inOutput))) << name << ": " << read.output.toStdString();
        EXPECT_TRUE(read.errors.contains(QString::fromUtf8(row.inErrors))) << name << ": " << read.errors.toStdString();
        // An empty fragment begins with its terminating zero, so `!*text` is true for it.
        // contains("") holds for whatever the parser wrote, so for such rows it is these two lines
        // that catch unexpected text.
        EXPECT_EQ(read.output.isEmpty(), !*row.inOutput) << name;
        EXPECT_EQ(read.errors.isEmpty(), !*row.inErrors) << name;
    }
    // The help names every option of the program and none of the toolkit's.
    const QString help = readCommandLine(arguments({"--help"}), QStringLiteral("1")).output;
    for (const char *option : {"-h, --help", "-v, --version", "--background"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_FALSE(help.contains(QLatin1String("platform")));
    EXPECT_FALSE(help.contains(QLatin1String("<executable_name>")));
}

// The real program, started where there is no display at all and no network.
class ProgramStartTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps GoogleTest from running the test body, so the program is not
    // started with paths below a folder that was never made.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *folder : {"config", "data", "cache", "runtime"})
            QDir(home.path()).mkpath(QLatin1String(folder));
        // The XDG base directory specification wants the runtime folder open to its owner alone
        // (0700), while mkpath leaves the mode to the umask.
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With an inherited display the program could open windows in the developer's session, and
        // an inherited QT_QPA_PLATFORM=offscreen would hide that a run needs a display.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        // Nothing is asked of any service; were it asked, it would reach nobody.
        environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:9"));
        // Takes effect at the next start(), so a test may still fetch this environment, add to it
        // and set it again before its first run.
        program.setProcessEnvironment(environment);
    }

    QString path(const char *relative) const { return QDir(home.path()).filePath(QLatin1String(relative)); }

    struct Ended
    {
        int exitCode = -1;
        QString output;
        QString errors;
    };
    // Waits for the end before reading; QProcess buffers both streams meanwhile, so the result
    // holds the whole text. The checks are EXPECT because ASSERT returns without a value, which a
    // function with a result cannot do.
    Ended run(const QStringList &arguments)
    {
        program.start(QStringLiteral(VELMORA_BIN), arguments);
        EXPECT_TRUE(program.waitForFinished(60000)) << "still running";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), QString::fromLocal8Bit(program.readAllStandardOutput()),
                QString::fromLocal8Bit(program.readAllStandardError())};
    }

    QTemporaryDir home;
    // Declared after home and so destroyed before it: the QProcess destructor kills a child still
    // running before the folder it works in is removed.
    QProcess program;
};

TEST_F(ProgramStartTest, helpAndVersionNeedNoDisplayAndAMistakeSaysSo)
{
    const Ended help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.errors.toStdString();
    EXPECT_TRUE(help.output.startsWith(QStringLiteral("Usage: velmora [options]"))) << help.output.toStdString();
    EXPECT_TRUE(help.output.contains(QStringLiteral("--background")));

    const Ended version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.errors.toStdString();
    EXPECT_TRUE(version.output.startsWith(QStringLiteral("Velmora "))) << version.output.toStdString();

    const Ended wrong = run({QStringLiteral("--bogus")});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_TRUE(wrong.output.isEmpty());
    EXPECT_TRUE(wrong.errors.startsWith(QStringLiteral("velmora: Unknown option 'bogus'."))) << wrong.errors.toStdString();

    // Nothing was created for a question answered on the terminal.
    EXPECT_TRUE(QDir(path("data")).isEmpty());
    EXPECT_TRUE(QDir(path("runtime")).isEmpty());
}

// A workspace that cannot be opened stops the program with a message box; a logout or Ctrl-C
// while it is up ends the program as its button does.
TEST_F(ProgramStartTest, aQuitSignalClosesTheStartUpErrorBox)
{
    // Qt's application data folder is the organization's name and then the application's, here
    // below XDG_DATA_HOME.
    QDir().mkpath(path("data/Velmora/Velmora"));
    QFile workspace(path("data/Velmora/Velmora/workspace.sqlite"));
    ASSERT_TRUE(workspace.open(QIODevice::WriteOnly));
    // An SQLite database begins with a fixed header, so this content is refused. An empty file
    // would not do: SQLite takes it for a new database.
    workspace.write(QByteArray(8192, 'x'));
    workspace.close();
    QProcessEnvironment environment = program.processEnvironment();
    // SetUp took the display away; the offscreen platform lets the message box open without one.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);

    for (const int signalNumber : {SIGTERM, SIGINT}) {
        program.start(QStringLiteral(VELMORA_BIN), QStringList());
        ASSERT_TRUE(program.waitForStarted(10000));
        // waitForReadyRead reports on the current read channel, which is standard output unless
        // changed, and the message comes on standard error.
        program.setReadChannel(QProcess::StandardError);
        QByteArray errors;
        // Stops at the first newline, since the program keeps running behind its box and its
        // streams stay open. An early end or a silent minute makes waitForReadyRead return false,
        // which ends the loop too.
        while (!errors.contains('\n') && program.waitForReadyRead(60000))
            errors += program.readAllStandardError();
        EXPECT_TRUE(errors.startsWith("Velmora could not open its workspace. ")) << errors.toStdString();
        // The message is on the terminal just before the box opens; the signal is held until the
        // box listens for it.
        ::kill(pid_t(program.processId()), signalNumber);
        const bool ended = program.waitForFinished(20000);
        EXPECT_TRUE(ended) << "signal " << signalNumber << " was ignored";
        if (!ended) {
            // QProcess refuses to start while its child runs, so a child that ignored SIGTERM has
            // to go before the round for SIGINT.
            program.kill();
            program.waitForFinished();
        }
        // A child ended by the signal's default action would report CrashExit; NormalExit shows
        // that the program caught the signal and left by itself.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    }
}

} // namespace
