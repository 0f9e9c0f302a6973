/*
 * Builds the workspace that the toolbox tests count on: three apps, a selected one with three very
 * different keywords, and one with twelve uniform ones. Everything is inserted through the model
 * context into a real database file, so queries run as they would in use. FakeCaches stands beside
 * it and answers from public fields that a test fills in. Expected texts and row counts in the
 * tests repeat these values, so a change here has to be made there too.
 */
#include "WorkspaceFixture.h"

#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/RankSnapshot.h"
#include "Model/TrackedApp.h"

namespace Velmora::MCP::Testing {

using Model::Keyword;
using Model::RankSnapshot;
using Model::TrackedApp;

namespace {

// All three apps share one date added, so only the sort index sets their order.
TrackedApp::Data appData(qint64 trackId, const QString &name, int sortIndex)
{
    TrackedApp::Data data;
    data.trackId = trackId;
    data.name = name;
    data.sortIndex = sortIndex;
    data.dateAdded = WorkspaceFixture::at("2024-03-01T10:00:00Z");
    return data;
}

} // namespace

QDateTime WorkspaceFixture::at(const char *isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODate);
}

WorkspaceFixture::WorkspaceFixture(const QString &databasePath)
{
    QString error;
    // Without a path the database goes into the fixture's own directory; a given path is used as
    // it is.
    m_container = Model::ModelContainer::open(
        databasePath.isEmpty() ? m_dir.filePath(QStringLiteral("workspace.sqlite")) : databasePath, &error);
    Model::ModelContext &store = context();

    TrackedApp::Data tracker = appData(111, QStringLiteral("Sleep Tracker"), 0);
    tracker.sellerName = QStringLiteral("Quiet Labs");
    tracker.bundleId = QStringLiteral("com.quiet.sleep");
    tracker.genre = QStringLiteral("Health & Fitness");
    tracker.ratingCount = 1200;
    tracker.averageRating = 4.5;
    sleepTracker = store.insert(std::make_unique<TrackedApp>(tracker));

    // Gets no keywords, and shares the word "Sleep" with the first app so that a partial name is
    // ambiguous.
    TrackedApp::Data journal = appData(222, QStringLiteral("Sleep Journal"), 1);
    journal.isTest = true;
    journal.countryCode = QStringLiteral("gb");
    sleepJournal = store.insert(std::make_unique<TrackedApp>(journal));

    focusTimer = store.insert(std::make_unique<TrackedApp>(appData(333, QStringLiteral("Focus Timer"), 2)));

    Keyword::Data sounds;
    sounds.text = QStringLiteral("sleep sounds");
    sounds.countryCode = QStringLiteral("us");
    sounds.dateAdded = at("2024-03-01T10:05:00Z");
    sounds.notes = QStringLiteral("Main term / v2");
    sounds.tags = {QStringLiteral("core")};
    sounds.currentDemand = 60;
    sounds.currentPopularity = 55;
    sounds.currentDifficulty = 40;
    sounds.currentConfidence = 2;
    sounds.currentPosition = 3;
    // 180 here but 170 in the snapshots, so a test can tell which of the two an answer was read
    // from.
    sounds.rankedAppsTotal = 180;
    sounds.currentDemandSource = QStringLiteral("applePopularity");
    sounds.lastUpdated = at("2024-03-20T08:30:00Z");
    // The keyword is inserted first and then tied to its app through the pointer that insert
    // returns.
    Keyword *soundsKeyword = store.insert(std::make_unique<Keyword>(sounds));
    soundsKeyword->setApp(sleepTracker);
    const struct
    {
        const char *date;
        int position;
        int demand;
    } points[] = {{"2024-03-05T08:00:00Z", 0, -1}, {"2024-03-12T08:00:00Z", 9, 58}, {"2024-03-20T08:30:00Z", 3, 60}};
    for (const auto &point : points) {
        RankSnapshot::Data data;
        data.date = at(point.date);
        data.position = point.position;
        data.demand = point.demand;
        // A demand of -1 stands for a point with no measurement, so popularity and difficulty
        // become -1 as well. The first point is of this kind.
        data.popularity = point.demand < 0 ? -1 : 50;
        data.difficulty = point.demand < 0 ? -1 : 40;
        data.rankedAppsTotal = 170;
        soundsKeyword->addSnapshot(data);
    }

    // Has only text, country and date, which makes it the case without figures.
    store.insert(std::make_unique<Keyword>(QStringLiteral("white noise"), QStringLiteral("us"), at("2024-03-02T10:00:00Z")))
        ->setApp(sleepTracker);

    Keyword::Data baby;
    baby.text = QStringLiteral("baby sleep");
    baby.countryCode = QStringLiteral("gb");
    baby.dateAdded = at("2024-03-03T10:00:00Z");
    baby.tags = {QStringLiteral("Core"), QStringLiteral("baby")};
    // A measured 0, unlike "white noise" with no demand set; the sort tests need both.
    baby.currentDemand = 0;
    baby.currentPopularity = 5;
    baby.currentDifficulty = 20;
    baby.currentConfidence = 0;
    baby.currentDemandSource = QStringLiteral("autocomplete");
    baby.lastUpdated = at("2024-03-04T09:00:00Z");
    store.insert(std::make_unique<Keyword>(baby))->setApp(sleepTracker);

    // Twelve keywords, more than the limit of 10 used in tests. Demand and date rise together,
    // from 5 at one minute past to 60 at twelve minutes past.
    for (int i = 1; i <= 12; ++i) {
        Keyword::Data focus;
        focus.text = QStringLiteral("focus %1").arg(i);
        focus.countryCode = QStringLiteral("us");
        focus.dateAdded = at("2024-04-01T00:00:00Z").addSecs(i * 60);
        focus.currentDemand = i * 5;
        focus.currentDifficulty = 50;
        store.insert(std::make_unique<Keyword>(focus))->setApp(focusTimer);
    }
    selected = sleepTracker;
}

WorkspaceFixture::~WorkspaceFixture() = default;

Model::ModelContext &WorkspaceFixture::context()
{
    return *m_container->mainContext();
}

std::optional<MCPWorkspaceCaches::MarketRead> FakeCaches::monetization(const QString &phrase,
                                                                       const QString &countryCode) const
{
    // An exact match: case counts, and a key the test didn't insert gives no value.
    const auto found = reads.constFind(phrase + QLatin1Char('|') + countryCode);
    return found == reads.constEnd() ? std::nullopt : std::optional<MarketRead>(*found);
}

std::optional<MCPSpace> FakeCaches::space(const Model::TrackedApp &) const
{
    // The app is ignored, so every app gets the same row.
    return spaceRow;
}

std::optional<QList<MCPWorkspaceCaches::Suggestion>> FakeCaches::suggestions(const Model::TrackedApp &) const
{
    // Also the same for every app. An empty list is still a value here, not the "not loaded"
    // state.
    return mined;
}

} // namespace Velmora::MCP::Testing
