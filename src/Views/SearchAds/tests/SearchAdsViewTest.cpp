/*
 * Shows the search ads page over a fake ads server and checks what it displays for the answers it
 * gets. A test sets the report reply, shows the page, runs the event loop until a condition holds,
 * and then reads texts, cards and table rows from the widgets. Replies are routed after page() has
 * prepared the stores and before show(), so the first read already finds them. Two tests hold an
 * answer back past a change of country or account, to prove that a late one is dropped.
 */
#include "AdsViewsFixture.h"

#include "Model/Country.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/ReportCards.h"
#include "Views/SearchAds/SearchAdsView.h"
#include "Views/SearchAds/SearchTermTable.h"
#include "Views/SearchAds/SearchTermTableModel.h"

#include <QPushButton>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using SearchAds::Testing::resultRows;
using SearchAds::Testing::searchTermRow;
using SearchAdsReport::PageState;
using Support::FakeReply;

namespace {

class SearchAdsViewTest : public AdsViewsFixture
{
protected:
    SearchAdsView &page(bool connected = true)
    {
        // The campaign lists no country, so the same setup serves a read for US and one for GB.
        const QJsonArray everywhere{campaign(1, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {})};
        Store::Workspace &adsStores = ready(everywhere, connected);
        view = std::make_unique<SearchAdsView>(adsStores, [this] { ++settingsOpened; });
        view->resize(1200, 800);
        return *view;
    }
    void routeReport(const QJsonArray &rows, int delay = 0)
    {
        // This is the standing reply: it answers report requests until it is routed again, after
        // one queued with enqueue() has been used up. A delay leaves time to look at the page in
        // the middle of a read.
        fake.server.route("POST", reportPath, delayed(FakeReply::json(resultRows(rows)), delay));
    }
    // Keeps the event loop running while it polls, for at most five seconds, so that replies can
    // arrive. False means the condition did not come to hold in that time.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    std::unique_ptr<SearchAdsView> view;
    int settingsOpened = 0;

    // Destroys the view while the base fixture, whose stores the view was given, is still whole.
    ~SearchAdsViewTest() override { view.reset(); }
};

} // namespace

TEST_F(SearchAdsViewTest, WithoutAUsableConnectionTheReportAsksToConnectAndCampaignsStillShow)
{
    SearchAdsView &screen = page(false);
    screen.show();
    EXPECT_EQ(screen.state(), PageState::connectPrompt);
    EXPECT_EQ(screen.subtitleText(), QStringLiteral("Turn your ad budget into smarter bids"));
    EXPECT_FALSE(screen.showsSortAndRefresh());
    screen.connectButton()->click();
    EXPECT_EQ(settingsOpened, 1);
    EXPECT_EQ(requestsTo("POST", reportPath), 0) << "a load does nothing";
    screen.setSection(SearchAdsReport::Section::manage);
    EXPECT_EQ(screen.state(), PageState::campaigns);
    ASSERT_TRUE(screen.campaignsView());
    EXPECT_EQ(screen.campaignsView()->shown(), CampaignsView::Shown::notConnected);
}

TEST_F(SearchAdsViewTest, AReadShowsTotalsWhereToActAndTheTable)
{
    SearchAdsView &screen = page();
    Model::TrackedApp *app = addApp(1, QStringLiteral("Acme"));
    addKeyword(app, QStringLiteral("Yoga"), 2);
    // The totals follow from these two rows: spend 60.00 + 39.50 = 99.50, installs 3 + 0 = 3, cost
    // per install 99.50 / 3 = 33.17, and taps over impressions 50 / 1100 = 4.5%.
    routeReport({searchTermRow(QStringLiteral("yoga"), 1, 1000, 40, 3, QStringLiteral("60.00")),
                 searchTermRow(QStringLiteral("mat"), 1, 100, 10, 0, QStringLiteral("39.50"))});
    screen.show();
    ASSERT_TRUE(waitFor([&] { return screen.state() == PageState::data; }));
    EXPECT_EQ(screen.subtitleText(), QStringLiteral("Last 30 days · Account 101 · US"));
    QStringList values;
    for (const StatCard *card : screen.statCards())
        values.append(card->card().value);
    EXPECT_EQ(values, QStringList({QStringLiteral("$99.50"), QStringLiteral("3"), QStringLiteral("$33.17"),
                                   QStringLiteral("4.5%")}));
    ASSERT_EQ(screen.shownActCards().size(), 2);
    EXPECT_EQ(screen.shownActCards()[0].title, QStringLiteral("Spent where you already win"));
    EXPECT_EQ(screen.table()->countText(), QStringLiteral("2"));
    // The tracked keyword is "Yoga" and the reported term "yoga", so finding rank 2 here also
    // proves that the match ignores case.
    EXPECT_EQ(screen.table()->model()->row(0).organicRank, 2);
    // yoga costs 60.00 / 3 = 20.00 an install; mat has no installs and so no such figure to sort
    // by.
    screen.setSort(SearchAdsReport::Sort::cpi);
    EXPECT_EQ(screen.table()->model()->row(1).term.term, QStringLiteral("mat")) << "no installs last";
    EXPECT_TRUE(screen.showsSortAndRefresh());
}

TEST_F(SearchAdsViewTest, ARefreshKeepsTheResultsAndAnEmptyReadShowsNoActivity)
{
    SearchAdsView &screen = page();
    routeReport({searchTermRow(QStringLiteral("yoga"), 1)});
    screen.show();
    ASSERT_TRUE(waitFor([&] { return screen.state() == PageState::data && !screen.isLoading(); }));
    // The 300 ms delay keeps the refresh running while the checks after the click look at the
    // page.
    routeReport({}, 300);
    screen.refreshButton()->click();
    EXPECT_TRUE(screen.isLoading());
    EXPECT_EQ(screen.state(), PageState::data) << "the results stay while a refresh runs";
    EXPECT_TRUE(screen.showsReadingReports());
    EXPECT_FALSE(screen.refreshEnabled());
    ASSERT_TRUE(waitFor([&] { return !screen.isLoading(); }));
    EXPECT_EQ(screen.state(), PageState::noActivity);
    EXPECT_TRUE(screen.showsSortAndRefresh()) << "an empty result still offers sort and refresh";
    screen.setSection(SearchAdsReport::Section::manage);
    EXPECT_FALSE(screen.showsReadingReports());
}

TEST_F(SearchAdsViewTest, ASupersededReadStoresNothing)
{
    SearchAdsView &screen = page();
    // The first request takes this queued answer, 400 ms late; the GB request that follows falls
    // through to the quick standing reply.
    fake.server.enqueue("POST", reportPath,
                        delayed(FakeReply::json(resultRows({searchTermRow(QStringLiteral("late us"), 1)})), 400));
    routeReport({searchTermRow(QStringLiteral("gb term"), 1)});
    screen.show();
    // The country may change only once the US request is at the server. Otherwise the GB read
    // could take the slow answer meant for the US one.
    ASSERT_TRUE(waitFor([&] { return requestsTo("POST", reportPath) == 1; }));
    appStore().setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    ASSERT_TRUE(waitFor([&] { return screen.state() == PageState::data && !screen.isLoading(); }));
    EXPECT_EQ(screen.table()->model()->row(0).term.term, QStringLiteral("gb term"));
    // Outlasts the 400 ms delay, so the US answer has had its chance to overwrite the table before
    // the second look.
    QTest::qWait(600);
    EXPECT_EQ(screen.table()->model()->row(0).term.term, QStringLiteral("gb term")) << "the older read came back last";
    EXPECT_EQ(screen.subtitleText(), QStringLiteral("Last 30 days · Account 101 · GB"));
}

TEST_F(SearchAdsViewTest, AnotherAccountsFiguresAreReadAgainAndAnOldReadLandsNothing)
{
    SearchAdsView &screen = page();
    fake.routeAccounts({{101, 7}, {202, 9}});
    fake.server.respond("POST", reportPath, [](const Support::RecordedRequest &request) {
        const bool other = request.header("X-AP-Context") == "adAccountId=202";
        // The old account's answer is slow: it would land after the new one's.
        return delayed(FakeReply::json(resultRows({searchTermRow(other ? QStringLiteral("beta") : QStringLiteral("alpha"), 1)})),
                       other ? 0 : 300);
    });
    screen.show();
    ASSERT_TRUE(waitFor([&] { return requestsTo("POST", reportPath) == 1; }));
    // Org 9 belongs to account 202 in the accounts routed above, so this switches the account
    // while the read for 101 is still waiting.
    campaignStore->asa().setOrgId(9);
    ASSERT_TRUE(waitFor([&] { return screen.state() == PageState::data && !screen.isLoading(); }));
    EXPECT_EQ(screen.table()->model()->row(0).term.term, QStringLiteral("beta"));
    EXPECT_EQ(fake.server.requests().last().header("X-AP-Context"), "adAccountId=202");
    QTest::qWait(500);
    EXPECT_EQ(screen.table()->model()->row(0).term.term, QStringLiteral("beta")) << "the old account's read came back last";
}
