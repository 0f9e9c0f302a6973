#include "AdsViewsFixture.h"

#include "SearchAds/ASAChange.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/AdGroupRow.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/ConfirmationPresenter.h"
#include "Views/SearchAds/MoneyField.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using SearchAds::ASAChange;
using Support::FakeReply;

namespace {

class CampaignsViewTest : public AdsViewsFixture
{
protected:
    // The screen on show with the account's campaigns listed.
    CampaignsView &listed()
    {
        view = std::make_unique<CampaignsView>(ready());
        view->resize(1000, 700);
        view->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->shown() == CampaignsView::Shown::split; }, 5000));
        return *view;
    }
    ASAConfirmSheet *sheet() const { return view->confirmation()->sheet(); }
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    std::unique_ptr<CampaignsView> view;

    ~CampaignsViewTest() override { view.reset(); }
};

} // namespace

TEST_F(CampaignsViewTest, TheScreenShowsWhatTheAccountAndStoreAllow)
{
    const struct {
        bool usable;
        bool loading;
        bool has;
        CampaignsView::Shown shown;
    } cases[] = {
        {false, true, true, CampaignsView::Shown::notConnected}, {true, true, false, CampaignsView::Shown::loading},
        {true, false, false, CampaignsView::Shown::empty},        {true, true, true, CampaignsView::Shown::split},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CampaignsView::shownFor(c.usable, c.loading, c.has), c.shown);
    EXPECT_EQ(CampaignsView::countText(1), QStringLiteral("1 campaign"));
    EXPECT_EQ(CampaignsView::countText(2), QStringLiteral("2 campaigns"));

    fake.routeRows(campaignsPath, QJsonArray{});
    CampaignsView &screen = listed();
    EXPECT_EQ(screen.headerCountText(), QStringLiteral("2 campaigns"));
    ASSERT_EQ(screen.rows().size(), 2);
    EXPECT_EQ(screen.rows()[0]->marketsText(), QStringLiteral("US"));
    EXPECT_EQ(CampaignsView::menuTitles(screen.rows()[1]->campaign()),
              QStringList({QStringLiteral("Resume"), QStringLiteral("Delete Campaign")}));
}

TEST_F(CampaignsViewTest, PausingFromTheMenuAndConfirmingWithReturnSendsOnePutThenReadsTheListAgain)
{
    CampaignsView &screen = listed();
    const int listReads = requestsTo("POST", campaignsPath);
    screen.rowMenu(screen.rows()[0]->campaign())->actions().first()->trigger();
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); }));
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Update campaign"));
    EXPECT_EQ(sheet()->impactLine(), QStringLiteral("Cannot increase spend"));
    QTest::keyClick(sheet(), Qt::Key_Return);
    QTest::keyClick(sheet(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    const QList<Support::RecordedRequest> puts = requestsOf("PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].path(), QStringLiteral("/v1/campaigns/1"));
    EXPECT_EQ(SearchAds::Testing::parsedBody(puts[0]), QJsonObject({{QStringLiteral("status"), QStringLiteral("PAUSED")}}));
    EXPECT_GT(requestsTo("POST", campaignsPath), listReads) << "the list is read again";
    EXPECT_TRUE(waitFor([&] { return screen.shown() == CampaignsView::Shown::split; }));
}

TEST_F(CampaignsViewTest, ADoubleClickOrReturnWithAClickSendsOnce)
{
    CampaignsView &screen = listed();
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), delayed(FakeReply::json(R"({"data":{}})"), 200));
    screen.toggleStatus(screen.rows()[0]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    QTest::mouseDClick(sheet()->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(sheet()->confirmButton(), Qt::LeftButton);
    QTest::keyClick(sheet(), Qt::Key_Return);
    EXPECT_FALSE(sheet()->cancelButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 1);
}

TEST_F(CampaignsViewTest, AProposalArrivingUnderTheSheetReplacesTheShownChangeAndTheOldIsNeverSent)
{
    CampaignsView &screen = listed();
    const SearchAds::ASACampaign brand = screen.rows()[0]->campaign();
    screen.toggleStatus(brand);
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    const QUuid shownFirst = sheet()->change().id;
    screen.deleteCampaign(brand); // the assistant or another screen proposes meanwhile
    EXPECT_NE(sheet()->change().id, shownFirst);
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Delete campaign"));
    sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 0);
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/v1/campaigns/1")), 1);

    // A proposal made while a send runs is kept and shown once the send is over.
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/2"), delayed(FakeReply::json(R"({"data":{}})"), 200));
    ASSERT_TRUE(waitFor([&] { return screen.rows().size() == 2; }));
    screen.toggleStatus(screen.rows()[1]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    sheet()->confirmButton()->click();
    ASSERT_TRUE(campaignStore->isSending());
    screen.deleteCampaign(brand);
    ASSERT_TRUE(waitFor([&] { return !campaignStore->isSending(); }));
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->confirmButton()->isEnabled(); }));
    EXPECT_EQ(sheet()->change().kind, ASAChange::Kind::deleteCampaign);
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/v1/campaigns/1")), 1) << "nothing sent for it yet";
}

TEST_F(CampaignsViewTest, AFailureKeepsTheSheetWithTheStoreTextAndCancelDiscards)
{
    CampaignsView &screen = listed();
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"),
                      FakeReply::json(R"({"error":{"errors":[{"field":"status","message":"Campaign is deleted"}]}})", 400));
    screen.toggleStatus(screen.rows()[0]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    sheet()->confirm();
    ASSERT_TRUE(waitFor([&] { return sheet()->failureText().has_value() && sheet()->confirmButton()->isEnabled(); }));
    EXPECT_EQ(sheet()->failureText(), QStringLiteral("status: Campaign is deleted"));
    QTest::keyClick(sheet(), Qt::Key_Escape);
    EXPECT_FALSE(campaignStore->pending());
    EXPECT_FALSE(campaignStore->sendError());
    EXPECT_TRUE(waitFor([&] { return !sheet(); }));
}

TEST_F(CampaignsViewTest, ACancelledCapIsNotProposedAgainWhenTheFieldLosesFocus)
{
    CampaignsView &screen = listed();
    screen.select(screen.rows()[0]->campaign());
    ASSERT_TRUE(screen.detail());
    MoneyField *cap = screen.detail()->dailyCapField();
    ASSERT_TRUE(cap);
    EXPECT_EQ(cap->text(), QStringLiteral("50.00"));
    cap->setText(QStringLiteral("75"));
    cap->commit(); // Return
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->impactLine(), QStringLiteral("Can increase spend"));
    sheet()->cancelButton()->click();
    EXPECT_FALSE(campaignStore->pending());
    cap->commit(); // the focus loss that follows
    EXPECT_FALSE(campaignStore->pending());
    EXPECT_TRUE(waitFor([&] { return !sheet(); }));
    EXPECT_EQ(requestsOf("PUT").size(), 0);
}

TEST_F(CampaignsViewTest, ChoosingACampaignReadsItsAdGroupsAndChoosingAGroupShowsItsKeywords)
{
    CampaignsView &screen = listed();
    screen.select(screen.rows()[0]->campaign());
    ASSERT_TRUE(waitFor([&] { return screen.detail()->adGroupRows().size() == 1; }));
    EXPECT_EQ(screen.detail()->subtitleText(), QStringLiteral("US  ·  1 ad group"));
    AdGroupRow *row = screen.detail()->adGroupRows().first();
    EXPECT_EQ(row->bidField()->text(), QStringLiteral("1.25"));
    row->choose();
    EXPECT_EQ(screen.selectedAdGroup()->id, 11);
    EXPECT_TRUE(row->isSelected());
    ASSERT_TRUE(screen.detail()->keywordSection());
    row->bidField()->setText(QStringLiteral("1,5"));
    row->bidField()->commit();
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->change().kind, ASAChange::Kind::updateAdGroup);
    screen.select(screen.rows()[1]->campaign());
    EXPECT_FALSE(screen.selectedAdGroup()) << "another campaign clears the chosen group";
}
