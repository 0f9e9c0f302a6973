/*
 * Checks how RankedAppsList loads the apps ranked for a term in a storefront and turns them into
 * rows, a count pill and an empty state. Tests usually put app records into `results` under a
 * term, then build a list and show it. Loading is asynchronous, so rows and pill are read only
 * after waitUntil has seen isLoading() turn false. Two tests install their own /search handler to
 * make the search fail or to delay one answer.
 */
#include "Views/Rankings/RankedAppsList.h"

#include "RankingsViewFixture.h"

#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"

#include <QDialog>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::rankedRecords;
using Velmora::Views::Testing::RankingsViewFixture;

namespace {

class RankedAppsListTest : public RankingsViewFixture
{
protected:
    // Makes a list without a parent, so the returned pointer is its owner. `own` is the app whose
    // row gets marked and may be null.
    std::unique_ptr<RankedAppsList> list(const QString &term, const QString &country, Model::TrackedApp *own)
    {
        return std::make_unique<RankedAppsList>(workspace(), clipboard, term, country, own);
    }
};

TEST_F(RankedAppsListTest, ThePillCountsTheShownAppsAgainstAllRankedOnes)
{
    // The first number is the shown count, the second the ranked total. Equal numbers give the
    // bare count, also for zero; 25 shown out of 60 gives the "top" form.
    EXPECT_EQ(RankedAppsList::pillText(10, 10), QStringLiteral("10"));
    EXPECT_EQ(RankedAppsList::pillText(25, 60), QStringLiteral("top 25 of 60"));
    EXPECT_EQ(RankedAppsList::pillText(0, 0), QStringLiteral("0"));

    struct Case
    {
        int results;
        int rows;
        QString pill;
    };
    for (const Case &c : {Case{10, 10, "10"}, Case{60, 25, "top 25 of 60"}}) {
        // The result count is part of the term ("habit 10", "habit 60"), so the two cases keep
        // separate entries in `results`.
        const QString term = QStringLiteral("habit %1").arg(c.results);
        results.insert(term, rankedRecords(term, c.results, 500));
        auto shown = list(term, QStringLiteral("us"), nullptr);
        EXPECT_TRUE(shown->isLoading()) << "the first frame shows the loading state";
        shown->show();
        // These checks have to come before waitUntil: once the answer is in, the loading state
        // gives way to the pill and the rows.
        EXPECT_TRUE(shown->loadingState()->isVisible());
        EXPECT_FALSE(shown->pill()->isVisible());
        ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
        EXPECT_EQ(shown->rows().size(), c.rows);
        EXPECT_EQ(shown->pill()->text(), c.pill);
        EXPECT_TRUE(shown->pill()->isVisible());
        EXPECT_TRUE(shown->rowsBox()->isVisible());
        EXPECT_EQ(shown->rows().first()->app().trackId, 500);
        // Ids count up from 500 in rank order. Ten results end at 509; sixty are cut to 25 rows
        // and end at 524, so the cut keeps the best ranked apps.
        EXPECT_EQ(shown->rows().last()->app().trackId, 500 + c.rows - 1);
    }
}

TEST_F(RankedAppsListTest, OnlyARealOwnAppAmongTheResultsIsMarked)
{
    results.insert(QStringLiteral("planner"), rankedRecords(QStringLiteral("planner"), 5, 700));
    // The five records have ids 700 to 704, so 702 is the third row, index 2.
    Model::TrackedApp *own = addApp(702);
    auto shown = list(QStringLiteral("planner"), QStringLiteral("us"), own);
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    QList<bool> marked;
    for (const RankedAppRow *row : shown->rows())
        marked.append(row->isOwnApp());
    EXPECT_EQ(marked, (QList<bool>{false, false, true, false, false}));
    EXPECT_EQ(shown->rows()[2]->status(), RankedAppRow::Status::ownApp);

    // An own app without an App Store id is never marked, even by a result with id 0.
    results.insert(QStringLiteral("sketch"), QList<QJsonObject>{Testing::appRecord(0, QStringLiteral("Zero"))});
    // Both ids are 0 here, so a plain comparison of ids would mark the row.
    Model::TrackedApp *testApp = addApp(0);
    auto unmarked = list(QStringLiteral("sketch"), QStringLiteral("us"), testApp);
    unmarked->show();
    ASSERT_TRUE(waitUntil([&] { return !unmarked->isLoading(); }));
    for (const RankedAppRow *row : unmarked->rows())
        EXPECT_FALSE(row->isOwnApp());
}

TEST_F(RankedAppsListTest, AFailedSearchShowsTheEmptyTextAndIsAskedAgainNextTime)
{
    // Answers the search with status 503, so the load ends without a usable result.
    server.respond("GET", QStringLiteral("/search"), [](const Support::RecordedRequest &) {
        return Support::FakeReply::json("{}", 503);
    });
    auto shown = list(QStringLiteral("yoga"), QStringLiteral("us"), nullptr);
    shown->show();
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    EXPECT_TRUE(shown->emptyState()->isVisible());
    EXPECT_EQ(shown->pill()->text(), QStringLiteral("0"));
    // The count so far is the baseline, so the test does not depend on how many requests one
    // failed load makes.
    const int asked = server.requestCount("GET", QStringLiteral("/search"));
    // Same term and storefront as before: if the failure had been kept, this list would finish
    // without a new request.
    auto again = list(QStringLiteral("yoga"), QStringLiteral("us"), nullptr);
    again->show();
    ASSERT_TRUE(waitUntil([&] { return !again->isLoading(); }));
    EXPECT_GT(server.requestCount("GET", QStringLiteral("/search")), asked) << "a failure is not cached";
}

TEST_F(RankedAppsListTest, ALoadOvertakenByANewerTermOrStorefrontWritesNothing)
{
    results.insert(QStringLiteral("slow"), rankedRecords(QStringLiteral("slow"), 30, 100));
    results.insert(QStringLiteral("fast"), rankedRecords(QStringLiteral("fast"), 3, 200));
    // The first search is slow, the later ones quick: the old answer arrives last.
    server.respond("GET", QStringLiteral("/search"), [this](const Support::RecordedRequest &request) {
        const QString term = request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded);
        Support::FakeReply reply = Support::FakeReply::json(Testing::searchReply(results.value(term)));
        // Only the "slow" term is held back, by 400 ms, so "fast" can be answered while the older
        // search is still open.
        if (term == QStringLiteral("slow"))
            reply.delay = std::chrono::milliseconds(400);
        return reply;
    });
    auto shown = list(QStringLiteral("slow"), QStringLiteral("us"), nullptr);
    shown->show();
    // Changes the subject without waiting, so the load begun for "slow" is overtaken.
    shown->setSubject(QStringLiteral("fast"), QStringLiteral("us"));
    EXPECT_TRUE(shown->isLoading());
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    EXPECT_EQ(shown->totalRanked(), 3);
    // The slow answer lands now and changes nothing.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("GET", QStringLiteral("/search")) >= 2; }));
    // 700 ms outlasts the 400 ms delay. A late write by the old load would turn the total from 3
    // into 30.
    settle(700);
    EXPECT_EQ(shown->totalRanked(), 3);
    EXPECT_EQ(shown->rows().size(), 3);
    EXPECT_FALSE(shown->isLoading());

    // A storefront change is a new load too, and shows the loading state at once.
    shown->setSubject(QStringLiteral("fast"), QStringLiteral("gb"));
    EXPECT_TRUE(shown->isLoading());
    EXPECT_TRUE(shown->loadingState()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    EXPECT_EQ(server.requests().last().query().queryItemValue(QStringLiteral("country")), QStringLiteral("gb"));
}

TEST_F(RankedAppsListTest, ARowClickOpensTheProfileSheetThatANewLoadLeavesOpen)
{
    results.insert(QStringLiteral("planner"), rankedRecords(QStringLiteral("planner"), 3, 300));
    QWidget host;
    // The host widget owns the list as its parent, hence the plain pointer.
    auto *shown = new RankedAppsList(workspace(), clipboard, QStringLiteral("planner"), QStringLiteral("us"), nullptr, &host);
    QList<qint64> opened;
    // Puts a bare dialog in place of the real profile sheet and notes which app it was asked for.
    // The dialog belongs to the parent it is given.
    shown->setProfileSheetFactory([&opened](const Model::AppStoreApp &app, QWidget *parent) {
        opened.append(app.trackId);
        return new QDialog(parent);
    });
    host.show();
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    // Ids start at 300, so the row at index 1 is app 301.
    shown->rows()[1]->open();
    EXPECT_EQ(opened, QList<qint64>{301});
    ASSERT_TRUE(shown->profileSheet());
    EXPECT_EQ(shown->profileApp()->trackId, 301);
    shown->setSubject(QStringLiteral("planner"), QStringLiteral("gb"));
    ASSERT_TRUE(waitUntil([&] { return !shown->isLoading(); }));
    EXPECT_TRUE(shown->profileSheet()) << "a new load neither closes the sheet nor changes its app";
    EXPECT_EQ(shown->profileApp()->trackId, 301);
    // Rejecting the dialog is how it gets closed here; the list must then forget the app it was
    // showing.
    shown->profileSheet()->reject();
    EXPECT_FALSE(shown->profileApp());
}

} // namespace
