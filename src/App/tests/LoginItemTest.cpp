/*
 * Checks how the login item is kept as a desktop autostart entry: writing and removing it, quoting
 * the program path, reading its state back and reporting a failed change. The first tests work on
 * LoginItem directly, and the last two go through MenuBarController, which prints to standard
 * output when a change fails. Each test that touches the disk has its own temporary folder, so no
 * real autostart entry is involved.
 */
#include "App/LoginItem.h"
#include "App/MenuBarController.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Velmora::App::LoginItem;
using Velmora::App::MenuBarController;

namespace {

// A file that cannot be opened reads as empty, so a missing entry fails the text checks that
// follow.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LoginItemTest, turningOnWritesTheAutostartEntryAndTurningOffRemovesIt)
{
    QTemporaryDir config;
    // This folder does not exist yet; turning the item on has to create it.
    const QString autostart = config.filePath(QStringLiteral("autostart"));
    LoginItem item(autostart, QStringLiteral("/opt/velmora/bin/velmora"));
    EXPECT_FALSE(item.isEnabled());

    QString error;
    ASSERT_TRUE(item.setEnabled(true, &error)) << error.toStdString();
    EXPECT_TRUE(item.isEnabled());
    const QByteArray text = readAll(QDir(autostart).filePath(QStringLiteral("velmora.desktop")));
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    // The line breaks on both sides make this match a whole line, not a part of a longer one.
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=\"/opt/velmora/bin/velmora\"\n"));

    ASSERT_TRUE(item.setEnabled(false, &error)) << error.toStdString();
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_TRUE(item.setEnabled(false, &error)) << "removing an absent entry is no failure";
}

TEST(LoginItemTest, programPathsWithSpecialCharactersAreQuotedForTheDesktopEntry)
{
    // Both columns are C++ literals, so the file holds half the backslashes seen here. The path
    // /tmp/q"x/velmora becomes /tmp/q\\"x/velmora, because a desktop entry is unescaped twice:
    // once as a string value and once as a quoted argument. One backslash therefore becomes four,
    // and a percent sign is doubled since a single one starts a field code.
    const struct
    {
        const char *program;
        const char *exec;
    } cases[] = {
        {"/home/a b/velmora", "Exec=\"/home/a b/velmora\""},
        {"/tmp/it's/velmora", "Exec=\"/tmp/it's/velmora\""},
        {"/tmp/q\"x/velmora", "Exec=\"/tmp/q\\\\\"x/velmora\""},
        {"/tmp/$HOME/velmora", "Exec=\"/tmp/\\\\$HOME/velmora\""},
        {"/tmp/back\\slash/velmora", "Exec=\"/tmp/back\\\\\\\\slash/velmora\""},
        {"/tmp/100%/velmora", "Exec=\"/tmp/100%%/velmora\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        // The text is asked for without enabling the item, so the folder is never needed.
        const QByteArray text = LoginItem(QStringLiteral("/unused"), QString::fromUtf8(c.program)).entryText();
        EXPECT_TRUE(text.contains(QByteArray("\n") + c.exec + "\n")) << text.toStdString();
        EXPECT_EQ(text.count('\n'), 7) << "a path never adds lines to the entry";
    }
}

TEST(LoginItemTest, anEntrySwitchedOffByTheDesktopCountsAsNotRegistered)
{
    QTemporaryDir config;
    LoginItem item(config.path(), QStringLiteral("/usr/bin/velmora"));
    // Opening the file again truncates it, so each key is tried without the other. The entry
    // exists both times, which shows that existence alone does not count as enabled.
    for (const char *line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        QFile file(item.entryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[Desktop Entry]\nExec=velmora\n") + line + "\n");
        file.close();
        EXPECT_FALSE(item.isEnabled()) << line;
    }
}

TEST(LoginItemTest, aRefusedWriteReportsOneLineAndLeavesNothingRegistered)
{
    QTemporaryDir config;
    // A plain file where the autostart folder should be: the folder cannot be made.
    const QString blocked = config.filePath(QStringLiteral("autostart"));
    QFile blocker(blocked);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    LoginItem item(blocked, QStringLiteral("/usr/bin/velmora"));

    testing::internal::CaptureStdout();
    EXPECT_FALSE(MenuBarController::setLoginItem(true, item));
    const std::string output = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can match at the very start and nowhere else, so 0 means
    // the output begins with this text.
    EXPECT_EQ(output.rfind("Login item change failed: ", 0), 0u) << output;
    EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1);
    EXPECT_FALSE(item.isEnabled());
}

TEST(LoginItemTest, changingToTheCurrentStateDoesNothingAndSucceeds)
{
    QTemporaryDir config;
    LoginItem item(config.filePath(QStringLiteral("autostart")), QStringLiteral("/usr/bin/velmora"));
    // The capture spans the three calls below, so the empty output at the end covers each of them.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(MenuBarController::setLoginItem(false, item));
    EXPECT_FALSE(QDir(config.filePath(QStringLiteral("autostart"))).exists()) << "nothing was written";
    EXPECT_TRUE(MenuBarController::setLoginItem(true, item));
    const QByteArray written = readAll(item.entryPath());
    EXPECT_TRUE(MenuBarController::setLoginItem(true, item));
    EXPECT_EQ(readAll(item.entryPath()), written);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

} // namespace
