/*
 * Drives the campaigns screen the way a user does and checks both what it shows and which requests
 * reach the fake server. A test starts from listed(), where the fixture's fixed answers serve the
 * reads, or from brandChosen(), where a LiveAccount keeps what is written and returns it on the
 * next read. Changes go through the confirmation sheet: an action proposes, the sheet confirms or
 * cancels, and the store sends and reads again. Reads and sends finish in the event loop, so
 * results are awaited with waitFor() before they are checked.
 */
#include "AdsViewsFixture.h"

#include "SearchAds/ASAChange.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/audit/AccessibilityAudit.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/AdGroupRow.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/ConfirmationPresenter.h"
#include "Views/SearchAds/FlowTagList.h"
#include "Views/SearchAds/KeywordRowASA.h"
#include "Views/SearchAds/KeywordSection.h"
#include "Views/SearchAds/MoneyField.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using SearchAds::ASAChange;
using Support::FakeReply;

namespace {

// An account that keeps what is written to it and answers every read with what it holds, slowly
// enough for the screen's loading states to be seen. Account 101 (organisation 7) holds Brand (1)
// and Search (2) with ad group 11 and keyword 21; account 202 (organisation 9) holds Other (1101).
struct LiveAccount
{
    // The account's state, held as the amount strings that go over the wire. The PUT and
    // bulk-create handlers in serve() change it and the read handlers answer from it.
    QString cap = QStringLiteral("50");
    QString groupBid = QStringLiteral("1.25");
    QString keywordBid = QStringLiteral("1.00");
    QStringList excluded;
    // Milliseconds added to answers built by rows(), which are the reads; writes are answered
    // without this delay.
    int readDelay = 150;

    static qint64 accountOf(const Support::RecordedRequest &request)
    {
        // Cuts off the 12 characters of "adAccountId=", so "adAccountId=202" gives 202. Text
        // without a number gives 0, which the campaign handler answers like the first account.
        return request.header("X-AP-Context").mid(int(qstrlen("adAccountId="))).toLongLong();
    }
    static QJsonObject money(const QString &amount)
    {
        return QJsonObject{{QStringLiteral("amount"), amount}, {QStringLiteral("currency"), QStringLiteral("USD")}};
    }
    FakeReply rows(const QJsonArray &rows) const
    {
        FakeReply reply = FakeReply::json(QJsonDocument(QJsonObject{{QStringLiteral("data"), rows}}).toJson());
        reply.delay = std::chrono::milliseconds(readDelay);
        return reply;
    }

    // Must run after the fixture's ready(), which sets its own answers for the same paths. The
    // handlers capture `this`, so the account has to stay where it is for as long as the server
    // may call them.
    void serve(Support::FakeHttpServer &server)
    {
        server.respond("POST", campaignsPath, [this](const Support::RecordedRequest &request) {
            // Account 202 gets a campaign with an id that account 101 does not have, so a request
            // using a leftover id can be told apart by its path.
            if (accountOf(request) == 202)
                return rows({QJsonObject{{QStringLiteral("id"), 1101}, {QStringLiteral("name"), QStringLiteral("Other")},
                                         {QStringLiteral("status"), QStringLiteral("PAUSED")},
                                         {QStringLiteral("countriesOrRegions"), QJsonArray{QStringLiteral("DE")}},
                                         {QStringLiteral("dailyBudget"), money(QStringLiteral("9"))}}});
            QJsonObject brand = SearchAds::Testing::campaignRow(1, {QStringLiteral("US")});
            brand.insert(QStringLiteral("name"), QStringLiteral("Brand"));
            brand.insert(QStringLiteral("dailyBudget"), money(cap));
            QJsonObject search = SearchAds::Testing::campaignRow(2, {QStringLiteral("US")});
            search.insert(QStringLiteral("name"), QStringLiteral("Search"));
            search.insert(QStringLiteral("status"), QStringLiteral("PAUSED"));
            return rows({brand, search});
        });
        server.respond("PUT", QStringLiteral("/v1/campaigns/1"), [this](const Support::RecordedRequest &request) {
            const QJsonObject body = SearchAds::Testing::parsedBody(request);
            // A write nests the amount under dailyBudget.value, whereas a read gives it directly
            // under dailyBudget. The fallback keeps the cap when the body has none, as with a
            // change of status alone.
            cap = body.value(QStringLiteral("dailyBudget")).toObject().value(QStringLiteral("value")).toObject()
                      .value(QStringLiteral("amount")).toString(cap);
            return FakeReply::json(R"({"data":{}})");
        });
        // Accepted but not kept: campaign 1101 is still PAUSED when it is read again.
        server.route("PUT", QStringLiteral("/v1/campaigns/1101"), FakeReply::json(R"({"data":{}})"));
        server.respond("POST", adGroupsPath, [this](const Support::RecordedRequest &) {
            return rows({QJsonObject{{QStringLiteral("id"), 11}, {QStringLiteral("name"), QStringLiteral("Exact")},
                                     {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                     {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bid"), money(groupBid)}}}}});
        });
        server.respond("PUT", QStringLiteral("/v1/adgroups/11"), [this](const Support::RecordedRequest &request) {
            // The bid is read without a fallback, so a PUT to this path is expected to carry one.
            groupBid = SearchAds::Testing::parsedBody(request).value(QStringLiteral("bidStrategy")).toObject()
                           .value(QStringLiteral("bid")).toObject().value(QStringLiteral("amount")).toString();
            return FakeReply::json(R"({"data":{}})");
        });
        server.respond("POST", keywordsPath, [this](const Support::RecordedRequest &) {
            return rows({QJsonObject{{QStringLiteral("id"), 21}, {QStringLiteral("text"), QStringLiteral("yoga")},
                                     {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                     {QStringLiteral("bid"), money(keywordBid)}}});
        });
        server.respond("PUT", QStringLiteral("/v1/keywords/21"), [this](const Support::RecordedRequest &request) {
            keywordBid = SearchAds::Testing::parsedBody(request).value(QStringLiteral("bid")).toObject()
                             .value(QStringLiteral("amount")).toString();
            return FakeReply::json(R"({"data":{}})");
        });
        server.respond("POST", negativesPath, [this](const Support::RecordedRequest &) {
            QJsonArray list;
            for (const QString &text : std::as_const(excluded))
                list.append(QJsonObject{{QStringLiteral("id"), 31 + list.size()}, {QStringLiteral("text"), text}});
            return rows(list);
        });
        server.respond("POST", QStringLiteral("/v1/negative-keywords/bulk-create"),
                       [this](const Support::RecordedRequest &request) {
                           for (const QJsonValue &item :
                                SearchAds::Testing::parsedBody(request).value(QStringLiteral("items")).toArray())
                               excluded.append(item.toObject().value(QStringLiteral("data")).toObject()
                                                   .value(QStringLiteral("text")).toString());
                           return FakeReply::json(R"({"data":{}})");
                       });
    }
};

// Holds the screen under test and the account behind it. The sheet is looked up anew at each use
// through sheet(), because it comes and goes with the pending change.
class CampaignsViewTest : public AdsViewsFixture
{
protected:
    // The screen on show with the account's campaigns listed.
    CampaignsView &listed()
    {
        view = std::make_unique<CampaignsView>(ready());
        view->resize(1000, 700);
        view->show();
        // An EXPECT, because the ASSERT macros leave with a bare return and this function has to
        // return a reference.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->shown() == CampaignsView::Shown::split; }, 5000));
        return *view;
    }
    // The screen on show over the live account, Brand chosen with its ad groups read.
    CampaignsView &brandChosen()
    {
        ready();
        // The order matters: ready() connects through its own routes and lists account 101 alone.
        // The live handlers and the second account are put in place after that, and stores() hands
        // back the workspace ready() made.
        live.serve(fake.server);
        fake.routeAccounts({{101, 7}, {202, 9}});
        view = std::make_unique<CampaignsView>(stores());
        view->resize(1000, 700);
        view->show();
        // Qt gives keyboard focus to widgets of the active window, and typeAndReturn() relies on
        // focus.
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(waitFor([&] { return view->shown() == CampaignsView::Shown::split; }));
        // The live account lists Brand first, so it is row 0.
        view->select(view->rows()[0]->campaign());
        EXPECT_TRUE(waitFor([&] { return view->detail()->adGroupRows().size() == 1; }));
        return *view;
    }
    // Confirms the sheet and waits until the change is sent and the account read back.
    void confirmAndWait()
    {
        // An ASSERT that fails here ends this helper but not the test that called it.
        ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); }));
        sheet()->confirmButton()->click();
        // Waits for both, as the store may still be sending when the sheet is checked. Lists read
        // again afterwards can still be loading, so callers wait for those themselves.
        ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    }
    static void typeAndReturn(MoneyField *field, const QString &text)
    {
        field->field()->setFocus();
        // Selecting everything makes the typed text replace the old amount instead of joining it.
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
        QTest::keyClick(field->field(), Qt::Key_Return);
    }
    // Null while no change is on show, so conditions test the pointer before using it.
    ASAConfirmSheet *sheet() const { return view->confirmation()->sheet(); }
    // Runs the event loop until the condition holds, for at most 5 seconds, and returns whether it
    // did.
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }

    std::unique_ptr<CampaignsView> view;
    LiveAccount live;

    // Members are destroyed in reverse order, which would take `live` before `view`. The reset
    // lets the screen go first, while the account and the stores of the base class still exist.
    ~CampaignsViewTest() override { view.reset(); }
};

} // namespace

TEST_F(CampaignsViewTest, TheScreenShowsWhatTheAccountAndStoreAllow)
{
    // Rows that settle which fact wins: without a usable account neither loading nor existing
    // campaigns matter, and once there are campaigns a running read no longer hides them.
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
    // Row 1 is Search, which is paused, so its menu offers "Resume" first.
    EXPECT_EQ(CampaignsView::menuTitles(screen.rows()[1]->campaign()),
              QStringList({QStringLiteral("Resume"), QStringLiteral("Delete Campaign")}));
}

TEST_F(CampaignsViewTest, PausingFromTheMenuAndConfirmingWithReturnSendsOnePutThenReadsTheListAgain)
{
    CampaignsView &screen = listed();
    // Taken once the list is on show, so a higher count later means a read caused by the change.
    const int listReads = requestsTo("POST", campaignsPath);
    // The first menu entry is the change of status; Brand is enabled, so it proposes a pause.
    screen.rowMenu(screen.rows()[0]->campaign())->actions().first()->trigger();
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); }));
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Update campaign"));
    EXPECT_EQ(sheet()->impactLine(), QStringLiteral("Cannot increase spend"));
    QTest::keyClick(sheet(), Qt::Key_Return);
    // The second Return arrives after the change was already confirmed and must not send it again;
    // the check for a single PUT below covers this.
    QTest::keyClick(sheet(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    const QList<Support::RecordedRequest> puts = requestsOf("PUT");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].path(), QStringLiteral("/v1/campaigns/1"));
    // The body holds the status alone, so a pause cannot alter the budget or the name along the
    // way.
    EXPECT_EQ(SearchAds::Testing::parsedBody(puts[0]), QJsonObject({{QStringLiteral("status"), QStringLiteral("PAUSED")}}));
    EXPECT_GT(requestsTo("POST", campaignsPath), listReads) << "the list is read again";
    EXPECT_TRUE(waitFor([&] { return screen.shown() == CampaignsView::Shown::split; }));
}

TEST_F(CampaignsViewTest, ADoubleClickOrReturnWithAClickSendsOnce)
{
    CampaignsView &screen = listed();
    // The answer takes 200 ms, so the clicks and the key press that follow arrive while the first
    // send is still running.
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), delayed(FakeReply::json(R"({"data":{}})"), 200));
    screen.toggleStatus(screen.rows()[0]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    QTest::mouseDClick(sheet()->confirmButton(), Qt::LeftButton);
    QTest::mouseClick(sheet()->confirmButton(), Qt::LeftButton);
    QTest::keyClick(sheet(), Qt::Key_Return);
    // A change on its way can no longer be cancelled, so the button is off until the answer comes.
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
    // The id tells one proposal from another even when both concern the same campaign.
    const QUuid shownFirst = sheet()->change().id;
    screen.deleteCampaign(brand); // the assistant or another screen proposes meanwhile
    EXPECT_NE(sheet()->change().id, shownFirst);
    EXPECT_EQ(sheet()->confirmButton()->text(), QStringLiteral("Delete campaign"));
    sheet()->confirmButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet() && !campaignStore->isSending(); }));
    // The pause was replaced before it was confirmed, so no PUT may exist; the one confirmation
    // belongs to the deletion shown at that time.
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 0);
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/v1/campaigns/1")), 1);

    // A proposal made while a send runs is kept and shown once the send is over.
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/2"), delayed(FakeReply::json(R"({"data":{}})"), 200));
    // The list is read again after the deletion. The fixed answer still holds both campaigns, so
    // row 1 is Search as before.
    ASSERT_TRUE(waitFor([&] { return screen.rows().size() == 2; }));
    screen.toggleStatus(screen.rows()[1]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    sheet()->confirmButton()->click();
    // Checked without waiting: the click itself has to start the send, otherwise the next proposal
    // would not arrive during it.
    ASSERT_TRUE(campaignStore->isSending());
    screen.deleteCampaign(brand);
    ASSERT_TRUE(waitFor([&] { return !campaignStore->isSending(); }));
    // An enabled confirm button marks the sheet as ready for the kept proposal and no longer busy
    // with the one just sent.
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->confirmButton()->isEnabled(); }));
    EXPECT_EQ(sheet()->change().kind, ASAChange::Kind::deleteCampaign);
    // The one DELETE is from the first half of the test; the kept proposal waits for its own
    // confirmation.
    EXPECT_EQ(requestsTo("DELETE", QStringLiteral("/v1/campaigns/1")), 1) << "nothing sent for it yet";
}

TEST_F(CampaignsViewTest, AFailureKeepsTheSheetWithTheStoreTextAndCancelDiscards)
{
    CampaignsView &screen = listed();
    // A refusal with status 400. Its field and message are joined into the text expected below,
    // "status: Campaign is deleted".
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"),
                      FakeReply::json(R"({"error":{"errors":[{"field":"status","message":"Campaign is deleted"}]}})", 400));
    screen.toggleStatus(screen.rows()[0]->campaign());
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    sheet()->confirm();
    // The button has to be usable again as well: a failed change stays pending and can be
    // confirmed once more.
    ASSERT_TRUE(waitFor([&] { return sheet()->failureText().has_value() && sheet()->confirmButton()->isEnabled(); }));
    EXPECT_EQ(sheet()->failureText(), QStringLiteral("status: Campaign is deleted"));
    // Escape acts as Cancel and must clear both the pending change and the error text in the
    // store.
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
    // 75 is above the current 50, so the sheet has to warn; the pause in an earlier test gives
    // "Cannot increase spend".
    EXPECT_EQ(sheet()->impactLine(), QStringLiteral("Can increase spend"));
    sheet()->cancelButton()->click();
    EXPECT_FALSE(campaignStore->pending());
    // A field can commit twice for one entry, on Return and on losing focus. The second commit
    // must not bring back the 75 that was just cancelled.
    cap->commit(); // the focus loss that follows
    EXPECT_FALSE(campaignStore->pending());
    EXPECT_TRUE(waitFor([&] { return !sheet(); }));
    EXPECT_EQ(requestsOf("PUT").size(), 0);
}

TEST_F(CampaignsViewTest, ChoosingACampaignReadsItsAdGroupsAndChoosingAGroupShowsItsKeywords)
{
    CampaignsView &screen = listed();
    screen.select(screen.rows()[0]->campaign());
    // Selecting starts a read of the ad groups, so the detail exists before its rows do.
    ASSERT_TRUE(waitFor([&] { return screen.detail()->adGroupRows().size() == 1; }));
    EXPECT_EQ(screen.detail()->subtitleText(), QStringLiteral("US  ·  1 ad group"));
    AdGroupRow *row = screen.detail()->adGroupRows().first();
    EXPECT_EQ(row->bidField()->text(), QStringLiteral("1.25"));
    row->choose();
    // choose() takes effect at once: the selection, the tint and the keyword section are checked
    // without a wait.
    EXPECT_EQ(screen.selectedAdGroup()->id, 11);
    EXPECT_TRUE(row->isSelected());
    ASSERT_TRUE(screen.detail()->keywordSection());
    // A comma stands in for the decimal point; the entry must still lead to a proposal for the ad
    // group.
    row->bidField()->setText(QStringLiteral("1,5"));
    row->bidField()->commit();
    ASSERT_TRUE(waitFor([&] { return sheet() != nullptr; }));
    EXPECT_EQ(sheet()->change().kind, ASAChange::Kind::updateAdGroup);
    // The chosen group belongs to Brand, so keeping it under Search would mix two campaigns.
    screen.select(screen.rows()[1]->campaign());
    EXPECT_FALSE(screen.selectedAdGroup()) << "another campaign clears the chosen group";
}

// Both ways of changing the account run through the same steps: leave a change of Brand
// unconfirmed, switch, and check that nothing of account 101 is shown or sent afterwards.
TEST_F(CampaignsViewTest, AnotherAccountDropsTheChoiceAndThePendingChangeAndListsItsOwnCampaigns)
{
    // The organisation chosen in Settings, or connect finding another account for the same credentials.
    const struct {
        const char *name;
        std::function<void(SearchAds::ASAStore &)> change;
    } ways[] = {
        {"organisation chosen", [](SearchAds::ASAStore &asa) { asa.setOrgId(9); }},
        {"connect finds another account",
         [this](SearchAds::ASAStore &asa) {
             fake.routeAccounts({{202, 9}}); // organisation 7 is no longer reachable
             Support::syncWait(asa.connect());
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        // Each round starts over from account 101, with new stores and a new screen.
        CampaignsView &screen = brandChosen();
        screen.detail()->adGroupRows().first()->choose();
        ASSERT_TRUE(waitFor([&] { return screen.detail()->keywordSection()->rows().size() == 1; }));
        screen.detail()->toggleStatus(); // Pause campaign, waiting for confirmation
        ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); }));
        // Cleared just before the switch, so the requests checked further down are those made
        // after it.
        fake.server.clearRequests();

        way.change(campaignStore->asa());
        // Checked without a wait: the pending change must be gone by the time the switch returns.
        EXPECT_FALSE(campaignStore->pending());
        EXPECT_TRUE(waitFor([&] { return !sheet(); }));
        EXPECT_EQ(screen.noticeText(), QStringLiteral("The Apple Ads account changed, so the change waiting for "
                                                      "confirmation was dropped: Update campaign Brand."));
        EXPECT_FALSE(screen.selectedCampaign());
        EXPECT_FALSE(screen.selectedAdGroup());
        EXPECT_FALSE(screen.detail());
        // Two conditions, because the old list of account 101 also shows as a split, but with two
        // rows.
        ASSERT_TRUE(waitFor([&] {
            return screen.shown() == CampaignsView::Shown::split && screen.rows().size() == 1;
        })) << "the screen reads the new account by itself";
        EXPECT_EQ(screen.rows()[0]->campaign().name, QStringLiteral("Other"));

        // Every request since the change acts for the new account, and only with its ids.
        screen.select(screen.rows()[0]->campaign());
        ASSERT_TRUE(screen.detail());
        screen.detail()->toggleStatus();
        // The new account's change goes through the usual confirmation, which shows that dropping
        // the old one left the sheet and the store working.
        confirmAndWait();
        const QList<Support::RecordedRequest> api = fake.apiRequests();
        ASSERT_FALSE(api.isEmpty());
        for (const Support::RecordedRequest &request : api) {
            // Requests to /v1/acls are exempt from the check of the account header; the others
            // must name account 202.
            if (request.path() != QStringLiteral("/v1/acls")) {
                EXPECT_EQ(request.header("X-AP-Context"), "adAccountId=202") << request.pathAndQuery.toStdString();
            }
        }
        const QList<Support::RecordedRequest> puts = requestsOf("PUT");
        // A single PUT, to 1101: the dropped pause of Brand was not sent along with the new
        // change.
        ASSERT_EQ(puts.size(), 1);
        EXPECT_EQ(puts[0].path(), QStringLiteral("/v1/campaigns/1101"));
        screen.dismissNotice();
        EXPECT_FALSE(screen.noticeText());
        // The next round's ready() replaces the stores this screen was built on, so the screen has
        // to go first.
        view.reset();
    }
}

TEST_F(CampaignsViewTest, AfterEachConfirmedChangeTheFieldsShowWhatWasReadBackAndTheListsTheirLoadingState)
{
    CampaignsView &screen = brandChosen();
    // The pointer is used to the end of the test, so the reads that follow must update this widget
    // and not put another in its place.
    CampaignDetailView *detail = screen.detail();

    // The daily cap, typed and confirmed: the campaign read back holds 35.
    typeAndReturn(detail->dailyCapField(), QStringLiteral("35"));
    confirmAndWait();
    // The campaign list is read again after a send and may show its loading state first.
    ASSERT_TRUE(waitFor([&] { return screen.shown() == CampaignsView::Shown::split; }));
    // "35" was typed but "35.00" arrived: the amount is sent with two decimals.
    EXPECT_EQ(live.cap, QStringLiteral("35.00"));
    EXPECT_EQ(screen.selectedCampaign()->dailyBudget, 35.0);
    ASSERT_TRUE(waitFor([&] { return detail->adGroupRows().size() == 1; })) << "its ad groups read again";
    // The field is filled from what the account returned, where the cap is now "35.00".
    EXPECT_EQ(detail->dailyCapField()->text(), QStringLiteral("35.00"));

    // An ad group's default bid: its list shows its loading state, never "No ad groups", then the
    // group as read back, still chosen.
    detail->adGroupRows().first()->choose();
    ASSERT_TRUE(waitFor([&] { return detail->keywordSection()->rows().size() == 1; }));
    typeAndReturn(detail->adGroupRows().first()->bidField(), QStringLiteral("1.5"));
    ASSERT_TRUE(waitFor([&] { return sheet() && sheet()->isVisible(); }));
    // These flags are set from the store's signals, since waitFor() looks at intervals and could
    // miss a state that lasts a moment.
    bool sawNoGroups = false;
    bool sawReading = false;
    QObject::connect(campaignStore.get(), &SearchAds::ASACampaignStore::readingChanged, detail, [&] {
        sawReading = sawReading || detail->showsAdGroupsReading();
    });
    QObject::connect(campaignStore.get(), &SearchAds::ASACampaignStore::adGroupsChanged, detail, [&] {
        // No rows and no loading state together would read as "this campaign has no ad groups",
        // which is wrong while the list is being fetched.
        sawNoGroups = sawNoGroups || (detail->adGroupRows().isEmpty() && !detail->showsAdGroupsReading());
    });
    confirmAndWait();
    // The live account's 150 ms delay keeps this state up long enough to be seen.
    EXPECT_TRUE(waitFor([&] { return detail->showsAdGroupsReading(); }));
    EXPECT_EQ(detail->subtitleText(), QStringLiteral("US  ·  1 ad group")) << "the count stays while reading";
    ASSERT_TRUE(waitFor([&] { return detail->adGroupRows().size() == 1; }));
    EXPECT_TRUE(sawReading);
    EXPECT_FALSE(sawNoGroups);
    EXPECT_FALSE(detail->showsAdGroupsReading());
    EXPECT_EQ(detail->adGroupRows().first()->bidField()->text(), QStringLiteral("1.50"));
    // The chosen group is held by the screen and by its keyword section; both must take the bid
    // read back, or one of them would go on working with 1.25.
    EXPECT_EQ(screen.selectedAdGroup()->defaultBidAmount, 1.5);
    EXPECT_EQ(detail->keywordSection()->adGroup().defaultBidAmount, 1.5);

    // A keyword's bid: "Reading keywords…" rather than "No keywords yet.", then the bid read back.
    KeywordSection *keywords = detail->keywordSection();
    // The section pointer is kept as well, so the keyword read has to refill this section.
    typeAndReturn(keywords->rows().first()->bidField(), QStringLiteral("2"));
    confirmAndWait();
    EXPECT_TRUE(waitFor([&] { return keywords->showsReading(); }));
    EXPECT_FALSE(keywords->showsEmptyText());
    ASSERT_TRUE(waitFor([&] { return keywords->rows().size() == 1; }));
    EXPECT_FALSE(keywords->showsReading());
    EXPECT_EQ(keywords->rows().first()->bidField()->text(), QStringLiteral("2.00"));

    // Excluded terms: read again and shown.
    detail->excludeTerms({QStringLiteral("free")}, QStringLiteral("EXACT"));
    confirmAndWait();
    EXPECT_TRUE(waitFor([&] { return detail->showsExcludedReading(); }));
    // The live account began with no excluded terms, so after the read its list is exactly the one
    // just added.
    ASSERT_TRUE(waitFor([&] { return detail->excludedTags()->items() == QStringList{QStringLiteral("free")}; }));
    EXPECT_FALSE(detail->showsExcludedReading());
}

TEST_F(CampaignsViewTest, ExcludedTermsAreLaidOutWholeEachTimeTheirListChanges)
{
    // Every chip shown at its size inside the list, none over another, and the list as tall as
    // its lines inside the detail's content: none of it half-clipped until the window is resized.
    const auto laidOutWhole = [](CampaignDetailView *detail, const QStringList &items) {
        FlowTagList *tags = detail->excludedTags();
        if (tags->items() != items || !tags->isVisible())
            return false;
        const QList<QWidget *> chips = tags->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        // The direct children are the chips, so a chip left over from the earlier list shows up as
        // a wrong count.
        if (chips.size() != items.size())
            return false;
        for (QWidget *chip : chips)
            if (!chip->isVisible() || chip->size() != chip->sizeHint() || !tags->rect().contains(chip->geometry()))
                return false;
        // Starting j at i + 1 compares each pair once: three chips give 0-1, 0-2 and 1-2.
        for (int i = 0; i < chips.size(); ++i)
            for (int j = i + 1; j < chips.size(); ++j)
                if (chips[i]->geometry().intersects(chips[j]->geometry()))
                    return false;
        // The list's rectangle is moved into the coordinates of the scrolled content, because its
        // own start at 0,0.
        const QRect inContent(tags->mapTo(detail->widget(), QPoint(0, 0)), tags->size());
        // A list of wrapping chips needs more height as it gets narrower, so its height is checked
        // against what its present width asks for.
        return tags->height() >= tags->heightForWidth(tags->width()) && detail->widget()->rect().contains(inContent);
    };
    // Set before the screen is built, so its first read already returns these eight terms of
    // different lengths.
    live.excluded = {QStringLiteral("free yoga"), QStringLiteral("pilates at home"), QStringLiteral("meditation timer"),
                     QStringLiteral("sleep sounds"), QStringLiteral("calm"), QStringLiteral("breathing exercises"),
                     QStringLiteral("stretching for runners"), QStringLiteral("mindfulness")};
    CampaignsView &screen = brandChosen();
    CampaignDetailView *detail = screen.detail();
    EXPECT_TRUE(waitFor([&] { return laidOutWhole(detail, live.excluded); })) << "the first list";

    // More terms excluded: the list is read again, with more chips.
    detail->excludeTerms({QStringLiteral("a much longer excluded search term"), QStringLiteral("short"),
                          QStringLiteral("third new term")},
                         QStringLiteral("EXACT"));
    confirmAndWait();
    // The bulk-create handler has added the three new terms to `live.excluded`, so eleven chips
    // are expected now.
    EXPECT_TRUE(waitFor([&] { return laidOutWhole(detail, live.excluded); })) << "the list read again";
}

// What a screen reader gets on the campaigns screen with a campaign and its ad group chosen, and in
// the two term popovers: every control has a name, taken from what it shows.
TEST_F(CampaignsViewTest, EveryControlOfTheChosenCampaignAndItsPopoversHasAName)
{
    CampaignsView &screen = brandChosen();
    CampaignDetailView *detail = screen.detail();
    AdGroupRow *group = detail->adGroupRows().first();
    group->choose();
    ASSERT_TRUE(waitFor([&] { return detail->keywordSection() != nullptr; }));
    const auto nameOf = [](QWidget *widget) {
        // Asks Qt's accessibility interface, the source a screen reader gets the name from.
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    const auto reread = screen.findChild<QToolButton *>(QStringLiteral("rereadButton"));
    // Searched by type without an object name, so it is the first tool button found in the detail;
    // the "More" expected below confirms the right one was met.
    const auto more = detail->findChild<QToolButton *>();
    // Three steps up from a row: the list's content, the viewport and the scroll area. If the
    // nesting changes, the cast gives null and the assertion below stops the test.
    const auto list = qobject_cast<QScrollArea *>(screen.rows().first()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(reread && more && list && detail->dailyCapField());
    const std::pair<QWidget *, QString> named[] = {
        {detail, QStringLiteral("Brand")},
        {screen.rows()[0], QStringLiteral("Brand")},
        {screen.rows()[1], QStringLiteral("Search")},
        {list, QStringLiteral("Campaigns")},
        {reread, QStringLiteral("Re-read the account")},
        {more, QStringLiteral("More")},
        {detail->dailyCapField()->field(), QStringLiteral("daily cap")},
        {group->bidField()->field(), QStringLiteral("default bid")},
    };
    for (const auto &[widget, name] : named)
        EXPECT_EQ(nameOf(widget).toStdString(), name.toStdString()) << widget->metaObject()->className();
    // ADD_FAILURE does not end the test, so one run reports each unnamed control found.
    for (const ScreenAudit::Finding &finding : ScreenAudit::unnamedControls(&screen, QStringLiteral("campaigns")))
        ADD_FAILURE() << finding.toString().toStdString();

    for (AddTermsButton *button : {detail->excludeButton(), detail->keywordSection()->addButton()}) {
        button->open();
        // The popover is audited once it is visible, and cancelled afterwards so that it is closed
        // before the next one opens.
        ASSERT_TRUE(waitFor([&] { return button->popover()->isVisible(); }));
        for (const ScreenAudit::Finding &finding : ScreenAudit::unnamedControls(button->popover(), button->text()))
            ADD_FAILURE() << finding.toString().toStdString();
        button->cancel();
    }
}

// The chosen group's row is tinted in the accent; its "Pause" in the accent still reads on the tint
// at 4.5:1 in both appearances and keeps the accent's hue.
TEST_F(CampaignsViewTest, TheChosenGroupsPauseReadsOnItsTintedRowInBothAppearances)
{
    CampaignsView &screen = brandChosen();
    AdGroupRow *group = screen.detail()->adGroupRows().first();
    group->choose();
    ASSERT_TRUE(group->isSelected());
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        // Children without colours of their own inherit the screen's palette, so the row and its
        // button follow.
        screen.setPalette(palette);
        const bool dark = Palette::appearanceOf(group->palette()) == Appearance::dark;
        // The row lies in the list box's faint fill over the detail's base.
        const QColor box = Palette::over(Palette::withOpacity(Palette::primary(palette), 0.02), palette.color(QPalette::Base));
        // Fills are laid from the bottom up: 2% of the text colour over the base gives the box,
        // then 6% of the accent over that gives the row the ink is measured on.
        const QColor row = Palette::over(Palette::withOpacity(Palette::accent(palette), 0.06), box);
        const QColor ink = group->statusButton()->inkColour();
        // 4.5:1 is the WCAG AA minimum for text of normal size.
        EXPECT_GE(Palette::contrastRatio(ink, row), 4.5) << (dark ? "dark" : "light");
        // Hue runs from 0 to 1, so 0.01 allows 3.6 degrees: the ink may get lighter or darker but
        // has to stay the accent's colour.
        EXPECT_NEAR(ink.hslHueF(), Palette::accent(palette).hslHueF(), 0.01) << dark;
    }
    group->setSelected(false);
    // The loop ended on the dark palette, so that is the accent to compare with.
    EXPECT_EQ(group->statusButton()->inkColour(), Palette::accent(Theme::darkPalette())) << "off the tint, the accent as it is";
}

// A failed read with no campaign to show: its message under the empty screen reads at 4.5:1 on
// every text background in both appearances, in the red of a failure.
TEST_F(CampaignsViewTest, AFailedReadsMessageReadsInBothAppearances)
{
    const QByteArray failure = "Something went wrong on the Apple Ads side while reading this.";
    Store::Workspace &workspace = ready();
    // Set after ready(), which gives the campaign list a working answer of its own, and before the
    // screen exists, so that its first read already fails.
    fake.server.route("POST", campaignsPath, FakeReply::text(failure, 500));
    view = std::make_unique<CampaignsView>(workspace);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(waitFor([&] { return view->emptyErrorText().has_value(); }));
    QLabel *message = nullptr;
    // The label is found by its text, which also proves that the server's message is shown
    // unchanged.
    for (QLabel *label : view->findChildren<QLabel *>())
        if (label->text() == QString::fromLatin1(failure))
            message = label;
    ASSERT_NE(message, nullptr);
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        view->setPalette(palette);
        const bool dark = Palette::appearanceOf(message->palette()) == Appearance::dark;
        // Taken from the role the label paints its text with, so the check holds whichever role
        // the screen has coloured.
        const QColor ink = message->palette().color(message->foregroundRole());
        // The message is measured against each background text may lie on, and the failing colour
        // is printed by name.
        for (const QColor &under : Palette::textBackgrounds(palette))
            EXPECT_GE(Palette::contrastRatio(ink, under), 4.5) << (dark ? "dark " : "light ") << under.name().toStdString();
        // The tolerance of 0.02 is 7.2 degrees of hue, so the red may be shifted in lightness for
        // contrast but must still be the failure's red.
        EXPECT_NEAR(ink.hslHueF(), Palette::poor().hslHueF(), 0.02) << dark;
    }
}

// A campaign list and a detail that fit show no scroll bar: nothing to scroll.
TEST_F(CampaignsViewTest, TheListAndTheDetailShowAScrollBarOnlyWhenTheyScroll)
{
    CampaignsView &screen = brandChosen();
    // Lets pending layout work finish, since scroll bars appear and disappear during layout.
    QCoreApplication::processEvents();
    // The same three steps up as in the accessibility test: content, viewport, scroll area.
    const auto list = qobject_cast<QScrollArea *>(screen.rows().first()->parentWidget()->parentWidget()->parentWidget());
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_FALSE(screen.detail()->verticalScrollBar()->isVisible());
    // 160 points of height are too few for the detail's content, while the width stays the same,
    // so the height alone brings the bar.
    screen.resize(1000, 160);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.detail()->verticalScrollBar()->isVisible()) << "a detail taller than its room scrolls";
}
