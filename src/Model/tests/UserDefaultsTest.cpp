/*
 * Exercises a typed key-value store kept in an INI file: each getter returns the value in the
 * asked type, or none if the key is absent or its text does not convert. Tests write through one
 * instance and read back through the same one, through a second instance on the same file, or from
 * the raw bytes. The rest covers removal, replacing the process-wide instance and use from several
 * threads.
 */
#include "Model/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using Velmora::Model::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("defaults.ini")); }
    // A second instance on the same file sees only what was written to disk, as texts.
    std::shared_ptr<UserDefaults> reopened() const { return UserDefaults::fromFile(path()); }

    // Must be declared before the store, whose initializer calls path(). Members are destroyed in
    // reverse order, so this reference to the store is dropped before the directory is removed.
    QTemporaryDir dir;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::fromFile(path());
};

// Absence is reported as nullopt, so callers can apply their own default instead of mistaking a
// missing key for false, 0 or an empty text.
TEST_F(UserDefaultsTest, AbsentKeysGiveNoneForEveryType)
{
    EXPECT_FALSE(defaults->contains(QStringLiteral("settings.llmProvider")));
    EXPECT_EQ(defaults->boolValue(QStringLiteral("settings.llmProvider")), std::nullopt);
    EXPECT_EQ(defaults->intValue(QStringLiteral("settings.llmProvider")), std::nullopt);
    EXPECT_EQ(defaults->doubleValue(QStringLiteral("settings.llmProvider")), std::nullopt);
    EXPECT_EQ(defaults->stringValue(QStringLiteral("settings.llmProvider")), std::nullopt);
    EXPECT_EQ(defaults->stringList(QStringLiteral("settings.llmProvider")), std::nullopt);
}

// Stored false, 0 and "" must stay distinguishable from absent, in memory and after a reload from disk.
TEST_F(UserDefaultsTest, ValuesSurviveAReloadWithTheirTypes)
{
    defaults->setValue(QStringLiteral("b.false"), false);
    defaults->setValue(QStringLiteral("b.true"), true);
    defaults->setValue(QStringLiteral("i.zero"), 0);
    // Two to the power of 40 does not fit into 32 bits, so this fails if integers are narrowed
    // anywhere on the way.
    defaults->setValue(QStringLiteral("i.big"), qint64(1) << 40);
    defaults->setValue(QStringLiteral("i.negative"), -7);
    defaults->setValue(QStringLiteral("d.value"), 2.5);
    defaults->setValue(QStringLiteral("s.empty"), QString());
    defaults->setValue(QStringLiteral("s.comma"), QStringLiteral("gpt-4o, mini"));
    defaults->setValue(QStringLiteral("l.none"), QStringList{});
    defaults->setValue(QStringLiteral("l.one"), QStringList{QStringLiteral("Games")});
    // The second item contains the separator of INI lists; it must come back as one item, giving
    // two and not three.
    defaults->setValue(QStringLiteral("l.two"), QStringList{QStringLiteral("Games"), QStringLiteral("Health, Fitness")});

    // The same checks run on typed values in memory and on values read back as texts, so both
    // forms have to convert alike.
    for (const auto &store : {defaults, reopened()}) {
        SCOPED_TRACE(store == defaults ? "same instance" : "reopened");
        EXPECT_EQ(store->boolValue(QStringLiteral("b.false")), false);
        EXPECT_EQ(store->boolValue(QStringLiteral("b.true")), true);
        EXPECT_EQ(store->intValue(QStringLiteral("i.zero")), 0);
        EXPECT_EQ(store->intValue(QStringLiteral("i.big")), qint64(1) << 40);
        EXPECT_EQ(store->intValue(QStringLiteral("i.negative")), -7);
        EXPECT_EQ(store->doubleValue(QStringLiteral("d.value")), 2.5);
        // An integer read of 2.5 drops the fraction instead of giving none, both from the stored
        // double and from its text.
        EXPECT_EQ(store->intValue(QStringLiteral("d.value")), 2);
        EXPECT_TRUE(store->contains(QStringLiteral("s.empty")));
        EXPECT_EQ(store->stringValue(QStringLiteral("s.empty")), QString());
        EXPECT_EQ(store->stringValue(QStringLiteral("s.comma")), QStringLiteral("gpt-4o, mini"));
        EXPECT_EQ(store->stringList(QStringLiteral("l.none")), QStringList{});
        EXPECT_EQ(store->stringList(QStringLiteral("l.one")), QStringList{QStringLiteral("Games")});
        EXPECT_EQ(store->stringList(QStringLiteral("l.two")),
                  (QStringList{QStringLiteral("Games"), QStringLiteral("Health, Fitness")}));
    }
}

// What the next launch reads: QSettings gives back the texts of the INI file, not the typed values.
TEST_F(UserDefaultsTest, ReadsTheTextsOfAnIniFileWrittenEarlier)
{
    const QString file = dir.filePath(QStringLiteral("earlier.ini"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Written by hand to fix the format being read: a plain word, a quoted list item with a comma
    // in it, a list with a single item, and the text QSettings uses for an invalid value.
    out.write("[General]\n"
              "settings.autoRefreshEnabled=false\n"
              "settings.autoRefreshHours=0\n"
              "settings.lastWeeklyRefresh=1700000000.5\n"
              "settings.llmProvider=openai\n"
              "session.recentCategories=Games, \"Health, Fitness\"\n"
              "session.one=Games\n"
              "session.empty=@Invalid()\n"
              "asa.orgId=12345678901\n");
    // Closing flushes the buffered bytes, so the store opened next finds the complete file.
    out.close();

    const auto earlier = UserDefaults::fromFile(file);
    EXPECT_EQ(earlier->boolValue(QStringLiteral("settings.autoRefreshEnabled")), false);
    EXPECT_EQ(earlier->intValue(QStringLiteral("settings.autoRefreshHours")), 0);
    EXPECT_EQ(earlier->doubleValue(QStringLiteral("settings.lastWeeklyRefresh")), 1700000000.5);
    EXPECT_EQ(earlier->stringValue(QStringLiteral("settings.llmProvider")), QStringLiteral("openai"));
    EXPECT_EQ(earlier->boolValue(QStringLiteral("settings.llmProvider")), std::nullopt);
    EXPECT_EQ(earlier->stringList(QStringLiteral("session.recentCategories")),
              (QStringList{QStringLiteral("Games"), QStringLiteral("Health, Fitness")}));
    // A list of one item looks just like a plain text in the file, so the list getter has to wrap
    // a single text.
    EXPECT_EQ(earlier->stringList(QStringLiteral("session.one")), QStringList{QStringLiteral("Games")});
    EXPECT_TRUE(earlier->contains(QStringLiteral("session.empty")));
    // The key exists with an invalid value and reads as an empty list; an absent key would give
    // none.
    EXPECT_EQ(earlier->stringList(QStringLiteral("session.empty")), QStringList{});
    // Above the 32-bit range, and here parsed from text.
    EXPECT_EQ(earlier->intValue(QStringLiteral("asa.orgId")), 12345678901);
}

TEST_F(UserDefaultsTest, WritesReachTheFileOnTheNextEventLoopTurn)
{
    defaults->setValue(QStringLiteral("settings.mcpEnabled"), false);
    defaults->setValue(QStringLiteral("session.viewMode"), 2);
    // One turn of the event loop is enough to write pending values out. The file is then read as
    // raw bytes, so no settings cache can hide a missing write.
    QCoreApplication::processEvents();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("settings.mcpEnabled=false")) << text.toStdString();
    EXPECT_TRUE(text.contains("session.viewMode=2")) << text.toStdString();
}

// A text that does not parse gives none, not false or 0, and the failed reads leave the stored
// text as it was.
TEST_F(UserDefaultsTest, TextsThatAreNotOfTheAskedTypeGiveNone)
{
    defaults->setValue(QStringLiteral("provider"), QStringLiteral("anything at all"));
    EXPECT_EQ(defaults->boolValue(QStringLiteral("provider")), std::nullopt);
    EXPECT_EQ(defaults->intValue(QStringLiteral("provider")), std::nullopt);
    EXPECT_EQ(defaults->doubleValue(QStringLiteral("provider")), std::nullopt);
    EXPECT_EQ(defaults->stringValue(QStringLiteral("provider")), QStringLiteral("anything at all"));
}

TEST_F(UserDefaultsTest, RemoveMakesTheKeyAbsentOnDisk)
{
    defaults->setValue(QStringLiteral("session.globalPage"), QStringLiteral("rankings"));
    defaults->remove(QStringLiteral("session.globalPage"));
    EXPECT_FALSE(defaults->contains(QStringLiteral("session.globalPage")));
    EXPECT_FALSE(reopened()->contains(QStringLiteral("session.globalPage")));

    defaults->setValue(QStringLiteral("session.viewMode"), 1);
    // Storing an invalid QVariant amounts to removing the key, so the value 1 set just before must
    // be gone as well.
    defaults->setValue(QStringLiteral("session.viewMode"), QVariant());
    EXPECT_FALSE(reopened()->contains(QStringLiteral("session.viewMode")));
}

TEST_F(UserDefaultsTest, StandardCanBeReplacedAndRestored)
{
    // The standard instance is shared by the whole process. The call returns the previous one,
    // which is put back below so that other tests do not end up with this temporary store.
    const auto previous = UserDefaults::setStandard(defaults);
    EXPECT_EQ(UserDefaults::standard(), defaults);
    UserDefaults::setStandard(previous);
    EXPECT_NE(UserDefaults::standard(), defaults);
}

// Settings are read from worker threads (provider keys, models) while the main thread writes them.
TEST_F(UserDefaultsTest, ConcurrentReadsAndWritesStayConsistent)
{
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([this, t] {
            const QString key = QStringLiteral("thread.%1").arg(t);
            for (int i = 0; i < 200; ++i) {
                defaults->setValue(key, i);
                EXPECT_EQ(defaults->intValue(key), i);
                // A read of a key that no thread writes, mixed in between the writes of the
                // others; its result does not matter.
                defaults->stringValue(QStringLiteral("settings.llmProvider"));
            }
        }));
        threads.back()->start();
    }
    // All threads must finish before the vector destroys them and before the results are read,
    // since destroying a running QThread is an error.
    for (const auto &thread : threads)
        thread->wait();
    // The loop counter ends at 199, so that is the last value each thread wrote, and a fresh
    // instance must find it for all four keys.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened()->intValue(QStringLiteral("thread.%1").arg(t)), 199);
}

} // namespace
