// Renders every state of the Apple Ads screens and sheets, in both appearances, to PNG files:
// velmora-searchads-gallery <output folder>. The stores are the real ones, reading a fake Apple
// Ads server on 127.0.0.1.

#include "AdsViewsFixture.h"

#include "SearchAds/ASAChange.h"
#include "Views/Kit/Theme.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/AdGroupRow.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/MoneyField.h"
#include "Views/SearchAds/NewAdGroupButton.h"
#include "Views/SearchAds/NewCampaignSheet.h"
#include "Views/SearchAds/PushToAdsSheet.h"
#include "Views/SearchAds/SearchAdsView.h"
#include "Views/SearchAds/StatusPill.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>

#include <cstdio>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using SearchAds::ASAChange;
using SearchAds::Testing::resultRows;
using SearchAds::Testing::searchTermRow;
using Support::FakeReply;

namespace {

// The scenes ignore the result. After a timeout of five seconds the picture is still taken, so a
// state that was never reached shows up in the image and not in the exit code.
bool waitFor(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 5000);
}

// Borrows the test fixture for its stores, fake server and sample data, without a test runner:
// main() builds one object per scene and calls a single scene method on it. A scene moves the real
// widgets from state to state by routing replies and pressing controls, and calls save() at each
// stop.
class Gallery final : public AdsViewsFixture
{
public:
    Gallery(QString out, QString appearance) : m_out(std::move(out)), m_appearance(std::move(appearance)) {}
    // GoogleTest declares this pure virtual, so the class needs a body for it before it can be
    // built directly.
    void TestBody() override {}
    // Turns false at the first picture that cannot be written and stays false, so main() can read
    // it once after the scene.
    bool ok = true;

    bool save(QWidget *widget, const QString &name)
    {
        // Gives the event loop 30 ms to finish layout and painting. Scenes that picture a loading
        // state must delay their reply by clearly more than this, or the answer lands before the
        // grab.
        QTest::qWait(30);
        const QString path = QStringLiteral("%1/%2-%3.png").arg(m_out, name, m_appearance);
        // The widget paints itself into the image, so other windows lying over it on the screen do
        // not get into the picture.
        const bool saved = widget->grab().save(path);
        std::printf("%s %s (%dx%d)\n", saved ? "wrote" : "FAILED", qPrintable(path), widget->width(), widget->height());
        ok = ok && saved;
        return saved;
    }

    // Two of the five basic rows have spend but no installs, so the pictures also show terms
    // without a cost per install. The full set adds a sixth row.
    QJsonArray reportRows(bool full)
    {
        QJsonArray rows{searchTermRow(QStringLiteral("habit tracker"), 1, 48200, 2210, 310, QStringLiteral("412.80")),
                        searchTermRow(QStringLiteral("daily planner"), 1, 12900, 540, 41, QStringLiteral("96.40")),
                        searchTermRow(QStringLiteral("todo list app"), 1, 8800, 260, 0, QStringLiteral("58.25")),
                        searchTermRow(QStringLiteral("focus timer"), 1, 2300, 95, 12, QStringLiteral("22.10")),
                        searchTermRow(QStringLiteral("pomodoro"), 1, 640, 18, 0, QStringLiteral("9.75"))};
        if (full)
            rows.append(searchTermRow(QStringLiteral("routine builder"), 1, 310, 7, 1, QStringLiteral("3.20")));
        return rows;
    }

    void page()
    {
        const QJsonArray everywhere{campaign(1, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {})};
        {
            // The settings callback is left empty, because the scene never presses the connect
            // button. The block ends the view before ready() is called again below.
            SearchAdsView view(ready(everywhere, false), {});
            view.resize(1180, 760);
            view.show();
            save(&view, QStringLiteral("page-connect"));
        }
        Store::Workspace &adsStores = ready(everywhere);
        // The 800 ms leave time to catch the loading state. The same answer, being empty, then
        // leads to the picture without activity.
        fake.server.route("POST", reportPath, delayed(FakeReply::json(resultRows({})), 800));
        {
            SearchAdsView view(adsStores, {});
            view.resize(1180, 760);
            view.show();
            waitFor([&] { return view.isLoading(); });
            save(&view, QStringLiteral("page-loading"));
            waitFor([&] { return !view.isLoading(); });
            save(&view, QStringLiteral("page-no-activity"));
        }
        Model::TrackedApp *app = addApp(1, QStringLiteral("Acme Habits"));
        addKeyword(app, QStringLiteral("habit tracker"), 2, 80, 60);
        addKeyword(app, QStringLiteral("daily planner"), 1, 70, 50);
        // The partial pass has to come first: the keywords added in the full pass stay in the
        // container, and in the other order they would show up in the partial picture too.
        for (const bool full : {false, true}) {
            if (full) {
                addKeyword(app, QStringLiteral("morning routine"), 14, 85, 30);
                addKeyword(app, QStringLiteral("streak app"), 0, 75, 20);
            }
            fake.server.route("POST", reportPath, FakeReply::json(resultRows(reportRows(full))));
            SearchAdsView view(adsStores, {});
            view.resize(1180, 900);
            view.show();
            // The stores are shared with the views before this one, which have already read a
            // report, so the scene asks for a load explicitly and does not rely on show() alone.
            // The local holds the task while the wait below runs the event loop, and it is
            // destroyed before the view.
            QCoro::Task<> forced = view.load(true);
            waitFor([&] { return view.state() == SearchAdsReport::PageState::data && !view.isLoading(); });
            save(&view, full ? QStringLiteral("page-full") : QStringLiteral("page-partial"));
            if (full) {
                // Costs per install in these rows are 412.80 / 310 = 1.33 for habit tracker, 22.10
                // / 12 = 1.84 for focus timer, 96.40 / 41 = 2.35 for daily planner and 3.20 for
                // routine builder. The two terms without installs have none.
                view.setSort(SearchAdsReport::Sort::cpi);
                save(&view, QStringLiteral("page-sorted-by-cpi"));
            }
        }
    }

    void campaigns()
    {
        {
            CampaignsView view(ready(defaultCampaigns(), false));
            view.resize(1000, 620);
            view.show();
            save(&view, QStringLiteral("campaigns-not-connected"));
        }
        {
            Store::Workspace &adsStores = ready();
            // Routed after ready(), so that the read made by the view, and not the setup, meets
            // the slow and empty answer.
            fake.server.route("POST", campaignsPath, delayed(FakeReply::json(R"({"data":[]})"), 600));
            CampaignsView view(adsStores);
            view.resize(1000, 620);
            view.show();
            waitFor([&] { return view.shown() == CampaignsView::Shown::loading; });
            save(&view, QStringLiteral("campaigns-loading"));
            fake.server.route("POST", campaignsPath, FakeReply::json(R"({"error":{"errors":[{"message":"Forbidden"}]}})", 403));
            // The first read has to end as empty before the account is read again; only the second
            // read is meant to show the failure.
            waitFor([&] { return view.shown() == CampaignsView::Shown::empty; });
            view.rereadAccount();
            // The view already shows the empty state from the first read. Waiting for loadError()
            // as well keeps the picture from being taken before the 403 has arrived.
            waitFor([&] { return view.shown() == CampaignsView::Shown::empty && campaignStore->loadError(); });
            save(&view, QStringLiteral("campaigns-empty-error"));
        }
        // One campaign is paused and targets three countries, so the list shows both statuses and
        // rows with different country counts.
        Store::Workspace &adsStores = ready({campaign(1, QStringLiteral("Brand — US"), QStringLiteral("ENABLED")),
                                     campaign(2, QStringLiteral("Competitors"), QStringLiteral("PAUSED"),
                                              {QStringLiteral("US"), QStringLiteral("GB"), QStringLiteral("CA")}),
                                     campaign(3, QStringLiteral("Discovery"), QStringLiteral("ENABLED"))});
        fake.routeRows(keywordsPath, QJsonArray{
            QJsonObject{{QStringLiteral("id"), 21}, {QStringLiteral("text"), QStringLiteral("habit tracker")},
                        {QStringLiteral("matchType"), QStringLiteral("EXACT")}, {QStringLiteral("status"), QStringLiteral("ACTIVE")},
                        {QStringLiteral("bidAmount"), money(QStringLiteral("1.80"))}},
            QJsonObject{{QStringLiteral("id"), 22}, {QStringLiteral("text"), QStringLiteral("daily planner")},
                        {QStringLiteral("matchType"), QStringLiteral("BROAD")}, {QStringLiteral("status"), QStringLiteral("PAUSED")},
                        {QStringLiteral("bidAmount"), money(QStringLiteral("0.95"))}}});
        fake.routeRows(negativesPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 31}, {QStringLiteral("text"), QStringLiteral("free")}},
                                                 QJsonObject{{QStringLiteral("id"), 32}, {QStringLiteral("text"), QStringLiteral("crack")}}});
        CampaignsView view(adsStores);
        view.resize(1100, 720);
        view.show();
        waitFor([&] { return view.shown() == CampaignsView::Shown::split; });
        save(&view, QStringLiteral("campaigns-list"));
        view.select(view.rows().first()->campaign());
        // The ad groups are read after the campaign is selected, and first() on an empty list is
        // not allowed, so the wait checks that rows exist.
        waitFor([&] { return view.detail() && !view.detail()->adGroupRows().isEmpty(); });
        view.detail()->adGroupRows().first()->choose();
        waitFor([&] { return view.detail()->keywordSection() != nullptr; });
        // The wait above only tells that the keyword section exists. The extra 200 ms give its
        // keywords and negatives time to come in.
        QTest::qWait(200);
        save(&view, QStringLiteral("campaigns-detail"));

        view.detail()->excludeButton()->open();
        view.detail()->excludeButton()->setEnteredText(QStringLiteral("free\ncheap"));
        save(view.detail()->excludeButton()->popover(), QStringLiteral("control-add-terms"));
        // Closed before the next control opens, so that only one of the two is up at a time.
        view.detail()->excludeButton()->cancel();
        view.detail()->newAdGroupButton()->open();
        view.detail()->newAdGroupButton()->nameField()->setText(QStringLiteral("Broad discovery"));
        // The search goes by type alone and takes the first match. QLabel is a QFrame too, so a
        // label added to this button could end up in the picture in place of the form. The result
        // is not checked for null, so the form has to be open at this point.
        save(view.detail()->newAdGroupButton()->findChild<QFrame *>(), QStringLiteral("control-new-ad-group"));
        view.detail()->newAdGroupButton()->cancel();
    }

    void confirmation()
    {
        // The campaign starts out paused, so that setting it to ENABLED below is a real change.
        const SearchAds::ASACampaign brand{1, QStringLiteral("Brand"), QStringLiteral("PAUSED"), {QStringLiteral("US")},
                                           20.0, QStringLiteral("USD"), 1};
        const SearchAds::ASAAdGroup group{11, 1, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.25, QStringLiteral("USD")};
        const struct {
            const char *name;
            ASAChange change;
            bool sending;
            std::optional<QString> failure;
        } sheets[] = {
            {"confirm-increases-note",
             *ASAChange::updateCampaign(brand, QStringLiteral("USD"), std::nullopt, std::nullopt, QStringLiteral("ENABLED")).change,
             false, std::nullopt},
            {"confirm-reduces", *ASAChange::addNegativeKeywords({QStringLiteral("free"), QStringLiteral("cheap")},
                                                                QStringLiteral("EXACT"), 1, QStringLiteral("Brand")).change,
             false, std::nullopt},
            {"confirm-neutral-keywords", *ASAChange::addKeywords({QStringLiteral("habit tracker"), QStringLiteral("daily planner")},
                                                                 QStringLiteral("EXACT"), std::nullopt, group,
                                                                 QStringLiteral("Brand")).change,
             false, std::nullopt},
            {"confirm-failure", ASAChange::deleteCampaign(brand), false,
             QStringLiteral("status: Campaign is deleted")},
            {"confirm-sending", ASAChange::deleteAdGroup(group), true, std::nullopt},
        };
        for (const auto &s : sheets) {
            // Both callbacks are empty, as no button is pressed here. The sending flag and the
            // failure text are fixed when the sheet is built, so each state needs a sheet of its
            // own.
            ASAConfirmSheet sheet(s.change, s.sending, s.failure, {}, {});
            sheet.show();
            save(&sheet, QString::fromUtf8(s.name));
        }
    }

    void controls()
    {
        // The strip lives on the stack and is the parent of the pills and fields, so they are
        // deleted along with it.
        QWidget strip;
        auto *row = new QHBoxLayout(&strip);
        row->addWidget(new StatusPill(QStringLiteral("ENABLED"), &strip));
        row->addWidget(new StatusPill(QStringLiteral("PAUSED"), &strip));
        // This local hides the fixture's money() helper for the rest of the method.
        auto *money = new MoneyField(QStringLiteral("default bid"), 1.25, QStringLiteral("USD"), {}, &strip);
        row->addWidget(money);
        row->addWidget(new MoneyField(QStringLiteral("daily cap"), 20, QStringLiteral("USD"), {}, &strip));
        strip.resize(420, 40);
        strip.show();
        // Asked for after show(), so that one field can be pictured with focus next to one at
        // rest.
        money->field()->setFocus();
        save(&strip, QStringLiteral("control-pills-and-money"));
    }

    void newCampaign()
    {
        Store::Workspace &adsStores = ready();
        {
            // No app has been added yet, so this sheet has none to offer. The apps come after it
            // is gone, and a new sheet is built to pick them up.
            NewCampaignSheet sheet(adsStores);
            sheet.show();
            save(&sheet, QStringLiteral("new-campaign-no-apps"));
        }
        // A test app gets no entry in the picker, so the sheet is prefilled from the second app.
        addApp(1, QStringLiteral("Idea"), true);
        addApp(2, QStringLiteral("Acme Habits"));
        NewCampaignSheet sheet(adsStores);
        sheet.show();
        save(&sheet, QStringLiteral("new-campaign-prefilled"));
        // Text after the number makes the cap unreadable: it is not cut down to 10, and the form
        // cannot be reviewed.
        sheet.budgetField()->setText(QStringLiteral("10 EUR"));
        save(&sheet, QStringLiteral("new-campaign-unreadable-cap"));
        sheet.appPicker()->showPopup();
        save(&sheet, QStringLiteral("new-campaign-picker-open"));
        sheet.appPicker()->hidePopup();
    }

    void pushToAds()
    {
        const QStringList terms{QStringLiteral("habit tracker"), QStringLiteral("daily planner"),
                                QStringLiteral("morning routine"), QStringLiteral("streaks")};
        {
            Store::Workspace &adsStores = ready(defaultCampaigns(), false);
            // The app is added here and outlives this sheet. The second half of the scene fetches
            // it again by its id, 2.
            PushToAdsSheet sheet(adsStores, terms, addApp(2, QStringLiteral("Acme Habits")));
            sheet.show();
            save(&sheet, QStringLiteral("push-not-connected"));
        }
        Store::Workspace &adsStores = ready();
        Model::TrackedApp *app = container->mainContext()->fetchApp(2);
        fake.server.route("POST", adGroupsPath, delayed(FakeReply::json(R"({"data":[]})"), 10));
        {
            PushToAdsSheet sheet(adsStores, terms, app);
            sheet.show();
            waitFor([&] { return sheet.campaignId().has_value(); });
            // An empty list of ad groups looks the same before and after the answer, so there is
            // no condition to wait for. The 100 ms outlast the 10 ms delay of the reply.
            QTest::qWait(100);
            save(&sheet, QStringLiteral("push-no-ad-groups"));
        }
        // A fresh campaign store, so the sheet loads the ad groups again: the workspace that pointed
        // at the old one goes first and stores() builds it again over the new one.
        testWorkspace.reset();
        campaignStore = std::make_unique<SearchAds::ASACampaignStore>(*store);
        // The route is replaced before the sheet is built, so its first read of the ad groups
        // already finds this one, with a default bid of 1.25.
        fake.routeRows(adGroupsPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 11},
                                                            {QStringLiteral("name"), QStringLiteral("Exact")},
                                                            {QStringLiteral("bidStrategy"),
                                                             QJsonObject{{QStringLiteral("bid"), money(QStringLiteral("1.25"))}}}}});
        // From here on a single sheet goes through the remaining states, and each picture builds
        // on the one before. The order of the steps is therefore part of what the images show.
        PushToAdsSheet sheet(stores(), terms, app);
        sheet.show();
        waitFor([&] { return sheet.adGroupsForCampaign().size() == 1; });
        // Index 0 is the entry without a choice; the only ad group comes after it.
        sheet.adGroupPicker()->setCurrentIndex(1);
        save(&sheet, QStringLiteral("push-existing-default-bid"));
        sheet.customBidSwitch()->setChecked(true);
        sheet.bidField()->setText(QStringLiteral("2,75"));
        save(&sheet, QStringLiteral("push-existing-custom-bid"));
        sheet.setDestination(PushToAdsSheet::Destination::newCampaign);
        save(&sheet, QStringLiteral("push-new-campaign"));
        // A cap of 0 cannot be reviewed, so this pictures the form with its cap refused.
        sheet.newBudgetField()->setText(QStringLiteral("0"));
        save(&sheet, QStringLiteral("push-new-campaign-invalid"));
    }

    void report()
    {
        Store::Workspace &adsStores = ready();
        Model::TrackedApp *app = addApp(2, QStringLiteral("Acme Habits"));
        // The 600 ms outlast the short wait inside save(), so the next picture is taken while the
        // campaigns are still being read.
        fake.server.route("POST", campaignsPath, delayed(FakeReply::json(R"({"data":[]})"), 600));
        {
            ASAReportView sheet(adsStores, app);
            sheet.show();
            save(&sheet, QStringLiteral("report-loading-campaigns"));
            waitFor([&] { return !sheet.isLoadingCampaigns(); });
        }
        // Put back before the second sheet is built, because each sheet reads the campaigns for
        // itself. With two campaigns none is chosen, which is the state pictured next.
        fake.routeRows(campaignsPath, defaultCampaigns());
        ASAReportView sheet(adsStores, app);
        sheet.show();
        waitFor([&] { return !sheet.isLoadingCampaigns(); });
        save(&sheet, QStringLiteral("report-pick-campaign"));
        sheet.setSelectedCampaign(1);
        fake.server.route("POST", reportPath, delayed(FakeReply::json(resultRows(reportRows(true))), 500));
        // Started directly and not through the button. A QCoro task begins at once and runs to its
        // first suspension, so the report is under way when save() is called, and the 500 ms delay
        // keeps it so.
        QCoro::Task<> run = sheet.runReport();
        save(&sheet, QStringLiteral("report-running"));
        waitFor([&] { return !sheet.isRunningReport(); });
        // Terms are ticked only after the run has ended, when their rows are in the list.
        sheet.toggle(QStringLiteral("habit tracker"));
        sheet.toggle(QStringLiteral("focus timer"));
        save(&sheet, QStringLiteral("report-terms-ticked"));
        // The sheet keeps its ticks from here on, so the empty and the failed run are pictured
        // with two terms still selected.
        fake.server.route("POST", reportPath, FakeReply::json(resultRows({})));
        QCoro::Task<> empty = sheet.runReport();
        waitFor([&] { return !sheet.isRunningReport(); });
        save(&sheet, QStringLiteral("report-empty"));
        fake.server.route("POST", reportPath, FakeReply::json(R"({"error":{"errors":[{"message":"Not authorized"}]}})", 403));
        QCoro::Task<> failed = sheet.runReport();
        waitFor([&] { return !sheet.isRunningReport(); });
        save(&sheet, QStringLiteral("report-failure"));
    }

private:
    QString m_out;
    QString m_appearance;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Theme::install();
    const QString out =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/searchads-gallery");
    // The result is not checked: if the folder cannot be made, the saves into it fail and are
    // reported one by one.
    QDir().mkpath(out);
    bool ok = true;
    for (const char *name : {"light", "dark"}) {
        const QString appearance = QLatin1String(name);
        // Applied before a scene builds its widgets, so that they are created in the right
        // appearance from the start.
        Theme::applyAppearance(appearance);
        const auto scene = [&](void (Gallery::*render)()) {
            // A new object for each scene gives it stores, routes and apps of its own, so nothing
            // added by one scene shows up in the pictures of the next.
            Gallery gallery(out, appearance);
            (gallery.*render)();
            // Joined with the earlier result, so one failed picture is enough for a non-zero exit
            // code, while the remaining scenes still run.
            ok = gallery.ok && ok;
        };
        scene(&Gallery::page);
        scene(&Gallery::campaigns);
        scene(&Gallery::confirmation);
        scene(&Gallery::controls);
        scene(&Gallery::newCampaign);
        scene(&Gallery::pushToAds);
        scene(&Gallery::report);
    }
    return ok ? 0 : 1;
}
