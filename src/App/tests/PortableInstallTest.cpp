/*
 * Checks how a portable copy offers to install itself into a home folder, replaces an older copy
 * and hands over to the installed program. The tests lay out small fake copies whose files name
 * their build, so reading a file back tells which copy it came from. SelfInstaller decides between
 * asking, handing over and doing nothing, while PortableInstall does the copying and reads the
 * build information. The failure tests then check that what was there before is left as it was.
 * The last test covers the parsing of build information alone.
 */
#include "App/PortableInstall.h"
#include "App/SelfInstaller.h"
#include "PortableCopyFixture.h"

#include <QPushButton>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Velmora;
using App::InstallLayout;
using App::SelfInstaller;
using namespace App::Testing;
namespace PortableInstall = App::PortableInstall;

namespace {

// A portable copy of build 200 on a "stick", and a home folder whose path holds a quote, a space
// and a command substitution, as a user's could.
class PortableInstallTest : public ::testing::Test
{
public:
    // The portable copy is written to disk, but for the installed one just the paths are worked
    // out. Its files stay absent until a test puts them there.
    PortableInstallTest()
    {
        home = dir.filePath(QStringLiteral("home of O'Brien $(touch pwned)"));
        QDir().mkpath(home);
        portable = makeCopy(dir.filePath(QStringLiteral("stick/Velmora/bin/velmora")), 200, true, "program build 200");
        installed = InstallLayout::forProgram(PortableInstall::installedProgram(home));
    }

    // Lays down an installed copy whose parts can be told from those of build 200. Other build
    // information can be passed in to make the same files look like the same build, a newer one,
    // or something that is not Velmora.
    void installOlderCopy(const QByteArray &info = buildInfo(100))
    {
        ASSERT_TRUE(writeFile(installed.program, "program build 100"));
        writeFile(installed.helper, "helper build 100");
        writeFile(installed.icon, "<svg old/>");
        writeFile(installed.launcher, "[Desktop Entry]\nExec=old\n");
        writeFile(installed.buildInfo, info);
    }

    // The window becomes the parent of the message boxes, which is how a test can find a failure
    // report later.
    SelfInstaller::Outcome run(SelfInstaller &installer, QWidget &window)
    {
        return installer.selfInstallIfNeeded(&window);
    }

    // Hidden files left anywhere under the home folder.
    QStringList leftovers() const
    {
        QStringList found;
        // Hidden entries have to be asked for, since the temporary names start with a dot. Folders
        // are included because such a name can belong to a folder too.
        QDirIterator it(home, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(QStringLiteral(".installing")))
                found.append(path);
        }
        return found;
    }

    QTemporaryDir dir;
    QString home;
    InstallLayout portable;
    InstallLayout installed;
};

TEST_F(PortableInstallTest, whatIsInstalledDecidesBetweenAskingAndHandingOver)
{
    // An empty title means that no question may be shown.
    struct Case
    {
        const char *name;
        std::function<void(PortableInstallTest &)> arrange;
        SelfInstaller::Outcome outcome;
        QString title;
    };
    // The portable copy is build 200, so 100 leads to an update question, while 200 and 201 are
    // handed over to. Build information of another program, or with build=2.0, does not count as
    // an installed Velmora: even build 999 then leads to the install question and not to an update
    // or a handover.
    const QList<Case> cases{
        {"nothing installed", [](PortableInstallTest &) {}, SelfInstaller::Outcome::asking,
         QStringLiteral("Install Velmora?")},
        {"an older copy", [](PortableInstallTest &t) { t.installOlderCopy(); }, SelfInstaller::Outcome::asking,
         QStringLiteral("Update Velmora?")},
        {"the same build", [](PortableInstallTest &t) { t.installOlderCopy(buildInfo(200)); },
         SelfInstaller::Outcome::handingOver, {}},
        {"a newer build", [](PortableInstallTest &t) { t.installOlderCopy(buildInfo(201)); },
         SelfInstaller::Outcome::handingOver, {}},
        {"another program's build-info",
         [](PortableInstallTest &t) { t.installOlderCopy(buildInfo(999, QStringLiteral("org.example.Other"))); },
         SelfInstaller::Outcome::asking, QStringLiteral("Install Velmora?")},
        {"a build that is no number", [](PortableInstallTest &t) { t.installOlderCopy("identifier=app.velmora.Velmora\nbuild=2.0\n"); },
         SelfInstaller::Outcome::asking, QStringLiteral("Install Velmora?")},
        {"no portable marker", [](PortableInstallTest &t) { QFile::remove(t.portable.marker); },
         SelfInstaller::Outcome::nothingToDo, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty home and the marker back in place, since a case may fill
        // the one and delete the other.
        QDir(home).removeRecursively();
        QDir().mkpath(home);
        writeFile(portable.marker, "portable\n");
        c.arrange(*this);
        QWidget window;
        SelfInstaller installer({portable.program, home});
        QStringList handOvers;
        // Connected before the run, because the handover is requested during the call and checked
        // right after it without an event loop.
        QObject::connect(&installer, &SelfInstaller::handOverRequested, [&handOvers](const QString &program) { handOvers.append(program); });
        EXPECT_EQ(run(installer, window), c.outcome);
        if (c.outcome == SelfInstaller::Outcome::handingOver) {
            ASSERT_EQ(handOvers.size(), 1);
            EXPECT_EQ(handOvers[0], installed.program);
        } else {
            EXPECT_TRUE(handOvers.isEmpty());
        }
        if (c.title.isEmpty()) {
            EXPECT_EQ(installer.question(), nullptr);
            continue;
        }
        ASSERT_NE(installer.question(), nullptr);
        EXPECT_EQ(installer.question()->text(), c.title);
        EXPECT_EQ(installer.question()->windowModality(), Qt::WindowModal);
        // As the escape button, "Not Now" is also what the Escape key or closing the box chooses.
        EXPECT_EQ(installer.question()->escapeButton()->text(), QStringLiteral("Not Now"));
        // "Not Now" installs nothing and changes nothing.
        const QByteArray before = readFile(installed.program);
        installer.question()->escapeButton()->click();
        EXPECT_EQ(readFile(installed.program), before);
        EXPECT_TRUE(handOvers.isEmpty());
    }
}

TEST_F(PortableInstallTest, installingPutsEveryPartInPlaceWithoutTheMarkerAndHandsOver)
{
    installOlderCopy();
    QWidget window;
    SelfInstaller installer({portable.program, home});
    QStringList handOvers;
        QObject::connect(&installer, &SelfInstaller::handOverRequested, [&handOvers](const QString &program) { handOvers.append(program); });
    ASSERT_EQ(run(installer, window), SelfInstaller::Outcome::asking);
    EXPECT_EQ(installer.question()->defaultButton()->text(), QStringLiteral("Update"));
    // The click does the whole installation before it returns, so the files can be checked at
    // once.
    installer.question()->defaultButton()->click();

    ASSERT_EQ(handOvers.size(), 1);
    EXPECT_EQ(readFile(installed.program), QByteArray("program build 200"));
    EXPECT_EQ(readFile(installed.helper), QByteArray("helper build 200"));
    EXPECT_EQ(readFile(installed.icon), QByteArray("<svg/>"));
    EXPECT_TRUE(QFileInfo(installed.program).isExecutable());
    EXPECT_TRUE(QFileInfo(installed.helper).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(installed.marker));
    // The number is looked up from the program's path, so this also shows that the build
    // information was replaced.
    EXPECT_EQ(PortableInstall::installedBuildNumber(installed.program), 200);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    // The installed copy is not portable, so it never asks again.
    EXPECT_FALSE(PortableInstall::isRunningFromDiskImage(installed.program, installed.program));
    EXPECT_TRUE(PortableInstall::isRunningFromDiskImage(portable.program, installed.program));

    // The launcher starts exactly that program: the quote, the space and "$(…)" reach it as they are.
    QString expected = installed.program;
    // In the file a dollar sign is preceded by two backslashes, one of which is used up by each of
    // the two rounds of unescaping. The quote, the space and the brackets in the folder name need
    // no escape inside the double quotes.
    expected.replace(QLatin1Char('$'), QStringLiteral("\\\\$"));
    const QByteArray entry = readFile(installed.launcher);
    EXPECT_TRUE(entry.contains(("Exec=\"" + expected + "\"\n").toUtf8())) << entry.toStdString();
    EXPECT_TRUE(entry.contains("Icon=velmora\n"));
    // Had a shell read the path during the installation, the command in the folder name would have
    // created this file. The working folder is checked too, as a relative name would end up there.
    EXPECT_FALSE(QFileInfo::exists(QDir(home).filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST_F(PortableInstallTest, somethingElseInTheWayIsNeverReplacedAndTheUserHearsWhy)
{
    // The user's own script where the program would go, with no build-info beside it.
    writeFile(installed.program, "#!/bin/sh\necho mine\n");
    QWidget window;
    SelfInstaller installer({portable.program, home});
    QStringList handOvers;
        QObject::connect(&installer, &SelfInstaller::handOverRequested, [&handOvers](const QString &program) { handOvers.append(program); });
    ASSERT_EQ(run(installer, window), SelfInstaller::Outcome::asking);
    // Without build information the script does not count as an installed copy, so the question is
    // about installing, not updating. The conflict comes up once the user agrees.
    EXPECT_EQ(installer.question()->text(), QStringLiteral("Install Velmora?"));
    installer.question()->defaultButton()->click();

    EXPECT_TRUE(handOvers.isEmpty());
    EXPECT_EQ(readFile(installed.program), QByteArray("#!/bin/sh\necho mine\n"));
    // The refusal leaves no partial installation: neither the helper nor a temporary file is found
    // afterwards.
    EXPECT_FALSE(QFileInfo::exists(installed.helper));
    EXPECT_TRUE(leftovers().isEmpty());
    // Deletes the answered question if it is waiting for that, so the search below finds the
    // failure report and not the old box.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QMessageBox *failure = window.findChild<QMessageBox *>();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->text(), QStringLiteral("Could not install Velmora"));
    EXPECT_TRUE(failure->informativeText().startsWith(QStringLiteral("Copy it to ~/.local/bin manually. (")));
    EXPECT_TRUE(failure->informativeText().contains(installed.program + QStringLiteral(" is already there and is not part "
                                                                                       "of an installed Velmora")))
        << failure->informativeText().toStdString();
}

TEST_F(PortableInstallTest, aFailedCopyLeavesTheInstalledOneWhole)
{
    installOlderCopy();
    // Something that cannot be cleared sits where the launcher entry would be written first.
    writeFile(QFileInfo(installed.launcher).absolutePath() + QStringLiteral("/.velmora.desktop.installing/stuck"), "x");
    // Called directly, without a question. An empty result means success; otherwise it holds the
    // message for the user. The folder just made has the name of the launcher's temporary file and
    // is not empty, so it cannot be removed like a file.
    const std::optional<QString> error = PortableInstall::installCopy(portable.program, installed.program);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QStringLiteral("could not be removed"))) << error->toStdString();
    // The old program, helper, icon, launcher and build number must all survive, since a mix of
    // two builds would be worse than the old copy.
    EXPECT_EQ(readFile(installed.program), QByteArray("program build 100"));
    EXPECT_EQ(readFile(installed.helper), QByteArray("helper build 100"));
    EXPECT_EQ(readFile(installed.icon), QByteArray("<svg old/>"));
    EXPECT_EQ(readFile(installed.launcher), QByteArray("[Desktop Entry]\nExec=old\n"));
    EXPECT_EQ(PortableInstall::installedBuildNumber(installed.program), 100);
    // The temporary files are checked by name, because leftovers() would also report the folder
    // this test put there itself.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(installed.helper).absolutePath() + QStringLiteral("/.velmora-mcp.installing")));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(installed.icon).absolutePath() + QStringLiteral("/.velmora.svg.installing")));

    // A copy that lacks its helper is refused before anything is touched.
    QDir(QFileInfo(installed.launcher).absolutePath() + QStringLiteral("/.velmora.desktop.installing")).removeRecursively();
    // The blocking folder is gone by now, so the missing helper is the one reason left for a
    // refusal.
    QFile::remove(portable.helper);
    const std::optional<QString> missing = PortableInstall::installCopy(portable.program, installed.program);
    ASSERT_TRUE(missing);
    EXPECT_EQ(*missing, portable.helper + QStringLiteral(" is missing from this copy."));
    EXPECT_EQ(readFile(installed.program), QByteArray("program build 100"));
}

TEST(BuildInfoTest, onlyAWholeBuildNumberOfVelmoraCounts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("build-info"));
    // The order of the lines and a missing final line break do not matter, and a sign is accepted:
    // +7 reads as 7 and -3 stays -3. A space inside the number, an empty value or no build line
    // gives nothing. So does the long row of nines, which is beyond the 19 digits a qint64 can
    // hold.
    const QList<std::pair<QByteArray, std::optional<qint64>>> cases{
        {"identifier=app.velmora.Velmora\nbuild=42\n", 42},
        {"build=+7\nidentifier=app.velmora.Velmora", 7},
        {"identifier=app.velmora.Velmora\nbuild=-3\n", -3},
        {"identifier=app.velmora.Velmora\nbuild=4 2\n", std::nullopt},
        {"identifier=app.velmora.Velmora\nbuild=\n", std::nullopt},
        {"identifier=app.velmora.Velmora\n", std::nullopt},
        {"identifier=app.velmora.Velmora\nbuild=99999999999999999999999\n", std::nullopt},
    };
    for (const auto &[contents, build] : cases) {
        SCOPED_TRACE(contents.toStdString());
        QFile file(path);
        // The cases share one path, so the contents of the case before have to be cleared.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
        file.close();
        const std::optional<App::BuildInfo> info = PortableInstall::readBuildInfo(path);
        // Reduced to the build number, with a rejected file becoming an empty optional, so both
        // outcomes fit one comparison.
        EXPECT_EQ(info ? std::optional<qint64>(info->build) : std::nullopt, build);
    }
}

} // namespace
