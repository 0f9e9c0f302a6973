// Plays the Apple Ads road in the real workspace window with synthetic mouse and key events,
// against a fake Apple Ads server on 127.0.0.1 (in this process) and a fixture workspace:
//   1. the Search Ads page with its totals, where-to-act cards and search-term table;
//   2. the Campaigns section; a campaign paused from its row menu and confirmed with Return (the
//      server must record exactly one PUT with {"status":"PAUSED"}, then the list is read again);
//   3. two keywords pushed from the keyword table (Tab to the ad group picker, Return to review),
//      which then wait on Campaigns for confirmation (Escape discards);
//   4. the search-term report sheet, two terms ticked and tracked with Return;
//   5. Escape closes the new-campaign sheet.
// Saves a PNG of the screen and of the window after each step.
//
// usage: velmora-searchads-road <output folder>   (on an X display, e.g. xvfb-run)
// Exits 0 when every step was seen through; otherwise prints the step that failed and exits 1.

#include "AdsAccountFixture.h"

#include "App/VelmoraApp.h"
#include "App/WorkspacePage.h"
#include "App/WorkspaceParts.h"
#include "App/WorkspaceWindow.h"
#include "Model/Keychain.h"
#include "Model/Keyword.h"
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/KeywordWorkspace.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/ConfirmationPresenter.h"
#include "Views/SearchAds/NewCampaignSheet.h"
#include "Views/SearchAds/PushToAdsSheet.h"
#include "Views/SearchAds/SearchAdsView.h"
#include "Views/Shell/ContentView.h"

#include "ScenarioSupport.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace Velmora;
using SearchAds::Testing::FakeAppleAds;

namespace {

using namespace Velmora::Scenario;

constexpr int patience = 10000;

// A click at a point of the widget (a segment, a menu entry).
void clickAt(QWidget *widget, QPoint at)
{
    mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    mouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
    pump(60);
}

// A key where the keyboard focus is, in the active window. A key that may come after the sheet
// already closed (a second Return while a change is sent) is optional.
enum class KeyTarget { required, optional };
void keyToFocus(int code, KeyTarget need = KeyTarget::required)
{
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
    // Without a window manager a new sheet may not become the active window; the key then goes
    // where the sheet on top keeps its focus.
    if (!target) {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget) && widget->isVisible())
                target = widget->focusWidget() ? widget->focusWidget() : widget;
    }
    if (!target && need == KeyTarget::optional)
        return;
    if (!target)
        fail(QStringLiteral("no window takes the key"));
    key(target, code);
    pump(80);
}

// The workspace the window opens on: one app with measured keywords in the US storefront.
void writeWorkspace(const QString &path, const QDateTime &now)
{
    QString error;
    std::unique_ptr<Model::ModelContainer> container = Model::ModelContainer::open(path, &error);
    if (!container)
        fail(error);
    Model::ModelContext &context = *container->mainContext();
    Model::TrackedApp::Data data;
    data.trackId = 1450000001;
    data.name = QStringLiteral("Acme Habits");
    data.dateAdded = now;
    auto *app = context.insert(std::make_unique<Model::TrackedApp>(data));
    const struct {
        const char *text;
        int position;
        int demand;
        int difficulty;
    } keywords[] = {{"habit tracker", 2, 80, 60}, {"daily planner", 1, 70, 50}, {"morning routine", 14, 85, 30},
                    {"streak counter", 0, 75, 20}, {"sleep sounds", 31, 40, 70}};
    for (const auto &k : keywords) {
        auto *keyword = context.insert(std::make_unique<Model::Keyword>(QLatin1String(k.text), QStringLiteral("us"), now));
        keyword->setApp(app);
        keyword->setCurrentPosition(k.position);
        keyword->setCurrentDemand(k.demand);
        keyword->setCurrentDifficulty(k.difficulty);
        keyword->setLastUpdated(now);
    }
    if (!context.save())
        fail(QStringLiteral("writing the fixture workspace"));
}

template<class Sheet>
Sheet *openSheet(const QString &step)
{
    Sheet *sheet = nullptr;
    waitFor(step, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<Sheet *>(widget); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    }, patience);
    return sheet;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    prepareOfflineRoad();
    roadName = QStringLiteral("search ads road");
    outputDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/searchads-shots");
    QDir().mkpath(outputDir);

    QTemporaryDir home;
    FakeAppleAds fake;
    Scenario::routeAdsAccount(fake);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    writeWorkspace(home.filePath(QStringLiteral("workspace.sqlite")), now);
    auto secrets = std::make_shared<Support::InMemorySecretStore>();
    Model::Keychain::setStore(secrets);
    std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::fromFile(home.filePath(QStringLiteral("settings.ini")));
    for (const auto &[key, value] : QList<std::pair<QString, QVariant>>{
             {QStringLiteral("onboarding.completed"), true},
             {QStringLiteral("tutorial.seen"), true},
             {QStringLiteral("settings.analyticsEnabled"), false},
             {QStringLiteral("settings.autoRefreshEnabled"), false},
             {QStringLiteral("settings.weeklyRefreshEnabled"), false},
             {QStringLiteral("settings.mcpEnabled"), false}})
        defaults->setValue(key, value);
    Scenario::connectToAdsAccount(fake, *defaults, *secrets);

    App::VelmoraApp::Environment environment;
    environment.databasePath = home.filePath(QStringLiteral("workspace.sqlite"));
    environment.defaults = defaults;
    environment.configureParts = &App::WorkspaceParts::configure;
    environment.configureAdsParts = &App::WorkspaceParts::configureAds;
    environment.trayAvailable = false;
    environment.quit = [] {};
    environment.capture = [](const QString &) {};
    environment.storeEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    environment.asaEnvironment.capture = [](const QString &, const Model::AnalyticsProperties &) {};
    QString error;
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(std::move(environment), &error);
    if (!velmora)
        fail(error);
    Store::AppStore &store = velmora->store();
    waitFor(QStringLiteral("Apple Ads connects"), [&] {
        return velmora->asa().state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected;
    }, patience);
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->move(0, 0);
    window->resize(1400, 860);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, patience);
    Views::ContentView *content = window->content();

    // 1. The Search Ads page.
    store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    Views::SearchAdsView *page = nullptr;
    waitFor(QStringLiteral("the search-term performance is on the page"), [&] {
        page = content->findChild<Views::SearchAdsView *>();
        return page && page->state() == Views::SearchAdsReport::PageState::data;
    }, patience);
    shot(QStringLiteral("1-search-terms"), window);

    // 2. Campaigns; pause the first from its row menu and confirm with Return.
    auto *sections = page->findChild<Views::WorkspaceSegmentedControl *>();
    clickAt(sections, sections->segmentRect(1).center().toPoint());
    Views::CampaignsView *campaigns = page->campaignsView();
    waitFor(QStringLiteral("the campaigns are listed"),
            [&] { return campaigns && campaigns->shown() == Views::CampaignsView::Shown::split; }, patience);
    shot(QStringLiteral("2-campaigns"), window);
    Views::CampaignRow *brand = campaigns->rows().first();
    QMenu *menu = campaigns->rowMenu(brand->campaign());
    menu->popup(brand->mapToGlobal(QPoint(60, brand->height() / 2)));
    waitFor(QStringLiteral("the row menu is open"), [&] { return menu->isVisible(); }, patience);
    shot(QStringLiteral("3-row-menu"), window);
    clickAt(menu, menu->actionGeometry(menu->actions().first()).center());
    auto *confirm = openSheet<Views::ASAConfirmSheet>(QStringLiteral("the confirmation shows the pause"));
    shot(QStringLiteral("4-confirm-pause"), window);
    const int listReads = fake.server.requestCount("POST", QStringLiteral("/v1/campaigns/query"));
    confirm->activateWindow();
    confirm->confirmButton()->setFocus();
    keyToFocus(Qt::Key_Return);
    keyToFocus(Qt::Key_Return, KeyTarget::optional); // a second Return while it sends
    waitFor(QStringLiteral("the pause is sent and the sheet closed"),
            [&] { return !campaigns->confirmation()->sheet() && !velmora->campaignStore().isSending(); }, patience);
    const QList<Support::RecordedRequest> puts = [&] {
        QList<Support::RecordedRequest> found;
        for (const Support::RecordedRequest &request : fake.server.requests())
            if (request.method == "PUT")
                found.append(request);
        return found;
    }();
    if (puts.size() != 1 || SearchAds::Testing::parsedBody(puts.first()) != QJsonObject{{QStringLiteral("status"), QStringLiteral("PAUSED")}})
        fail(QStringLiteral("one PUT with {\"status\":\"PAUSED\"} (saw %1)").arg(puts.size()));
    note(QStringLiteral("the server recorded one PUT %1 %2").arg(puts.first().path(), QString::fromUtf8(puts.first().body)));
    waitFor(QStringLiteral("the campaign list is read again"), [&] {
        return fake.server.requestCount("POST", QStringLiteral("/v1/campaigns/query")) > listReads
               && campaigns->shown() == Views::CampaignsView::Shown::split;
    }, patience);
    shot(QStringLiteral("5-paused-and-reread"), window);

    // 3. Push two keywords from the keyword table; they wait on Campaigns.
    store.setGlobalPage(std::nullopt);
    App::WorkspacePage *workspace = nullptr;
    waitFor(QStringLiteral("the keyword workspace is back"),
            [&] { return (workspace = content->findChild<App::WorkspacePage *>()) && workspace->isVisible(); }, patience);
    QList<Model::Keyword *> picked;
    for (Model::Keyword *keyword : store.visibleKeywords())
        if (keyword->text() == QLatin1String("morning routine") || keyword->text() == QLatin1String("streak counter"))
            picked.append(keyword);
    workspace->workspace()->table()->requestRunAds(picked);
    // The sheet deletes itself once closed.
    QPointer<Views::PushToAdsSheet> push = openSheet<Views::PushToAdsSheet>(QStringLiteral("the push-to-ads sheet is open"));
    waitFor(QStringLiteral("the campaign's ad groups are read"), [&] { return push->adGroupsForCampaign().size() == 1; }, patience);
    push->activateWindow();
    push->campaignPicker()->setFocus();
    keyToFocus(Qt::Key_Tab); // to the ad group picker
    if (QApplication::focusWidget() != push->adGroupPicker())
        fail(QStringLiteral("Tab moves from the campaign to the ad group picker"));
    keyToFocus(Qt::Key_Down);
    shot(QStringLiteral("6-push-to-ads"), window);
    keyToFocus(Qt::Key_Return);
    waitFor(QStringLiteral("the keywords wait for confirmation"), [&] {
        return (!push || !push->isVisible()) && velmora->campaignStore().pending()
               && velmora->campaignStore().pending()->kind == SearchAds::ASAChange::Kind::addKeywords;
    }, patience);
    store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    page = nullptr;
    waitFor(QStringLiteral("the page is back"), [&] { return (page = content->findChild<Views::SearchAdsView *>()); }, patience);
    page->setSection(Views::SearchAdsReport::Section::manage);
    confirm = openSheet<Views::ASAConfirmSheet>(QStringLiteral("Campaigns presents the pushed keywords"));
    shot(QStringLiteral("7-pushed-keywords-wait"), window);
    confirm->activateWindow();
    keyToFocus(Qt::Key_Escape);
    waitFor(QStringLiteral("Escape discards them"), [&] { return !velmora->campaignStore().pending(); }, patience);
    if (fake.server.requestCount("POST", QStringLiteral("/v1/keywords/bulk-create")) != 0)
        fail(QStringLiteral("nothing is sent for a discarded change"));

    // Escape closes the new-campaign sheet.
    page->campaignsView()->showNewCampaign();
    QPointer<Views::NewCampaignSheet> newCampaign = openSheet<Views::NewCampaignSheet>(QStringLiteral("the new-campaign sheet is open"));
    shot(QStringLiteral("8-new-campaign"), window);
    newCampaign->activateWindow();
    key(newCampaign->focusWidget() ? newCampaign->focusWidget() : newCampaign, Qt::Key_Escape);
    pump(80);
    waitFor(QStringLiteral("Escape closes it"), [&] { return !newCampaign || newCampaign->isHidden(); }, patience);

    // 4. The report sheet tracks two terms.
    store.setGlobalPage(std::nullopt);
    content->setActiveSheet(Views::WorkspaceSheet::asaReport);
    auto *report = openSheet<Views::ASAReportView>(QStringLiteral("the report sheet is open"));
    waitFor(QStringLiteral("the campaigns are offered"), [&] { return !report->isLoadingCampaigns(); }, patience);
    report->setSelectedCampaign(1);
    click(report->runButton());
    waitFor(QStringLiteral("the report is in"), [&] { return !report->isRunningReport() && !report->terms().isEmpty(); }, patience);
    report->toggle(QStringLiteral("todo list app"));
    report->toggle(QStringLiteral("pomodoro, study"));
    shot(QStringLiteral("9-report-two-ticked"), window);
    report->activateWindow();
    report->trackButton()->setFocus();
    keyToFocus(Qt::Key_Return);
    waitFor(QStringLiteral("both terms are tracked"), [&] {
        int found = 0;
        for (Model::Keyword *keyword : store.context().fetchAllKeywords())
            found += keyword->text() == QLatin1String("todo list app") || keyword->text() == QLatin1String("pomodoro, study");
        return found == 2 && !content->presentedSheet();
    }, patience);
    shot(QStringLiteral("10-terms-tracked"), window);
    note(QStringLiteral("done"));
    velmora.reset();
    Model::Keychain::setStore(nullptr);
    return 0;
}
