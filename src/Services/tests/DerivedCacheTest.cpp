/*
 * Exercises the cache of derived values from its in-memory entries to the JSON file and back.
 * Entries sit in named sections with a date; `scheduleSave` marks the state for writing, `flush`
 * hands it over at once, and `waitForWrites` waits until the file is written, so tests call them
 * in that order before reading the file. Opening a second cache on the same path plays a restart.
 * A manual clock drives ages and the save ceiling, while the save delay runs on real time. The
 * last test checks the codec alone, reusing encoded entries from save to save.
 */
#include "Services/DerivedCache.h"
#include "Services/DerivedCacheCodec.h"
#include "Support/ManualClock.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include <sys/resource.h>

using namespace Velmora::Services;
using Velmora::Support::ManualClock;
using Section = DerivedCache::Section;

namespace {

// A fixed time that the manual clock begins at, so expected dates and ages can be written as
// offsets from it.
const QDateTime start = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

// A space analysis read as the JSON it is stored as (the research library decodes the real one).
struct RawSpace
{
    // Kept undecoded, so a test can compare exactly what was stored.
    QJsonValue value;
    static RawSpace fromJsonValue(const QJsonValue &value) { return {value}; }
};

class DerivedCacheTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath(QStringLiteral("derived-cache.json")); }

    // Loads whatever the file holds at this moment, so a second call in a test behaves like a new
    // start of the program. The short delay lets a timed save happen quickly when an event loop
    // runs.
    std::unique_ptr<DerivedCache> open()
    {
        auto cache = std::make_unique<DerivedCache>(path(), clock);
        cache->setSaveDelay(std::chrono::milliseconds(10));
        return cache;
    }

    void writeFile(const QByteArray &bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Gives an empty array when the file cannot be opened, so a missing file and an empty one look
    // alike here.
    QByteArray readFile(const QString &name) const
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Parses the file anew on each call. A write may still be under way after `flush`, so call
    // `waitForWrites` first.
    QJsonObject fileSections() const
    {
        return QJsonDocument::fromJson(readFile(path())).object().value(QStringLiteral("sections")).toObject();
    }

    // A version-16 file with the given sections, entries dated `date` seconds since 1970.
    static QByteArray fileWith(const QJsonObject &sections)
    {
        return QJsonDocument(QJsonObject{{QStringLiteral("version"), 16}, {QStringLiteral("sections"), sections}})
            .toJson();
    }

    static QJsonObject dated(double seconds, const QJsonValue &value)
    {
        return QJsonObject{{QStringLiteral("date"), seconds}, {QStringLiteral("value"), value}};
    }

    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(start);
};

TEST_F(DerivedCacheTest, SeveralSectionsSurviveASaveAndALoad)
{
    {
        auto cache = open();
        EXPECT_EQ(cache->loadOutcome(), DerivedCache::LoadOutcome::missing);
        cache->setEntry(Section::ranked, QStringLiteral("yoga|us"),
                        QJsonObject{{QStringLiteral("total"), 12}, {QStringLiteral("rankedIDs"), QJsonArray{3, 1}}});
        cache->setEntry(Section::space, QStringLiteral("space|7|us"), QJsonObject{{QStringLiteral("apps"), 4}});
        cache->setEntry(Section::iapMiss, QStringLiteral("iap|us|9"), true);
        cache->setEntry(Section::conceptDemand, QStringLiteral("concept2|yoga|us"), QJsonArray{1, 2});
        // An entry given with its own date keeps it; the extra 250 ms show that the file does not
        // round dates to whole seconds.
        cache->setEntry(Section::reviewVelocity, QStringLiteral("rev|us|9"),
                        DerivedCache::Entry{start.addSecs(-100).addMSecs(250), 2.5});
        cache->recordRatingSample(QStringLiteral("rate|us|9"), 40);
        cache->scheduleSave();
        // `flush` does not wait for the file; `waitForWrites` does.
        cache->flush();
        cache->waitForWrites();
    }
    EXPECT_EQ(QJsonDocument::fromJson(readFile(path())).object().value(QStringLiteral("version")).toInt(), 16);
    // The name in the file differs from the enumerator: `conceptDemand` is stored as "concept".
    // Changing that name would orphan entries in existing files.
    EXPECT_TRUE(fileSections().contains(QStringLiteral("concept")));

    // Time passes before the reload, so the equalities below also show that dates come from the
    // file and not from the moment of loading.
    clock->advance(std::chrono::seconds(60));
    auto reloaded = open();
    EXPECT_EQ(reloaded->loadOutcome(), DerivedCache::LoadOutcome::loaded);
    EXPECT_EQ(reloaded->freshValue(Section::ranked, QStringLiteral("yoga|us"), 86400),
              QJsonValue(QJsonObject{{QStringLiteral("total"), 12}, {QStringLiteral("rankedIDs"), QJsonArray{3, 1}}}));
    EXPECT_EQ(reloaded->space<RawSpace>(QStringLiteral("space|7|us"))->value,
              QJsonValue(QJsonObject{{QStringLiteral("apps"), 4}}));
    EXPECT_EQ(reloaded->entry(Section::iapMiss, QStringLiteral("iap|us|9"))->value, QJsonValue(true));
    EXPECT_EQ(reloaded->entry(Section::conceptDemand, QStringLiteral("concept2|yoga|us"))->value, QJsonValue(QJsonArray{1, 2}));
    EXPECT_EQ(reloaded->entry(Section::reviewVelocity, QStringLiteral("rev|us|9")),
              (DerivedCache::Entry{start.addSecs(-100).addMSecs(250), 2.5}));
    // A first rating sample fills both the first and the last reading with the same count and
    // date.
    EXPECT_EQ(reloaded->ratingSample(QStringLiteral("rate|us|9")), (RatingSample{40, start, 40, start}));
}

TEST_F(DerivedCacheTest, UnusableFileGivesAnEmptyCacheAndIsKeptAsBackup)
{
    // An existing but empty file counts as replaced, not as missing. The version must be the
    // number 16: 15, 17 and the text "16" are all refused, even when the sections would parse.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"not JSON", "{\"version\":16,\"sections\":{\"ranked\":"},
        {"empty file", ""},
        {"older version", R"({"version":15,"sections":{"ranked":{"a|us":{"date":1800000000,"value":1}}}})"},
        {"newer version", R"({"version":17,"sections":{}})"},
        {"version as text", R"({"version":"16","sections":{}})"},
        {"sections not an object", R"({"version":16,"sections":[]})"},
        {"top level array", "[1,2]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        {
            auto cache = open();
            EXPECT_EQ(cache->loadOutcome(), DerivedCache::LoadOutcome::replaced);
            EXPECT_TRUE(cache->payload().sections.isEmpty());
            EXPECT_EQ(readFile(path() + QStringLiteral(".bak")), c.bytes);

            // A new save now takes the place of the unusable file. The backup must still hold the
            // old bytes afterwards, since loading a good file leaves it alone.
            cache->setEntry(Section::market, QStringLiteral("market-x"), 1);
            cache->scheduleSave();
        } // the waiting save is written on destruction
        EXPECT_EQ(open()->loadOutcome(), DerivedCache::LoadOutcome::loaded);
        EXPECT_EQ(readFile(path() + QStringLiteral(".bak")), c.bytes);
    }
}

TEST_F(DerivedCacheTest, AnUndecodableEntryDropsOnlyItself)
{
    // One flaw per entry, so each check can fail by itself: a date that is absent or a text, an
    // absent value, a bare number, and a negative rating count. A section that is an array is
    // passed over as a whole, and the file still counts as loaded.
    const double now = DerivedCacheCodec::encodeDate(start);
    writeFile(fileWith(QJsonObject{
        {QStringLiteral("ranked"),
         QJsonObject{
             {QStringLiteral("good|us"), dated(now, 1)},
             {QStringLiteral("no date|us"), QJsonObject{{QStringLiteral("value"), 1}}},
             {QStringLiteral("text date|us"), QJsonObject{{QStringLiteral("date"), QStringLiteral("yesterday")}, {QStringLiteral("value"), 1}}},
             {QStringLiteral("no value|us"), QJsonObject{{QStringLiteral("date"), now}}},
             {QStringLiteral("not an object|us"), 5},
         }},
        {QStringLiteral("space"), QJsonArray{1, 2}},
        {QStringLiteral("ratingSamples"),
         QJsonObject{
             {QStringLiteral("rate|us|1"), QJsonObject{{QStringLiteral("firstCount"), 3}, {QStringLiteral("firstAt"), now},
                                                       {QStringLiteral("lastCount"), 4}, {QStringLiteral("lastAt"), now}}},
             {QStringLiteral("rate|us|2"), QJsonObject{{QStringLiteral("firstCount"), -3}, {QStringLiteral("firstAt"), now},
                                                       {QStringLiteral("lastCount"), 4}, {QStringLiteral("lastAt"), now}}},
         }},
    }));
    auto cache = open();
    EXPECT_EQ(cache->loadOutcome(), DerivedCache::LoadOutcome::loaded);
    EXPECT_EQ(cache->keys(Section::ranked), QStringList{QStringLiteral("good|us")});
    EXPECT_TRUE(cache->keys(Section::space).isEmpty());
    EXPECT_EQ(cache->ratingSample(QStringLiteral("rate|us|1")), (RatingSample{3, start, 4, start}));
    EXPECT_FALSE(cache->ratingSample(QStringLiteral("rate|us|2")));
}

TEST_F(DerivedCacheTest, EntriesOlderThanTwiceTheirReadAgeArePrunedOnLoad)
{
    const double now = DerivedCacheCodec::encodeDate(start);
    // In seconds, as the file stores dates. An entry goes as soon as its age reaches the limit, so
    // `now - 2 * day` is pruned and one second younger is kept. For "market" the limit is one day,
    // twice its read age of 43200 s.
    const double day = 86400, week = 604800;
    writeFile(fileWith(QJsonObject{
        {QStringLiteral("ranked"), QJsonObject{{QStringLiteral("kept"), dated(now - 2 * day + 1, 1)},
                                               {QStringLiteral("pruned"), dated(now - 2 * day, 1)},
                                               {QStringLiteral("future"), dated(now + 5 * day, 1)}}},
        {QStringLiteral("market"), QJsonObject{{QStringLiteral("kept"), dated(now - day + 1, 1)},
                                               {QStringLiteral("pruned"), dated(now - day, 1)}}},
        {QStringLiteral("space"), QJsonObject{{QStringLiteral("kept"), dated(now - 2 * week + 1, 1)},
                                              {QStringLiteral("pruned"), dated(now - 2 * week, 1)}}},
        {QStringLiteral("someLaterSection"), QJsonObject{{QStringLiteral("kept"), dated(0, 1)}}},
        {QStringLiteral("ratingSamples"),
         QJsonObject{{QStringLiteral("rate|us|1"), QJsonObject{{QStringLiteral("firstCount"), 3}, {QStringLiteral("firstAt"), 0},
                                                               {QStringLiteral("lastCount"), 4}, {QStringLiteral("lastAt"), 0}}}}},
    }));
    auto cache = open();
    // The order of `keys` is not relied on, so lists with more than one key are sorted first.
    auto sorted = [](QStringList keys) { keys.sort(); return keys; };
    EXPECT_EQ(sorted(cache->keys(Section::ranked)), (QStringList{QStringLiteral("future"), QStringLiteral("kept")}));
    EXPECT_EQ(cache->keys(Section::market), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(cache->keys(Section::space), QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(cache->payload().sections.value(QStringLiteral("someLaterSection")).contains(QStringLiteral("kept")));
    EXPECT_TRUE(cache->ratingSample(QStringLiteral("rate|us|1")));
}

TEST_F(DerivedCacheTest, TypedReadersApplyTheirAges)
{
    auto cache = open();
    const struct {
        Section section;
        double maxAge;
        std::function<std::optional<QJsonValue>(const QString &)> read;
    } readers[] = {
        {Section::space, 604800,
         [&](const QString &k) {
             const auto space = cache->space<RawSpace>(k);
             return space ? std::optional<QJsonValue>(space->value) : std::nullopt;
         }},
        {Section::categorySummary, 604800, [&](const QString &k) { return cache->categorySummary(k); }},
        {Section::market, 43200, [&](const QString &k) { return cache->market(k); }},
    };
    for (const auto &reader : readers) {
        SCOPED_TRACE(DerivedCache::sectionName(reader.section).toStdString());
        // In whole milliseconds for the date arithmetic below. The young entry is one second short
        // of the limit; the old one is exactly at it, which no longer counts as fresh.
        const qint64 maxAgeMs = qint64(reader.maxAge * 1000);
        cache->setEntry(reader.section, QStringLiteral("young"), DerivedCache::Entry{start.addMSecs(-maxAgeMs + 1000), 1});
        // Ages are checked on reading, so an entry that is too old can still be put in; the reader
        // just does not return it.
        cache->setEntry(reader.section, QStringLiteral("old"), DerivedCache::Entry{start.addMSecs(-maxAgeMs), 2});
        EXPECT_EQ(reader.read(QStringLiteral("young")), QJsonValue(1));
        EXPECT_FALSE(reader.read(QStringLiteral("old")));
        EXPECT_FALSE(reader.read(QStringLiteral("absent")));
    }
}

TEST_F(DerivedCacheTest, ValueThatNoLongerDecodesIsRemoved)
{
    auto cache = open();
    cache->setEntry(Section::subtitles, QStringLiteral("sub|us|1"), 42);
    cache->setEntry(Section::subtitles, QStringLiteral("sub|us|2"), QStringLiteral("Yoga for everyone"));
    // An exception is how a decoder reports a value it cannot use. `freshDecoded` turns it into
    // nullopt and removes the entry, so the bad value is not tried again on the next read.
    auto decodeText = [](const QJsonValue &value) {
        if (!value.isString())
            throw std::runtime_error("not a text");
        return value.toString();
    };
    EXPECT_FALSE(cache->freshDecoded<QString>(Section::subtitles, QStringLiteral("sub|us|1"), 604800, decodeText));
    EXPECT_FALSE(cache->entry(Section::subtitles, QStringLiteral("sub|us|1")));
    EXPECT_EQ(cache->freshDecoded<QString>(Section::subtitles, QStringLiteral("sub|us|2"), 604800, decodeText),
              QStringLiteral("Yoga for everyone"));
}

TEST_F(DerivedCacheTest, RemoveNicheTrendingSavesOnlyWhenSomethingWasRemoved)
{
    auto cache = open();
    // Removing an absent key changes nothing and must not cause a write. A real removal leaves a
    // save pending by itself; the test never calls `scheduleSave`.
    cache->removeNicheTrending(QStringLiteral("1-us"));
    EXPECT_FALSE(cache->isSavePending());

    cache->setEntry(Section::nicheTrending, QStringLiteral("1-us"), QJsonArray{});
    cache->removeNicheTrending(QStringLiteral("1-us"));
    EXPECT_FALSE(cache->entry(Section::nicheTrending, QStringLiteral("1-us")));
    EXPECT_TRUE(cache->isSavePending());
}

TEST_F(DerivedCacheTest, RecordRatingSample)
{
    const QString key = QStringLiteral("rate|us|9");
    auto cache = open();

    // A count below 1 is no reading: it neither creates a sample nor asks for a save.
    cache->recordRatingSample(key, 0);
    EXPECT_FALSE(cache->ratingSample(key));
    EXPECT_FALSE(cache->isSavePending());

    // `expected` lists first count, first date, last count, last date. The first pair never moves.
    // The last pair moves once 6 h have passed since the reading it holds: 21599 s is too early,
    // one second more is enough. The rejected reading in between does not restart that wait.
    const struct {
        const char *name;
        std::chrono::seconds after; // since the previous step
        qint64 count;
        RatingSample expected;
        bool saves;
    } steps[] = {
        {"first sample", std::chrono::seconds(0), 100, {100, start, 100, start}, true},
        {"6 h less one second later", std::chrono::seconds(21599), 150, {100, start, 100, start}, false},
        {"6 h after the last reading", std::chrono::seconds(1), 170, {100, start, 170, start.addSecs(21600)}, true},
        {"a count below 1 later on", std::chrono::seconds(86400), 0, {100, start, 170, start.addSecs(21600)}, false},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        // Without this, `isSavePending` could still be true from an earlier step and hide that the
        // present one asked for nothing.
        cache->flush(); // clears the pending flag of the previous step
        clock->advance(step.after);
        cache->recordRatingSample(key, step.count);
        EXPECT_EQ(cache->ratingSample(key), step.expected);
        EXPECT_EQ(cache->isSavePending(), step.saves);
    }
}

TEST_F(DerivedCacheTest, TwoSavesWithinTheDelayWriteOnceWithTheLaterState)
{
    // Checks the default delay on a cache of its own, since `open` shortens it.
    EXPECT_EQ(DerivedCache(dir.filePath(QStringLiteral("other.json")), clock).saveDelay(), std::chrono::milliseconds(2000));

    auto cache = open();
    int savedSignals = 0;
    QEventLoop loop;
    QObject::connect(cache.get(), &DerivedCache::saved, &loop, [&] { ++savedSignals; loop.quit(); });
    // Ends the loop if `saved` never comes, so the test fails at the assertion on `savedSignals`
    // instead of hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    cache->setEntry(Section::market, QStringLiteral("market-a"), 1);
    cache->scheduleSave();
    cache->setEntry(Section::market, QStringLiteral("market-a"), 2);
    cache->scheduleSave(); // no event loop ran in between, so both fall inside the delay

    loop.exec();
    ASSERT_EQ(savedSignals, 1);
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 1);
    // One write that carries generation 2: the earlier state was never written by itself.
    EXPECT_EQ(cache->lastWrittenGeneration(), 2u);
    EXPECT_FALSE(cache->isSavePending());
    EXPECT_EQ(fileSections()[QStringLiteral("market")][QStringLiteral("market-a")][QStringLiteral("value")].toInt(), 2);
}

TEST_F(DerivedCacheTest, AStreamOfChangesIsWrittenWithinTheCeiling)
{
    auto cache = open();
    cache->setSaveDelay(std::chrono::hours(1)); // only the ceiling can cause a write here
    cache->setSaveCeiling(std::chrono::seconds(30));
    const auto change = [&](int value) {
        cache->setEntry(Section::market, QStringLiteral("market-a"), value);
        cache->scheduleSave();
    };

    // The changes fall at 0 to 29 s and the clock then stands at 30 s. Nothing is written yet,
    // because the ceiling is tested when a save is scheduled and no further change has come.
    for (int second = 0; second < 30; ++second) {
        change(second);
        clock->advance(std::chrono::seconds(1));
    }
    EXPECT_TRUE(cache->isSavePending());
    EXPECT_EQ(cache->writesPerformed(), 0);

    // The call to `scheduleSave` writes at once here; no event loop runs in this test, so a timer
    // could not do it.
    change(30); // 30 s after the first unsaved change
    EXPECT_FALSE(cache->isSavePending());
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 1);
    EXPECT_EQ(cache->lastWrittenGeneration(), cache->generation());
    EXPECT_EQ(fileSections()[QStringLiteral("market")][QStringLiteral("market-a")][QStringLiteral("value")].toInt(), 30);

    // The next change waits afresh; a clock set back restarts the wait instead of never ending it.
    change(31);
    EXPECT_TRUE(cache->isSavePending());
    // The first unsaved change now lies two hours ahead of the clock. The next change takes the
    // new time as its start, so the write comes 30 s after `change(32)`, with `change(34)`.
    clock->setNow(clock->now().addSecs(-7200));
    change(32);
    clock->advance(std::chrono::seconds(29));
    change(33);
    EXPECT_TRUE(cache->isSavePending());
    clock->advance(std::chrono::seconds(1));
    change(34);
    EXPECT_FALSE(cache->isSavePending());
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 2);
}

// A batch holds the saves: a batch shorter than the ceiling writes nothing until it ends, then once,
// with everything it changed; nested holds end together. A longer batch writes once per ceiling, not
// once per change, so a run of batches never leaves the file unwritten. A quit during a hold writes.
TEST_F(DerivedCacheTest, HeldSavesAreWrittenOnceWhenTheLastHoldEnds)
{
    auto cache = open();
    cache->setSaveDelay(std::chrono::hours(1)); // no write can come from the delay's timer here
    cache->setSaveCeiling(std::chrono::seconds(30));
    cache->setEntry(Section::market, QStringLiteral("before"), 1);
    cache->scheduleSave(); // waiting when the batch starts: it joins the batch's write
    {
        const DerivedCache::SaveHold batch = cache->holdSaves();
        // Held in an optional so that it can end before the outer hold. A save stays held until
        // the last of the nested holds is gone.
        std::optional<DerivedCache::SaveHold> inner(cache->holdSaves());
        for (int keyword = 0; keyword < 10; ++keyword) {
            cache->setEntry(Section::ranked, QStringLiteral("k%1|us").arg(keyword), keyword);
            cache->scheduleSave();
            clock->advance(std::chrono::seconds(2)); // 20 s in all, inside the ceiling
        }
        inner.reset();
        EXPECT_TRUE(cache->isSavePending());
        cache->waitForWrites();
        EXPECT_EQ(cache->writesPerformed(), 0);
    }
    // Ending the batch does not write by itself. The delay is an hour here, so the test flushes.
    EXPECT_TRUE(cache->isSavePending()) << "the batch's changes wait for the delay as any other";
    cache->flush();
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 1);
    EXPECT_FALSE(cache->isSavePending());
    EXPECT_EQ(cache->lastWrittenGeneration(), cache->generation());
    EXPECT_EQ(fileSections()[QStringLiteral("ranked")].toObject().size(), 10);
    EXPECT_EQ(fileSections()[QStringLiteral("market")][QStringLiteral("before")][QStringLiteral("value")].toInt(), 1);

    {
        // 50 changes 2 s apart: written at 30, 62 and 94 s, never once per change.
        const DerivedCache::SaveHold batch = cache->holdSaves();
        // The changes fall at 0, 2, … 98 s. The one at 30 s reaches the ceiling and writes. The
        // wait then begins anew with the next change at 32 s, giving 62 s, and from 64 s on, 94 s.
        // The changes at 96 and 98 s are left for the flush.
        for (int keyword = 0; keyword < 50; ++keyword) {
            cache->setEntry(Section::ranked, QStringLiteral("k%1|us").arg(keyword), keyword + 100);
            cache->scheduleSave();
            cache->waitForWrites(); // each write counted apart: the writer folds writes that queue up
            clock->advance(std::chrono::seconds(2));
        }
        cache->waitForWrites();
        EXPECT_EQ(cache->writesPerformed(), 1 + 3);
        // A flush writes even while the hold lasts. Nothing is pending when the batch ends, so the
        // end adds no further write.
        cache->flush();
    }
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 1 + 3 + 1);
    EXPECT_EQ(fileSections()[QStringLiteral("ranked")].toObject().size(), 50);

    // Within the delay after a short batch the write waits as any other; a hold that saw no change
    // writes nothing.
    cache->setSaveDelay(std::chrono::milliseconds(10));
    { const DerivedCache::SaveHold idle = cache->holdSaves(); }
    EXPECT_FALSE(cache->isSavePending());
    {
        const DerivedCache::SaveHold batch = cache->holdSaves();
        cache->setEntry(Section::market, QStringLiteral("during"), 2);
        cache->scheduleSave();
        // Counts as one write, and the end of the hold must not repeat it.
        cache->flush(); // the program quits while the batch runs
    }
    cache->waitForWrites();
    EXPECT_EQ(cache->writesPerformed(), 1 + 3 + 1 + 1);
    EXPECT_FALSE(cache->isSavePending());
    EXPECT_EQ(fileSections()[QStringLiteral("market")][QStringLiteral("during")][QStringLiteral("value")].toInt(), 2);
}

// The program dies in the middle of writing the file (here: the file-size limit kills it after the
// first 64 KB of a 2 MB save): the file on disk is still the last one written whole.
TEST_F(DerivedCacheTest, ACrashInTheMiddleOfAWriteLeavesTheOldFileReadable)
{
    {
        auto cache = open();
        cache->setEntry(Section::market, QStringLiteral("kept"), QStringLiteral("old"));
        cache->scheduleSave();
        cache->flush();
        cache->waitForWrites();
    }
    // The exact bytes, so that the comparison after the crash notices even a partial change.
    const QByteArray old = readFile(path());
    ASSERT_FALSE(old.isEmpty());

    // Runs in the child process that `EXPECT_EXIT` starts, so the limits set here do not touch the
    // test program itself.
    const auto saveLargeUnderALimit = [this] {
        // Passing the file-size limit raises SIGXFSZ, whose default action also dumps core; a core
        // limit of 0 prevents that file.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &small);
        auto cache = open();
        // 19 characters 100000 times is about 1.9 MB, far past the limit of 65536 bytes, so the
        // write cannot fit.
        cache->setEntry(Section::market, QStringLiteral("kept"), QStringLiteral("a long description ").repeated(100000));
        cache->scheduleSave();
        cache->flush();
        cache->waitForWrites();
        // Leaves without running destructors. Status 0 does not match the expected signal, so a
        // child that gets this far fails the test.
        std::_Exit(0); // not reached: the limit cuts the write short
    };
    // Forked from here (the earlier cache's writer is gone), so the child writes this test's file.
    EXPECT_EXIT(saveLargeUnderALimit(), ::testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_EQ(readFile(path()), old);
    auto reopened = open();
    EXPECT_EQ(reopened->loadOutcome(), DerivedCache::LoadOutcome::loaded);
    EXPECT_EQ(reopened->market(QStringLiteral("kept")), QJsonValue(QStringLiteral("old")));
}

TEST_F(DerivedCacheTest, AFailedWriteKeepsTheCacheInMemory)
{
    // A plain file stands where the path needs a folder, so opening the target must fail whatever
    // rights the user has.
    QFile blocker(dir.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DerivedCache cache(dir.filePath(QStringLiteral("not-a-folder/derived-cache.json")), clock);
    cache.setEntry(Section::market, QStringLiteral("market-a"), 1);
    cache.scheduleSave();
    cache.flush();
    cache.waitForWrites();
    // A failed attempt counts in `writesPerformed`, while `lastWrittenGeneration` stays at 0; the
    // two together tell a failed write from a good one. The entry can still be read from memory.
    EXPECT_EQ(cache.writesPerformed(), 1);
    EXPECT_EQ(cache.lastWrittenGeneration(), 0u);
    EXPECT_EQ(cache.market(QStringLiteral("market-a")), QJsonValue(1));
}

TEST_F(DerivedCacheTest, ASlowOlderWriteNeverLandsAfterANewerOne)
{
    auto cache = open();
    std::promise<void> olderStarted;
    std::promise<void> releaseOlder;
    // Shared because the hook may be copied and a plain future cannot be. The hook runs on the
    // writer's side, so blocking in it does not block `flush`.
    auto release = releaseOlder.get_future().share();
    cache->setBeforeWriteHook([&, release](quint64 generation) {
        if (generation == 1) {
            olderStarted.set_value();
            release.wait();
        }
    });

    cache->setEntry(Section::market, QStringLiteral("market-a"), QStringLiteral("older"));
    cache->scheduleSave();
    cache->flush();
    // Makes sure the first write is really under way before the second is queued; otherwise the
    // two could be folded into one and the order would go untested.
    olderStarted.get_future().wait(); // the older snapshot is now being written, slowly

    cache->setEntry(Section::market, QStringLiteral("market-a"), QStringLiteral("newer"));
    cache->scheduleSave();
    cache->flush();
    // Released only after the newer state is queued, so the older write is the slow one. The file
    // must still end with "newer".
    releaseOlder.set_value();
    cache->waitForWrites();

    EXPECT_EQ(cache->lastWrittenGeneration(), 2u);
    EXPECT_EQ(fileSections()[QStringLiteral("market")][QStringLiteral("market-a")][QStringLiteral("value")].toString(),
              QStringLiteral("newer"));
}

TEST_F(DerivedCacheTest, AnEntryGivenAsTextIsReadLikeAnyOther)
{
    const QJsonObject page{{QStringLiteral("total"), 2}, {QStringLiteral("rankedIDs"), QJsonArray{5, 6}}};
    // An entry can be given as ready JSON text instead of a value. For one key the latest form
    // wins in either direction, so neither form may hide a newer one of the other kind.
    const QByteArray text = QJsonDocument(page).toJson(QJsonDocument::Compact);
    {
        auto cache = open();
        cache->setEntry(Section::ranked, QStringLiteral("given|us"), QJsonValue(1));
        cache->setEntryText(Section::ranked, QStringLiteral("given|us"), text); // replaces the value
        cache->setEntryText(Section::ranked, QStringLiteral("replaced|us"), text);
        cache->setEntry(Section::ranked, QStringLiteral("replaced|us"), QJsonValue(7)); // and the other way
        cache->setEntryText(Section::ranked, QStringLiteral("removed|us"), text);
        // The result tells whether something was there to remove, hence true the first time and
        // false the second.
        EXPECT_TRUE(cache->removeEntry(Section::ranked, QStringLiteral("removed|us")));
        EXPECT_FALSE(cache->removeEntry(Section::ranked, QStringLiteral("removed|us")));

        QStringList keys = cache->keys(Section::ranked);
        keys.sort();
        EXPECT_EQ(keys, (QStringList{QStringLiteral("given|us"), QStringLiteral("replaced|us")}));
        // Reads like an entry set as a value: the text is parsed to `page`, and the date is the
        // clock's time when the text was given.
        EXPECT_EQ(cache->entry(Section::ranked, QStringLiteral("given|us")), (DerivedCache::Entry{start, page}));
        EXPECT_EQ(cache->freshValue(Section::ranked, QStringLiteral("replaced|us"), 60), QJsonValue(7));
        clock->advance(std::chrono::seconds(60));
        EXPECT_FALSE(cache->freshValue(Section::ranked, QStringLiteral("given|us"), 60)); // dated when given
        cache->scheduleSave();
        cache->flush();
        cache->waitForWrites();
    }
    auto reloaded = open();
    EXPECT_EQ(reloaded->loadOutcome(), DerivedCache::LoadOutcome::loaded);
    EXPECT_EQ(reloaded->entry(Section::ranked, QStringLiteral("given|us")), (DerivedCache::Entry{start, page}));
    EXPECT_EQ(reloaded->entry(Section::ranked, QStringLiteral("replaced|us"))->value, QJsonValue(7));
    EXPECT_FALSE(reloaded->entry(Section::ranked, QStringLiteral("removed|us")));
}

// The payload a load gives back: entries given as text read as their values.
DerivedCachePayload asRead(DerivedCachePayload payload)
{
    // Reads `texts` and fills `sections`. These are separate containers, so inserting does not
    // disturb the iterators.
    for (auto section = payload.texts.cbegin(); section != payload.texts.cend(); ++section) {
        for (auto entry = section.value().cbegin(); entry != section.value().cend(); ++entry) {
            // Wrapped in brackets because the parser takes just an object or an array at the top
            // level; a bare number or text would fail. The value is then the first element.
            const QJsonValue value = QJsonDocument::fromJson("[" + entry.value().value + "]").array().first();
            payload.sections[section.key()].insert(entry.key(), {entry.value().date, value});
        }
    }
    // A decoded payload has its entries in `sections`, so texts left here would make the
    // comparison fail.
    payload.texts.clear();
    return payload;
}

// A save reuses the text of entries left as they were and encodes the rest: every save must still read
// back as exactly what was saved, whatever changed in between, and mean the same as a save from scratch.
TEST(DerivedCacheCodec, ReusedEntryTextsNeverOutliveAChange)
{
    const QDateTime at = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    DerivedCachePayload payload;
    payload.sections[QStringLiteral("ranked")].insert(QStringLiteral("yoga|us"), {at, QJsonObject{{QStringLiteral("total"), 3}}});
    // The key needs care in JSON: quotes, a backslash, a line break, an accented letter and a
    // character beyond 16 bits. It must come back unchanged also when its encoded text is reused.
    payload.sections[QStringLiteral("ranked")].insert(QStringLiteral("say \"hi\"\\\n\u00e9\U0001F600|us"), {at, 1});
    payload.sections[QStringLiteral("space")].insert(QStringLiteral("s"), {at, QJsonArray{1, QStringLiteral("two")}});
    payload.ratingSamples.insert(QStringLiteral("rate|us|1"), RatingSample{3, at, 4, at});
    payload.texts[QStringLiteral("ranked")].insert(QStringLiteral("as text|us"), {at.addMSecs(125), R"({"total":1})"});

    // The changes add up, each applied to the payload the previous one left. The first, "nothing",
    // fills the store of encoded texts; from the second on there is something to reuse, and each
    // change makes some part of it stale.
    const std::vector<std::pair<const char *, std::function<void(DerivedCachePayload &)>>> changes{
        {"nothing", [](DerivedCachePayload &) {}},
        {"a value", [](DerivedCachePayload &p) { p.sections[QStringLiteral("ranked")][QStringLiteral("yoga|us")].value = QJsonObject{{QStringLiteral("total"), 4}}; }},
        {"a date only", [&](DerivedCachePayload &p) { p.sections[QStringLiteral("ranked")][QStringLiteral("yoga|us")].date = at.addSecs(5); }},
        {"an entry added", [&](DerivedCachePayload &p) { p.sections[QStringLiteral("space")].insert(QStringLiteral("t"), {at, QStringLiteral("new")}); }},
        {"an entry removed", [](DerivedCachePayload &p) { p.sections[QStringLiteral("space")].remove(QStringLiteral("s")); }},
        {"a section emptied away", [](DerivedCachePayload &p) { p.sections.remove(QStringLiteral("space")); }},
        {"a rating sample", [&](DerivedCachePayload &p) { p.ratingSamples[QStringLiteral("rate|us|1")].lastCount = 9; }},
        {"everything gone", [](DerivedCachePayload &p) { p = {}; }},
    };
    // Must live across the loop: it carries the encoded entries from one save to the next, which
    // is what is tested.
    DerivedCacheCodec::EncodedEntries encoded;
    for (const auto &[name, change] : changes) {
        change(payload);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        DerivedCacheCodec::encode(payload, encoded, buffer);
        const DerivedCacheCodec::Decoded decoded = DerivedCacheCodec::decode(bytes);
        EXPECT_EQ(decoded.status, DerivedCacheCodec::Status::ok) << name;
        EXPECT_EQ(decoded.droppedEntries, 0) << name;
        EXPECT_EQ(decoded.payload, asRead(payload)) << name;
        // Compares parsed documents and not bytes, so the two ways of saving may differ in layout
        // but not in content.
        EXPECT_EQ(QJsonDocument::fromJson(bytes), QJsonDocument::fromJson(DerivedCacheCodec::encode(payload))) << name;
    }
}

} // namespace
