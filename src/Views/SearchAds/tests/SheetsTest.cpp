/*
 * Drives the dialogs for creating a campaign, pushing terms to ads, confirming a change and
 * tracking reported terms, over stores that talk to a fake ads server. Input rules are checked
 * first through static functions, with tables of typed text, and then through the real fields and
 * buttons. The two forms that change something on the ad account end in a pending change on
 * campaignStore, so tests inspect its kind and request body there. The report sheet reads from the
 * server itself and writes tracked keywords to the model container. Waiting runs the event loop,
 * without which no reply would arrive.
 */
#include "AdsViewsFixture.h"

#include "SearchAds/ASAChange.h"
#include "Views/Kit/Placement.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/NewCampaignSheet.h"
#include "Views/SearchAds/PushToAdsSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using SearchAds::ASAChange;
using SearchAds::Testing::resultRows;
using SearchAds::Testing::searchTermRow;
using Support::FakeReply;

namespace {

class SheetsTest : public AdsViewsFixture
{
protected:
    bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 5000); }
    QStringList trackedTexts(Model::TrackedApp *app) const
    {
        // Sorted, so that callers can compare against a fixed list without relying on the order in
        // which keywords are fetched.
        QStringList texts;
        for (const Model::Keyword *keyword : container->mainContext()->fetchAllKeywords())
            if (keyword->app() == app)
                texts.append(keyword->text());
        texts.sort();
        return texts;
    }
};

} // namespace

TEST_F(SheetsTest, NewCampaignCountriesAndReviewRules)
{
    // Commas and spaces both separate codes, and lower case is raised. In the third row USA and G
    // are dropped for not having two letters, while the repeated us stays in twice: this function
    // does not remove duplicates.
    const struct {
        const char *typed;
        QStringList codes;
    } countries[] = {
        {"us, gb,ca", {QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("CA")}},
        {"us gb ca", {QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("CA")}},
        {"USA, G, us,us", {QStringLiteral("US"), QStringLiteral("US")}},
        {" , ,", {}},
    };
    for (const auto &c : countries)
        EXPECT_EQ(NewCampaignSheet::countries(QString::fromUtf8(c.typed)), c.codes) << c.typed;
    const QStringList us{QStringLiteral("US")};
    // A review needs a name that is not blank, an app, at least one country and a readable
    // positive budget. A comma works as the decimal mark, but a leading space or a currency code
    // makes the text unreadable. The last two rows mark the lower edge: 0.004 USD rounds to 0.00
    // and is refused, while 0.005 rounds to 0.01 and passes.
    const struct {
        const char *name;
        bool app;
        QStringList codes;
        const char *budget;
        bool can;
    } reviews[] = {
        {"Brand", true, us, "12,5", true}, {"Brand", true, us, "0", false},     {"Brand", true, us, "-1", false},
        {"Brand", true, us, "", false},     {"Brand", true, us, "10 EUR", false}, {"Brand", true, us, " 10", false},
        {"Brand", true, us, "inf", false},  {"  ", true, us, "10", false},        {"Brand", false, us, "10", false},
        {"Brand", true, {}, "10", false},   {"Brand", true, us, "0.004", false}, {"Brand", true, us, "0.005", true},
    };
    for (const auto &c : reviews)
        EXPECT_EQ(NewCampaignSheet::canCreate(QString::fromUtf8(c.name), c.app, c.codes, QString::fromUtf8(c.budget),
                                              QStringLiteral("USD")),
                  c.can)
            << c.name << "|" << c.budget;
}

TEST_F(SheetsTest, NewCampaignProposesWhatItsPickerShows)
{
    Store::Workspace &adsStores = ready();
    // The third argument makes this a test app. It is also the selected one, so the sheet has to
    // pass over the current selection and propose the other app.
    Model::TrackedApp *test = addApp(1, QStringLiteral("Idea"), true);
    Model::TrackedApp *shipped = addApp(2, QStringLiteral("Acme Notes"));
    appStore().setSelectedApp(test);
    NewCampaignSheet sheet(adsStores);
    sheet.show();
    EXPECT_EQ(sheet.selectedApp(), shipped) << "a selected test app has no entry, so it is not preselected";
    EXPECT_EQ(sheet.appPicker()->count(), 2);
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Acme Notes"));
    EXPECT_EQ(sheet.countriesField()->text(), QStringLiteral("US"));
    EXPECT_EQ(sheet.currency(), QStringLiteral("USD"));
    // The comma is read as a decimal mark, so the note shows $12.50, in the currency of the
    // account.
    sheet.budgetField()->setText(QStringLiteral("12,5"));
    EXPECT_EQ(sheet.spendNote(), QStringLiteral("Once started it can spend up to $12.50 a day."));
    ASSERT_TRUE(sheet.reviewButton()->isEnabled());
    // Return in a text field does the same as the review button: it leaves the proposal in the
    // store as a pending change, and the user still has to confirm it.
    QTest::keyClick(sheet.nameField(), Qt::Key_Return);
    ASSERT_TRUE(campaignStore->pending());
    EXPECT_EQ(campaignStore->pending()->kind, ASAChange::Kind::createCampaign);
    EXPECT_EQ(campaignStore->pending()->request.body.value(QStringLiteral("promotedObjectId")).toString(), QStringLiteral("2"));
    EXPECT_EQ(requestsOf("POST").size(), 0) << "nothing is sent from the form";
}

TEST_F(SheetsTest, EverySheetOpensCentredOverItsWindowOnItsScreen)
{
    Store::Workspace &adsStores = ready();
    Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Notes"));
    // Filled in by hand, since the confirm sheet only has to display it here; no store ever gets
    // to see this change.
    ASAChange change;
    change.id = QUuid::createUuid();
    change.kind = ASAChange::Kind::updateCampaign;
    change.summary = QStringLiteral("Raise the daily budget of Brand");
    change.details = {QStringLiteral("Daily budget: $20.00 → $35.00")};
    change.impact = SearchAds::ASASpendImpact::increases;
    QWidget window;
    window.resize(700, 560);
    window.move(40, 30);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Case {
        const char *name;
        // Creation is put off until the loop calls it, so that only one sheet exists at a time and
        // the window is already on screen when the sheet is built.
        std::function<QDialog *()> open;
    };
    const Case cases[] = {
        {"push to ads", [&] { return new PushToAdsSheet(adsStores, {QStringLiteral("yoga")}, app, &window); }},
        {"confirm change", [&] { return new ASAConfirmSheet(change, false, std::nullopt, [](QUuid) {}, [] {}, &window); }},
        {"report", [&] { return new ASAReportView(adsStores, app, &window); }},
        {"new campaign", [&] { return new NewCampaignSheet(adsStores, &window); }},
    };
    for (const Case &c : cases) {
        QDialog *sheet = c.open();
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet)) << c.name;
        // Handles events still queued after the exposure, so a late move or resize is in before
        // the geometry is read.
        QCoreApplication::processEvents();
        const QRect available = availableArea(&window);
        EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::FramelessWindowHint)) << c.name << ": no window manager frame";
        // The expected place is worked out from the size the sheet really took, so the test holds
        // for sheets of different sizes.
        EXPECT_EQ(sheet->geometry(), sheetPlacement(window.geometry(), sheet->size(), available)) << c.name;
        EXPECT_TRUE(available.contains(sheet->frameGeometry())) << c.name;
        delete sheet;
    }
}

TEST_F(SheetsTest, PushingToAnExistingAdGroupBuildsTheKeywordsChange)
{
    const QString usd = QStringLiteral("USD");
    // customBid() gives a number only when the switch is on and the text reads as a positive
    // amount of at least one cent after rounding. In the other cases it gives nothing, and the
    // terms fall back to the default bid of the ad group.
    EXPECT_EQ(PushToAdsSheet::customBid(true, QStringLiteral("2,75"), usd), 2.75);
    for (const char *text : {"0", "-1", "abc", "inf", " 2", "0.004"})
        EXPECT_FALSE(PushToAdsSheet::customBid(true, QString::fromUtf8(text), usd)) << text;
    EXPECT_FALSE(PushToAdsSheet::customBid(false, QStringLiteral("2"), usd));
    EXPECT_EQ(PushToAdsSheet::subtitle(1, QStringLiteral("Acme Notes"), QStringLiteral("US")),
              QStringLiteral("1 term from Acme Notes, US"));

    Store::Workspace &adsStores = ready();
    Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Notes"));
    PushToAdsSheet sheet(adsStores, {QStringLiteral("Yoga Mat"), QStringLiteral("pilates")}, app);
    sheet.show();
    // The campaigns and the ad groups of the chosen one come from the server, so both have to be
    // in before the picker has anything to choose.
    ASSERT_TRUE(waitFor([&] { return sheet.campaignId() == 1 && sheet.adGroupsForCampaign().size() == 1; }));
    EXPECT_EQ(sheet.subtitleText(), QStringLiteral("2 terms from Acme Notes, US"));
    EXPECT_FALSE(sheet.canReview()) << "no ad group chosen yet";
    // Entry 0 stands for no choice, as the check before it shows, so the first ad group is at
    // index 1.
    sheet.adGroupPicker()->setCurrentIndex(1);
    EXPECT_EQ(sheet.defaultBidNote(), QStringLiteral("They will bid the ad group default, $1.25."));
    sheet.customBidSwitch()->setChecked(true);
    // An unusable custom bid does not block the review. The bid is left out instead, and the
    // details name the ad group default.
    sheet.bidField()->setText(QStringLiteral("0"));
    ASSERT_TRUE(sheet.reviewButton()->isEnabled());
    sheet.reviewButton()->click();
    ASSERT_TRUE(campaignStore->pending());
    const ASAChange change = *campaignStore->pending();
    EXPECT_EQ(change.kind, ASAChange::Kind::addKeywords);
    EXPECT_TRUE(change.details.join(QLatin1Char('\n')).contains(QStringLiteral("(ad group default)")))
        << "a bid of 0 counts as none";
    EXPECT_EQ(change.request.path, QStringLiteral("keywords/bulk-create"));
}

TEST_F(SheetsTest, PushingIntoANewCampaignUsesTheChosenCampaignsCurrency)
{
    Store::Workspace &adsStores = ready();
    Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Notes"));
    PushToAdsSheet sheet(adsStores, {QStringLiteral("yoga")}, app);
    sheet.show();
    ASSERT_TRUE(waitFor([&] { return sheet.campaignId() == 1; }));
    sheet.setDestination(PushToAdsSheet::Destination::newCampaign);
    // The proposed name joins the app's name and the country code.
    EXPECT_EQ(sheet.newCampaignNameField()->text(), QStringLiteral("Acme Notes US"));
    // None of these caps may be reviewed. Unlike a bid, a daily budget has no default to fall back
    // on, so an unreadable or zero amount has to stop the form.
    for (const char *cap : {"0", "-3", "", "ten", " 5", "inf", "0.004"}) {
        sheet.newBudgetField()->setText(QString::fromUtf8(cap));
        EXPECT_FALSE(sheet.canReview()) << cap;
    }
    sheet.newBudgetField()->setText(QStringLiteral("12,5"));
    ASSERT_TRUE(sheet.canReview());
    QTest::keyClick(sheet.newBudgetField(), Qt::Key_Return);
    ASSERT_TRUE(campaignStore->pending());
    const ASAChange change = *campaignStore->pending();
    EXPECT_EQ(change.kind, ASAChange::Kind::createCampaign);
    const QJsonObject body = change.request.body;
    EXPECT_EQ(body[QStringLiteral("targeting")][QStringLiteral("countryOrRegion")][QStringLiteral("include")].toArray(),
              QJsonArray({QStringLiteral("US")}));
    // The typed "12,5" goes out as the text "12.50", with a decimal point and two places, beside
    // the currency.
    EXPECT_EQ(body[QStringLiteral("dailyBudget")][QStringLiteral("value")].toObject(),
              QJsonObject({{QStringLiteral("amount"), QStringLiteral("12.50")}, {QStringLiteral("currency"), QStringLiteral("USD")}}));
}

TEST_F(SheetsTest, ReportTracksTheTickedTermsOneKeywordEach)
{
    EXPECT_EQ(ASAReportView::trackTitle(1), QStringLiteral("Track 1 Term"));
    EXPECT_EQ(ASAReportView::trackTitle(0), QStringLiteral("Track 0 Terms"));
    // With a single campaign in the account the sheet selects it by itself, which is why the run
    // button works without a choice here.
    Store::Workspace &adsStores = ready({campaign(1, QStringLiteral("Brand"), QStringLiteral("ENABLED"))});
    Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Notes"));
    appStore().setSelectedApp(app);
    // The first term holds a comma, to check that it is not split when tracked. The second has 0
    // impressions and 0 taps, so its tap rate has to come out as 0.0% and not as a division by
    // zero.
    fake.server.route("POST", reportPath,
                      FakeReply::json(resultRows({searchTermRow(QStringLiteral("yoga, pilates"), 1, 1234, 40, 1),
                                                  searchTermRow(QStringLiteral("mat"), 1, 0, 0, 3)})));
    auto *sheet = new ASAReportView(adsStores, app);
    sheet->show();
    ASSERT_TRUE(waitFor([&] { return !sheet->isLoadingCampaigns(); }));
    EXPECT_EQ(sheet->selectedCampaign(), 1) << "the only campaign is chosen";
    ASSERT_TRUE(sheet->runButton()->isEnabled());
    sheet->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->isRunningReport(); }));
    ASSERT_EQ(sheet->rows().size(), 2);
    EXPECT_EQ(ASAReportView::termDetail(sheet->terms()[0]), QStringLiteral("1 installs · 1,234 impr"));
    EXPECT_EQ(ASAReportView::termHelp(sheet->terms()[1]), QStringLiteral("TTR 0.0%"));
    sheet->toggle(QStringLiteral("yoga, pilates"));
    sheet->toggle(QStringLiteral("mat"));
    EXPECT_EQ(sheet->trackButton()->text(), QStringLiteral("Track 2 Terms"));

    // Ticks survive a new run, also of terms it no longer lists; a failure after a success keeps them.
    fake.server.route("POST", reportPath, FakeReply::json(resultRows({searchTermRow(QStringLiteral("mat"), 1)})));
    sheet->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->isRunningReport(); }));
    // "yoga, pilates" is missing from the second report yet still counts, so the ticks are kept by
    // term and not by row.
    EXPECT_EQ(sheet->selected().size(), 2);
    fake.server.route("POST", reportPath, FakeReply::json(R"({"error":{"errors":[{"message":"Report failed"}]}})", 500));
    sheet->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->isRunningReport(); }));
    EXPECT_TRUE(sheet->error().has_value());
    EXPECT_EQ(sheet->footerText(), QStringLiteral("Last 30 days"));
    // Return tracks the ticked terms even though the last run failed, and then closes the sheet.
    // Closing only hides it, so the test deletes it at the end.
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(trackedTexts(app), QStringList({QStringLiteral("mat"), QStringLiteral("yoga, pilates")}))
        << "a term holding a comma stays one keyword";
    EXPECT_TRUE(sheet->isHidden());
    delete sheet;
}

TEST_F(SheetsTest, ReportStatesAndASheetClosedMidReport)
{
    Store::Workspace &adsStores = ready();
    Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Notes"));
    auto *sheet = new ASAReportView(adsStores, app);
    sheet->show();
    ASSERT_TRUE(waitFor([&] { return !sheet->isLoadingCampaigns(); }));
    // The default setup has two campaigns, so the sheet leaves the choice to the user and blocks
    // the run until one is made.
    EXPECT_FALSE(sheet->selectedCampaign()) << "two campaigns: none chosen";
    EXPECT_FALSE(sheet->runButton()->isEnabled());
    EXPECT_EQ(sheet->placeholderText(), QStringLiteral("Pick a campaign and run the report"));
    sheet->setSelectedCampaign(2);
    sheet->runButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->isRunningReport(); }));
    // A report without rows is told through error() as well, with a fixed text, although the
    // request itself succeeded.
    EXPECT_EQ(sheet->error(), ASAReportView::emptyReportText);

    // The 300 ms delay makes sure that the answer is still on its way when Escape closes the sheet
    // and it is deleted.
    fake.server.route("POST", reportPath,
                      delayed(FakeReply::json(resultRows({searchTermRow(QStringLiteral("late"), 2)})), 300));
    sheet->runButton()->click();
    ASSERT_TRUE(sheet->isRunningReport());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isHidden());
    delete sheet;
    QTest::qWait(500); // the report ends with nothing left to write to
    // One request came from the empty run and one from the run that was cut short; closing the
    // sheet sent no other.
    EXPECT_EQ(requestsTo("POST", reportPath), 2);
}
