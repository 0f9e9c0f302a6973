// The screen audit: opens every page of the real workspace window, its sheets and popovers, the
// keyword table with its rows selected, the Apple Ads campaigns screen and its popovers, the
// first-run setup, the tour, the assistant's panel with a formatted reply, the settings window with
// the Apple Ads wizard, and the tray panel, on a workspace measured against the invented App Store
// (in this process, on 127.0.0.1) with an Apple Ads account on a fake Apple Ads server, at
// 1180×760, 1280×800 and 1920×1080 (each window filling a screen of its size, as a maximised window
// does), in Light, in Dark and after a live switch each way (every page also switched while it is
// on show); the Apple Ads screens also empty, failed, disconnected and with excluded terms added
// while shown, the wizard after a failed connect, and the first window of a start with Dark
// stored. It fails on cut text, overlapping controls, missing symbols, unreadable colours,
// popups off their screen and sideways scrolling at the default size. Each finding names the
// screen, the widget's object path and its text.
//
// usage: velmora-screen-audit [--save DIR] [--known FILE]
//   --save DIR    writes a PNG of every screen it judged into DIR.
//   --known FILE  findings still open, one per line as printed (without what follows the dash), "*"
//                 standing for any text; they are reported but do not fail the run. A listed line
//                 that no longer matches a finding is named, to be taken off the list.
// Without a display it runs on the offscreen platform with the three screens above.

#include "../scenario/ScenarioSupport.h"

#include "Views/Chrome/ToolbarButton.h"

#include "../scenario/AdsAccountFixture.h"
#include "Assistant/tests/AgentSessionSupport.h"

#include "FakeAppStoreServer.h"
#include "App/MenuBarContent.h"
#include "App/MenuBarController.h"
#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Services/AppStoreClient.h"
#include "Services/HintsCache.h"
#include "Support/HttpClient.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Chrome/GuiKeywordClipboard.h"
#include "Views/Chrome/MainToolbar.h"
#include "Views/Keywords/KeywordNoteEditor.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/TagSheet.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Kit/Motion.h"
#include "Views/Market/AggregateView.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/TermRankingSheet.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/ASAReportView.h"
#include "Views/SearchAds/AdGroupRow.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/NewAdGroupButton.h"
#include "Views/SearchAds/SearchAdsView.h"
#include "Views/SearchAds/PushToAdsSheet.h"
#include "Views/Settings/ASAIdStep.h"
#include "Views/Settings/ASAKeyStep.h"
#include "Views/Settings/ASASetupWizard.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/TutorialView.h"
#include "Views/Assistant/AgentDock.h"
#include "Views/Assistant/AgentPanel.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Research/CompetitorStore.h"
#include "Research/SpaceStore.h"
#include "Views/Kit/SymbolAudit.h"
#include "Views/Kit/audit/AccessibilityAudit.h"
#include "Views/Kit/audit/ScreenAudit.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"
#include "Views/Shell/WorkspaceSheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Velmora;
using namespace Velmora::Scenario;
namespace Audit = Velmora::Views::ScreenAudit;

namespace {

struct Size {
    const char *name;
    QRect screen;
};
// Side by side, so each window fills a screen of its own size.
const Size sizes[] = {
    {"1180x760", {0, 0, 1180, 760}},
    {"1280x800", {1180, 0, 1280, 800}},
    {"1920x1080", {2460, 0, 1920, 1080}},
};

// One the app ranks for near the top, one further down, one it does not rank for.
const QStringList phrases{QStringLiteral("habit tracker"), QStringLiteral("daily planner"),
                          QStringLiteral("sleep sounds")};

// The App Store client's time: the wall clock, moved on by every wait it is asked for while it
// skips, so the client's pacers keep their spacings in this clock's time while the requests go out
// at once. Not skipping, its waits take real time (a refresh then lasts long enough to be seen).
class SkippingClock final : public Support::Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().addMSecs(m_skipped); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration, Support::CancelToken cancel = {}) override
    {
        cancel.checkCancelled();
        if (!m_skipping) {
            co_await Support::Clock::system()->sleep(duration, cancel);
            co_return;
        }
        m_skipped += std::max<qint64>(duration.count(), 0);
    }
    void setSkipping(bool skipping) { m_skipping = skipping; }

private:
    qint64 m_skipped = 0;
    bool m_skipping = true;
};

// The assistant's reply: a heading, a list, a quote, code and a table.
const QString assistantReply = QStringLiteral(
    "## How your keywords are doing\n\n"
    "Two of your three keywords moved up this week:\n\n"
    "- **habit tracker** rose to #4\n- *daily planner* holds #12\n- sleep sounds is not ranked yet\n\n"
    "> Rankings move most in the first days after an update.\n\n"
    "```\nrank(habit tracker) = 4\n```\n\n"
    "| Keyword | Rank | Change |\n|---|---|---|\n| habit tracker | #4 | +3 |\n| daily planner | #12 | 0 |\n");

QString saveDir;
QList<Audit::Finding> findings;
int screensJudged = 0;

// A screen for the offscreen platform for each size, when no platform was chosen.
void useAuditScreens(const QString &folder)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "offscreen")
        return;
    QString screens;
    for (const Size &size : sizes) {
        if (!screens.isEmpty())
            screens += QLatin1Char(',');
        screens += QStringLiteral("{\"name\":\"%1\",\"x\":%2,\"y\":%3,\"width\":%4,\"height\":%5,"
                                  "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}")
                       .arg(QLatin1String(size.name))
                       .arg(size.screen.x())
                       .arg(size.screen.y())
                       .arg(size.screen.width())
                       .arg(size.screen.height());
    }
    const QString path = folder + QStringLiteral("/screens.json");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("writing ") + path);
    file.write(QStringLiteral("{\"synchronousWindowSystemEvents\":false,\"windowFrameMargins\":false,\"screens\":[%1]}")
                   .arg(screens)
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toLocal8Bit());
}

QString fileName(const QString &screen)
{
    QString name = screen;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    return name;
}

void judge(QWidget *root, const QString &screen, bool sidewaysScroll)
{
    pump(40);
    // A layout asked for in the last event of the pump is done before the screen is judged, as it
    // is before the next frame a user sees.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage picture;
    findings += Audit::auditScreen(root, screen, sidewaysScroll, &picture);
    // What a screen reader gets: every control named, every keyword of a shown table as a cell.
    findings += Audit::unnamedControls(root, screen);
    if (const auto *table = root->findChild<Views::KeywordTableView *>(); table && table->isVisible())
        findings += Audit::unreachableTexts(root, phrases, screen);
    ++screensJudged;
    if (!saveDir.isEmpty())
        picture.save(QDir(saveDir).filePath(fileName(screen) + QStringLiteral(".png")));
    Views::SymbolAudit::forgetMissingSymbols();
}

void setAppearance(Model::AppSettings &settings, bool dark)
{
    settings.setAppearance(dark ? Model::AppSettings::Appearance::dark : Model::AppSettings::Appearance::light);
    pump(150);
}

struct Page {
    const char *name;
    std::optional<Store::AppStore::ViewMode> mode;
    std::optional<Store::AppStore::GlobalPage> global;
};
const Page pages[] = {
    {"keywords", Store::AppStore::ViewMode::keywords, {}},
    {"ranking for", Store::AppStore::ViewMode::ranking, {}},
    {"your space", Store::AppStore::ViewMode::aggregate, {}},
    {"competitors", Store::AppStore::ViewMode::competitors, {}},
    {"trending", Store::AppStore::ViewMode::trending, {}},
    {"app rating", Store::AppStore::ViewMode::rating, {}},
    {"top charts", {}, Store::AppStore::GlobalPage::trending},
    {"categories", {}, Store::AppStore::GlobalPage::categories},
    {"search ads", {}, Store::AppStore::GlobalPage::searchAds},
};

void showPage(Store::AppStore &store, const Page &page)
{
    store.setGlobalPage(page.global);
    if (page.mode)
        store.setViewMode(*page.mode);
    pump(80);
}

const std::pair<const char *, Views::WorkspaceSheet> sheets[] = {
    {"add app", Views::WorkspaceSheet::addApp},         {"add keywords", Views::WorkspaceSheet::addKeywords},
    {"suggestions", Views::WorkspaceSheet::suggestions}, {"explore", Views::WorkspaceSheet::explore},
    {"idea lab", Views::WorkspaceSheet::ideaLab},       {"create test app", Views::WorkspaceSheet::createTestApp},
    {"search ads report", Views::WorkspaceSheet::asaReport},
};

// Waits for a condition that may not come; says whether it came.
bool cameWithin(int timeoutMs, const std::function<bool()> &done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        pump(40);
    }
    return true;
}

// A dialog as its view opens it: deleted when it closes, modal to its window.
QWidget *opened(QDialog *dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// A sheet or popover that a view opens over the workspace window: `open` makes and shows it (none
// when it cannot be opened now), `close` (default: closing the widget) takes it away again.
struct Popup {
    const char *name;
    bool sheet;
    std::function<QWidget *(App::VelmoraApp &)> open;
    std::function<void(App::VelmoraApp &, QWidget *)> close;
};

Model::TrackedApp *selectedApp(App::VelmoraApp &velmora)
{
    return velmora.store().selectedApp();
}

std::optional<Research::Competitor> firstCompetitor(App::VelmoraApp &velmora)
{
    Model::TrackedApp *app = selectedApp(velmora);
    const auto competitors = app ? velmora.workspace().competitors.competitors(*app) : std::nullopt;
    if (!competitors || competitors->isEmpty())
        return std::nullopt;
    return competitors->first();
}

SearchAds::ASAChange pendingChange()
{
    SearchAds::ASAChange change;
    change.id = QUuid::createUuid();
    change.kind = SearchAds::ASAChange::Kind::updateCampaign;
    change.summary = QStringLiteral("Raise the daily budget of Brand — US");
    change.details = {QStringLiteral("Daily budget: $20.00 → $35.00"), QStringLiteral("Storefronts: US")};
    change.impact = SearchAds::ASASpendImpact::increases;
    change.budgetNote = QStringLiteral("Up to $15.00 more a day");
    return change;
}

// Every sheet and popover the views open themselves, over the keyword workspace.
QList<Popup> popups()
{
    const auto content = [](App::VelmoraApp &velmora) { return velmora.window()->content(); };
    return {
        {"app profile", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             const auto competitor = firstCompetitor(velmora);
             return competitor ? opened(new Views::AppKeywordProfileSheet(velmora.workspace(), competitor->app, content(velmora)))
                               : nullptr;
         }, {}},
        {"term ranking", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::TermRankingSheet(velmora.workspace(), std::make_shared<Views::GuiKeywordClipboard>(),
                                                       phrases.first(), selectedApp(velmora), content(velmora)));
         }, {}},
        {"competitor gap", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             const auto competitor = firstCompetitor(velmora);
             if (!competitor)
                 return nullptr;
             content(velmora)->setExtractCompetitor(competitor);
             return content(velmora)->competitorSheet();
         },
         [content](App::VelmoraApp &velmora, QWidget *) { content(velmora)->setExtractCompetitor(std::nullopt); }},
        {"space roster", true,
         [](App::VelmoraApp &velmora) -> QWidget * {
             velmora.store().setViewMode(Store::AppStore::ViewMode::aggregate);
             auto *space = velmora.window()->findChild<Views::AggregateView *>();
             if (!space || !cameWithin(20000, [&] {
                     space->showAll();
                     return space->rosterSheet() != nullptr;
                 }))
                 return nullptr;
             return space->rosterSheet();
         },
         [](App::VelmoraApp &velmora, QWidget *sheet) {
             sheet->close();
             velmora.store().setViewMode(Store::AppStore::ViewMode::keywords);
         }},
        {"new tag", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::NewTagSheet(velmora.workspace(), liveKeywords(selectedApp(velmora)), content(velmora)));
         }, {}},
        {"tag menu", false,
         [](App::VelmoraApp &velmora) -> QWidget * {
             auto *toolbar = velmora.window()->findChild<Views::MainToolbar *>();
             QMenu *menu = toolbar ? toolbar->tagMenu() : nullptr;
             if (!menu)
                 return nullptr;
             QWidget *button = toolbar->tagMenuButton();
             menu->popup(button->mapToGlobal(QPoint(0, button->height())));
             return menu;
         }, {}},
        {"note", false,
         [](App::VelmoraApp &velmora) -> QWidget * {
             auto *row = findVisible<Views::KeywordRow>(velmora.window());
             if (!row)
                 return nullptr;
             row->openNoteEditor();
             for (auto *editor : row->findChildren<Views::KeywordNoteEditor *>())
                 if (editor->isVisible())
                     return editor;
             return nullptr;
         }, {}},
        {"push to ads", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::PushToAdsSheet(velmora.workspace(), phrases.mid(0, 2), selectedApp(velmora),
                                                     content(velmora)));
         }, {}},
        {"confirm change", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::ASAConfirmSheet(pendingChange(), false, std::nullopt, [](QUuid) {}, [] {},
                                                      content(velmora)));
         }, {}},
        {"confirm change while sending", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::ASAConfirmSheet(pendingChange(), true, std::nullopt, [](QUuid) {}, [] {},
                                                      content(velmora)));
         }, {}},
        {"confirm change failed", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::ASAConfirmSheet(
                 pendingChange(), false, QStringLiteral("Apple Ads refused the change: the budget is below the campaign's spend today."),
                 [](QUuid) {}, [] {}, content(velmora)));
         }, {}},
        {"first-run setup", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::GuidedSetupView(velmora.store(), Model::Country::lookup(QStringLiteral("us")), [] {},
                                                      content(velmora)));
         }, {}},
        {"tour", true,
         [content](App::VelmoraApp &velmora) -> QWidget * {
             return opened(new Views::TutorialView([](const QString &, const Model::AnalyticsProperties &) {},
                                                   content(velmora)));
         }, {}},
    };
}

// Opens each popup over the window, judges it where it stands and closes it.
void auditPopups(App::VelmoraApp &velmora, const QString &at)
{
    for (const Popup &popup : popups()) {
        const QString screen = at + QLatin1String(popup.name);
        QPointer<QWidget> shown = popup.open(velmora);
        pump(80);
        if (!shown || !shown->isVisible()) {
            findings.append({QStringLiteral("not shown"), screen, QString(), QString(), QStringLiteral("it did not open")});
            continue;
        }
        findings += Audit::placement(shown, popup.sheet, screen);
        judge(shown, screen, false);
        if (popup.close)
            popup.close(velmora, shown);
        else
            shown->close();
        if (shown && !shown->testAttribute(Qt::WA_DeleteOnClose))
            shown->deleteLater();
        pump(40);
    }
}

// The assistant's panel open beside the workspace, holding the reply the fixture asked for.
void auditAssistant(App::VelmoraApp &velmora, const QString &at)
{
    Assistant::AgentSession &session = velmora.assistant();
    session.setOpen(true);
    auto *dock = velmora.window()->findChild<Views::AgentDock *>();
    if (!cameWithin(5000, [&] { return dock && dock->panel() && dock->panel()->isVisible(); })) {
        findings.append({QStringLiteral("not shown"), at + QStringLiteral("assistant"), QString(), QString(),
                         QStringLiteral("the assistant panel did not open")});
        session.setOpen(false);
        return;
    }
    pump(200);
    judge(velmora.window(), at + QStringLiteral("assistant"), false);
    session.setOpen(false);
    pump(150);
}

// The keyword table with every row selected, so the selection bar stands over it (its actions and
// the phrases' length meter).
void judgeSelection(App::VelmoraApp &velmora, const QString &at, bool sidewaysScroll)
{
    Store::AppStore &store = velmora.store();
    store.selectAllKeywords();
    pump(80);
    judge(velmora.window(), at + QStringLiteral("keywords, every row selected"), sidewaysScroll);
    store.setSelectedKeywordIDs({});
    pump(40);
}

// The popover a button opened: a popup window of its own children.
QWidget *openedPopover(QWidget *button)
{
    for (QFrame *frame : button->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (frame->isWindow() && frame->isVisible())
            return frame;
    return nullptr;
}

// The Apple Ads campaigns screen with its first campaign and its ad group chosen, and each popover
// of the detail (add keywords, exclude terms, new ad group) opened under its button.
void auditCampaigns(App::VelmoraApp &velmora, const QString &at, bool sidewaysScroll)
{
    Store::AppStore &store = velmora.store();
    store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    pump(80);
    auto *ads = findVisible<Views::SearchAdsView>(velmora.window());
    if (ads)
        ads->setSection(Views::SearchAdsView::Section::manage);
    Views::CampaignsView *campaigns = ads ? ads->campaignsView() : nullptr;
    const bool listed = campaigns && cameWithin(10000, [&] {
        return campaigns->isVisible() && campaigns->shown() == Views::CampaignsView::Shown::split
               && !campaigns->rows().isEmpty();
    });
    if (listed) {
        campaigns->select(campaigns->rows().first()->campaign());
        cameWithin(10000, [&] { return findVisible<Views::AdGroupRow>(campaigns) != nullptr; });
        // Its ad group chosen, so the group's keywords show with their add button.
        if (auto *group = findVisible<Views::AdGroupRow>(campaigns))
            group->choose();
        cameWithin(10000, [&] {
            const auto added = campaigns->findChildren<Views::AddTermsButton *>();
            return std::count_if(added.begin(), added.end(), [](QWidget *button) { return button->isVisible(); }) > 1;
        });
        pump(200);
        judge(velmora.window(), at + QStringLiteral("search ads campaigns"), sidewaysScroll);
        QList<QAbstractButton *> buttons;
        for (auto *button : campaigns->findChildren<Views::AddTermsButton *>())
            buttons.append(button);
        for (auto *button : campaigns->findChildren<Views::NewAdGroupButton *>())
            buttons.append(button);
        for (QAbstractButton *button : buttons) {
            if (!button->isVisible())
                continue;
            const QString screen = at + QStringLiteral("search ads campaigns ") + button->text().toLower();
            if (auto *terms = qobject_cast<Views::AddTermsButton *>(button))
                terms->open();
            else
                static_cast<Views::NewAdGroupButton *>(button)->open();
            pump(80);
            QWidget *popover = openedPopover(button);
            if (!popover) {
                findings.append({QStringLiteral("not shown"), screen, QString(), QString(), QStringLiteral("it did not open")});
                continue;
            }
            findings += Audit::placement(popover, false, screen);
            judge(popover, screen, false);
            popover->close();
            pump(40);
        }
    } else {
        findings.append({QStringLiteral("not shown"), at + QStringLiteral("search ads campaigns"), QString(), QString(),
                         QStringLiteral("the campaigns were not listed")});
    }
    if (ads)
        ads->setSection(Views::SearchAdsView::Section::report);
    store.setGlobalPage(std::nullopt);
    store.setViewMode(Store::AppStore::ViewMode::keywords);
    pump(80);
}

// The Search Ads page, its campaigns screen and its sheets in the states the connected account
// with data never shows: an empty report, reads that failed, no campaign, excluded terms that grow
// while the campaign is on show, and no connection at all; then the Apple Ads wizard after a
// failed connect. At the default size, in the appearance as it is now. Each state is made on the
// fake Apple Ads server and put back afterwards.
void auditAdsStates(App::VelmoraApp &velmora, SearchAds::Testing::FakeAppleAds &appleAds, const QString &appearance)
{
    Store::AppStore &store = velmora.store();
    SearchAds::ASACampaignStore &campaignStore = velmora.workspace().campaigns;
    App::WorkspaceWindow *window = velmora.window();
    window->showNormal();
    window->setGeometry(sizes[0].screen);
    pump(200);
    const QString at = appearance + QLatin1Char(' ') + QLatin1String(sizes[0].name) + QLatin1Char(' ');
    const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");
    const QString campaignsPath = QStringLiteral("/v1/campaigns/query");
    const auto notShown = [&](const QString &screen, const QString &why) {
        findings.append({QStringLiteral("not shown"), screen, QString(), QString(), why});
    };
    store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    pump(80);
    auto *ads = findVisible<Views::SearchAdsView>(window);
    if (!ads) {
        notShown(at + QStringLiteral("search ads states"), QStringLiteral("the Search Ads page did not open"));
        store.setGlobalPage(std::nullopt);
        return;
    }
    // The report read again from the server as it now answers, and judged (with a screen's name).
    const auto reread = [&](const QString &screen) {
        click(ads->refreshButton());
        const bool read = cameWithin(10000, [&] { return !ads->isLoading(); });
        if (screen.isEmpty())
            return;
        if (read)
            judge(window, screen, true);
        else
            notShown(screen, QStringLiteral("the report was still being read"));
    };
    appleAds.server.route("POST", reportPath, Support::FakeReply::json(SearchAds::Testing::resultRows({})));
    reread(at + QStringLiteral("search ads, no search-term data"));
    appleAds.server.route("POST", reportPath, adsServerFailure());
    reread(at + QStringLiteral("search ads, the report read failed"));
    store.setGlobalPage(std::nullopt);
    store.setViewMode(Store::AppStore::ViewMode::keywords);
    pump(80);
    Views::ContentView *content = window->content();
    content->setActiveSheet(Views::WorkspaceSheet::asaReport);
    pump(80);
    if (auto *report = qobject_cast<Views::ASAReportView *>(content->presentedSheet());
        report && cameWithin(10000, [&] { return !report->isLoadingCampaigns() && !report->campaigns().isEmpty(); })) {
        report->setSelectedCampaign(report->campaigns().first().id);
        pump(40);
        click(report->runButton());
        cameWithin(10000, [&] { return !report->isRunningReport(); });
        judge(report, at + QStringLiteral("search ads report, the read failed"), false);
    } else {
        notShown(at + QStringLiteral("search ads report, the read failed"), QStringLiteral("the report could not be run"));
    }
    content->setActiveSheet(std::nullopt);
    pump(40);
    routeAdsAccount(appleAds);
    store.setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    pump(80);
    ads = findVisible<Views::SearchAdsView>(window);
    reread(QString());

    // The campaigns screen with no campaign, then with a read that failed.
    ads->setSection(Views::SearchAdsView::Section::manage);
    Views::CampaignsView *campaigns = ads->campaignsView();
    const auto reloaded = [&](const QString &screen, const std::function<bool()> &shown) {
        QCoro::Task<> reading = campaignStore.reload();
        if (cameWithin(10000, [&] { return !campaignStore.isLoading() && shown(); }))
            judge(window, screen, true);
        else
            notShown(screen, QStringLiteral("the campaigns did not read as expected"));
    };
    appleAds.routeRows(campaignsPath, QJsonArray{});
    reloaded(at + QStringLiteral("search ads campaigns, none yet"),
             [&] { return campaigns->shown() == Views::CampaignsView::Shown::empty; });
    appleAds.server.route("POST", campaignsPath, adsServerFailure());
    reloaded(at + QStringLiteral("search ads campaigns, the read failed"),
             [&] { return campaigns->emptyErrorText().has_value(); });
    routeAdsAccount(appleAds);

    // The first campaign with two excluded terms, and three more added while it is on show.
    {
        QCoro::Task<> reading = campaignStore.reload();
        if (!cameWithin(10000, [&] {
                return !campaignStore.isLoading() && campaigns->shown() == Views::CampaignsView::Shown::split
                       && !campaigns->rows().isEmpty();
            }))
            fail(QStringLiteral("the campaigns are read again"));
    }
    const SearchAds::ASACampaign campaign = campaigns->rows().first()->campaign();
    const auto excludedCount = [&] { return campaignStore.negatives().value(campaign.id).size(); };
    // Read again as after a change to them.
    const auto rereadExcluded = [&](qsizetype count) {
        QCoro::Task<> forgetting = campaignStore.rereadAfter(SearchAds::ASAChange::Kind::addNegativeKeywords);
        QCoro::Task<> reading = campaignStore.loadNegativeKeywords(campaign.id);
        return cameWithin(10000, [&] { return excludedCount() == count; });
    };
    routeExcludedTerms(appleAds, {QStringLiteral("free"), QStringLiteral("habit tracker free")});
    campaigns->select(campaign);
    if (!rereadExcluded(2))
        fail(QStringLiteral("the campaign's excluded terms are read"));
    pump(200);
    routeExcludedTerms(appleAds, {QStringLiteral("free"), QStringLiteral("habit tracker free"),
                                  QStringLiteral("habit tracker for kids"), QStringLiteral("ad blocker"),
                                  QStringLiteral("budget planner spreadsheet")});
    const QString excludedScreen = at + QStringLiteral("search ads campaigns, excluded terms added while shown");
    if (rereadExcluded(5))
        judge(window, excludedScreen, true);
    else
        notShown(excludedScreen, QStringLiteral("the excluded terms were not read"));
    routeAdsAccount(appleAds);
    ads->setSection(Views::SearchAdsView::Section::report);

    // No connection: the connect prompt, the campaigns screen and the push sheet.
    SearchAds::ASAStore &asa = velmora.workspace().asa;
    asa.setEnabled(false);
    pump(200);
    judge(window, at + QStringLiteral("search ads, not connected"), true);
    ads->setSection(Views::SearchAdsView::Section::manage);
    pump(80);
    judge(window, at + QStringLiteral("search ads campaigns, not connected"), true);
    ads->setSection(Views::SearchAdsView::Section::report);
    store.setGlobalPage(std::nullopt);
    store.setViewMode(Store::AppStore::ViewMode::keywords);
    pump(80);
    {
        QPointer<QWidget> push = opened(new Views::PushToAdsSheet(velmora.workspace(), phrases.mid(0, 2),
                                                                  selectedApp(velmora), content));
        pump(80);
        judge(push, at + QStringLiteral("push to ads, not connected"), false);
        if (push)
            push->close();
        pump(40);
    }
    asa.setEnabled(true);
    {
        QCoro::Task<> connecting = asa.connect();
        if (!cameWithin(10000, [&] { return asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected; }))
            fail(QStringLiteral("Apple Ads connects again"));
    }

    // The wizard, walked to its last step, after Apple refused the candidate key with a long answer.
    Views::SettingsWindow &settings = velmora.settingsWindow();
    settings.show();
    pump(200);
    appleAds.server.route("POST", QStringLiteral("/auth/oauth2/token"),
                          Support::FakeReply::json(R"({"error":"invalid_client","error_description":"The client id, )"
                                                   R"(team id and key id do not belong to one API user, or that user )"
                                                   R"(has not accepted its invitation yet."})",
                                                   401));
    QPointer<Views::ASASetupWizard> wizard = new Views::ASASetupWizard(velmora.workspace(), settings.window());
    opened(wizard);
    pump(200);
    wizard->goForward();
    wizard->goForward();
    wizard->keyStep()->generateKeyPair();
    wizard->goForward();
    wizard->idStep()->editor()->setPlainText(
        QStringLiteral("Client ID\nSEARCHADS.aaaaaaaa-1111-2222-3333-444444444444\nTeam ID\n"
                       "SEARCHADS.bbbbbbbb-5555-6666-7777-888888888888\nKey ID\ncccccccc-9999-aaaa-bbbb-cccccccccccc\n"));
    pump(80);
    if (!wizard->parsed())
        fail(QStringLiteral("the wizard reads the pasted ids"));
    const QString screen = appearance + QStringLiteral(" apple ads wizard after a failed connect");
    {
        QCoro::Task<> connecting = wizard->connectAccount();
        if (cameWithin(10000, [&] { return wizard && !wizard->isConnecting() && wizard->connectError(); })) {
            pump(80);
            judge(wizard, screen, false);
        } else {
            notShown(screen, QStringLiteral("the connect did not fail"));
        }
    }
    if (wizard)
        wizard->close();
    appleAds.queueTokens(1);
    settings.close();
    pump(100);
}

// Every page switched live while it is on show and judged as it then stands: a page opened after
// a switch is built in the new appearance, so only this sees what a shown page kept of the old one.
// At the default size; the appearance is put back after each page.
void auditLiveSwitch(App::VelmoraApp &velmora, Model::AppSettings &settings, bool toDark)
{
    Store::AppStore &store = velmora.store();
    App::WorkspaceWindow *window = velmora.window();
    window->showNormal();
    window->setGeometry(sizes[0].screen);
    pump(200);
    const QString at = QLatin1String(toDark ? "light→dark " : "dark→light ") + QLatin1String(sizes[0].name)
                       + QLatin1Char(' ');
    for (const Page &page : pages) {
        showPage(store, page);
        setAppearance(settings, toDark);
        judge(window, at + QLatin1String(page.name) + QStringLiteral(" switched while shown"), true);
        setAppearance(settings, !toDark);
    }
    store.setGlobalPage(std::nullopt);
    store.setViewMode(Store::AppStore::ViewMode::keywords);
    store.selectAllKeywords();
    pump(80);
    setAppearance(settings, toDark);
    judge(window, at + QStringLiteral("keywords, every row selected, switched while shown"), true);
    setAppearance(settings, !toDark);
    store.setSelectedKeywordIDs({});
    pump(80);
}

// Every page and sheet of the window at every size, in the appearance as it is now.
void auditWindow(App::VelmoraApp &velmora, const QString &appearance)
{
    Store::AppStore &store = velmora.store();
    App::WorkspaceWindow *window = velmora.window();
    Views::ContentView *content = window->content();
    for (const Size &size : sizes) {
        window->showNormal();
        window->setGeometry(size.screen);
        pump(200);
        const QString at = appearance + QLatin1Char(' ') + QLatin1String(size.name) + QLatin1Char(' ');
        const bool defaultSize = &size == &sizes[0];
        // The window takes the size asked for: its least width fits the default size.
        if (window->geometry() != size.screen)
            findings.append({QStringLiteral("off screen"), at + QStringLiteral("window"), Audit::objectPath(window), QString(),
                             QStringLiteral("asked for %1×%2, is %3×%4")
                                 .arg(size.screen.width())
                                 .arg(size.screen.height())
                                 .arg(window->width())
                                 .arg(window->height())});
        for (const Page &page : pages) {
            showPage(store, page);
            judge(window, at + QLatin1String(page.name), defaultSize);
        }
        store.setGlobalPage(std::nullopt);
        store.setViewMode(Store::AppStore::ViewMode::keywords);
        for (const auto &[name, sheet] : sheets) {
            content->setActiveSheet(sheet);
            pump(80);
            QDialog *dialog = content->presentedSheet();
            if (!dialog) {
                findings.append({QStringLiteral("not shown"), at + QLatin1String(name), QString(), QString(),
                                 QStringLiteral("the sheet did not open")});
                continue;
            }
            findings += Audit::placement(dialog, true, at + QLatin1String(name));
            judge(dialog, at + QLatin1String(name), false);
            content->setActiveSheet(std::nullopt);
            pump(40);
        }
        // The keyword detail over the window.
        if (Model::TrackedApp *app = store.selectedApp(); app && !liveKeywords(app).isEmpty()) {
            content->setDetailKeyword(liveKeywords(app).first());
            pump(400);
            judge(window, at + QStringLiteral("keyword detail"), false);
            content->setDetailKeyword(nullptr);
            pump(200);
        }
        judgeSelection(velmora, at, defaultSize);
        auditCampaigns(velmora, at, defaultSize);
        auditPopups(velmora, at);
        auditAssistant(velmora, at);
    }
}

void auditSettings(App::VelmoraApp &velmora, const QString &appearance)
{
    Views::SettingsWindow &settings = velmora.settingsWindow();
    settings.show();
    pump(300);
    QWidget *window = settings.window();
    auto *tabs = window ? window->findChild<QTabWidget *>() : nullptr;
    if (!tabs) {
        findings.append({QStringLiteral("not shown"), appearance + QStringLiteral(" settings"), QString(), QString(),
                         QStringLiteral("the settings window did not open")});
        return;
    }
    findings += Audit::placement(window, false, appearance + QStringLiteral(" settings"));
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        judge(window, appearance + QStringLiteral(" settings ") + tabs->tabText(tab), true);
    }
    tabs->setCurrentIndex(0);
    // The Apple Ads wizard, opened from the settings window as its tab does.
    QPointer<QDialog> wizard = new Views::ASASetupWizard(velmora.workspace(), window);
    opened(wizard);
    pump(200);
    const QString screen = appearance + QStringLiteral(" apple ads wizard");
    findings += Audit::placement(wizard, true, screen);
    judge(wizard, screen, false);
    if (wizard)
        wizard->close();
    pump(100);
}

void auditTray(App::VelmoraApp &velmora, const QString &appearance)
{
    App::MenuBarController controller;
    App::MenuBarContent panel(velmora.workspace(), controller, [] {}, [] {});
    panel.show();
    pump(200);
    judge(&panel, appearance + QStringLiteral(" tray panel"), false);
}

void everything(App::VelmoraApp &velmora, const QString &appearance)
{
    auditWindow(velmora, appearance);
    auditSettings(velmora, appearance);
    auditTray(velmora, appearance);
}

bool measured(Store::AppStore &store, Model::TrackedApp *app)
{
    const QList<Model::Keyword *> keywords = liveKeywords(app);
    if (keywords.size() != phrases.size() || !store.refreshingKeywordIDs().isEmpty() || store.isRefreshingApp())
        return false;
    return std::all_of(keywords.begin(), keywords.end(),
                       [](Model::Keyword *keyword) { return !keyword->snapshots().isEmpty(); });
}

QString key(const Audit::Finding &finding)
{
    return finding.toString().section(QStringLiteral(" — "), 0, 0);
}

} // namespace

int main(int argc, char **argv)
{
    QString knownFile;
    for (int at = 1; at + 1 < argc; ++at) {
        if (qstrcmp(argv[at], "--save") == 0)
            saveDir = QString::fromLocal8Bit(argv[++at]);
        else if (qstrcmp(argv[at], "--known") == 0)
            knownFile = QString::fromLocal8Bit(argv[++at]);
    }
    // A home of its own: the workspace, the settings and the first-run flags start empty.
    QTemporaryDir home;
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home.path() + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(name, folder.toLocal8Bit());
    }
    qputenv("HOME", home.path().toLocal8Bit());
    useAuditScreens(home.path());
    QApplication application(argc, argv);
    QElapsedTimer elapsed;
    elapsed.start();
    roadName = QStringLiteral("screen audit");
    prepareOfflineRoad();
    Views::Motion::setEnabled(false);
    auto secrets = std::make_shared<Support::InMemorySecretStore>();
    Model::Keychain::setStore(secrets);
    if (!saveDir.isEmpty())
        QDir().mkpath(saveDir);

    Demo::FakeAppStoreServer fakeStore;
    QString error;
    if (!fakeStore.listen({}, &error))
        fail(QStringLiteral("starting the invented App Store: ") + error);
    // The App Store is the invented one, reached through a client whose waits between requests
    // take no time; the cache service is off.
    const QByteArray base = fakeStore.baseUrl().toString().toUtf8();
    for (const char *name : {"VELMORA_ITUNES_URL", "VELMORA_HINTS_URL", "VELMORA_APPS_URL"})
        qputenv(name, base);
    auto appStoreClock = std::make_shared<SkippingClock>();
    Services::AppStoreClient appStore(Support::HttpClient::shared(), appStoreClock,
                                      Services::AppStoreEndpoints::allAt(fakeStore.baseUrl()),
                                      std::make_shared<Services::HintsCache>());

    // An Apple Ads account with two campaigns and a search-term report, on the fake Apple Ads server.
    SearchAds::Testing::FakeAppleAds appleAds;
    routeAdsAccount(appleAds);
    // The assistant's provider answers every question with the same formatted reply.
    Support::FakeHttpServer provider;
    provider.respond("POST", "/v1/messages", [](const Support::RecordedRequest &) {
        return Assistant::Testing::sseReply(Assistant::Testing::anthropicEvents(assistantReply));
    });
    qputenv("ANTHROPIC_API_KEY", "sk-audit-0123456789");
    qputenv("VELMORA_ANTHROPIC_URL", provider.baseUrl().toString().toUtf8());

    std::shared_ptr<Model::UserDefaults> defaults = Model::UserDefaults::standard();
    for (const auto &[name, value] : QList<std::pair<QString, QVariant>>{
             {Views::ContentView::onboardingCompletedKey, true},
             {Views::ContentView::tutorialSeenKey, true},
             {QStringLiteral("settings.aiEnabled"), true},
             {QStringLiteral("settings.llmProvider"), QStringLiteral("anthropic")}})
        defaults->setValue(name, value);
    connectToAdsAccount(appleAds, *defaults, *secrets);
    const auto environment = [&appStore] {
        App::VelmoraApp::Environment made;
        made.configureParts = &App::WorkspaceParts::configure;
        made.configureAdsParts = &App::WorkspaceParts::configureAds;
        made.trayAvailable = false;
        made.quit = [] {};
        made.storeEnvironment.appStoreClient = &appStore;
        return made;
    };
    std::unique_ptr<App::VelmoraApp> velmora = App::VelmoraApp::create(environment(), &error);
    if (!velmora)
        fail(error);
    Model::AppSettings &settings = velmora->settings();
    setAppearance(settings, false);
    velmora->openWorkspaceWindow();
    App::WorkspaceWindow *window = velmora->window();
    window->setGeometry(sizes[0].screen);
    waitFor(QStringLiteral("the workspace window is on screen"), [&] { return window->isVisible(); }, 10000);
    pump(500);

    // The fixture: the invented store's app with five phrases, measured.
    Views::ContentView *content = window->content();
    Model::TrackedApp *app = addAppThroughTheSheet(content, velmora->store(), QStringLiteral("calm habit tracker"));
    auto *page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace"));
    Views::AddKeywordsSheet *addKeywords = pastePhrases(page, content, phrases);
    click(addKeywords->addButton());
    waitFor(QStringLiteral("the phrases are measured"), [&] { return measured(velmora->store(), app); }, 240000);
    // Research results: the competitors (for the profile and gap sheets), an answered question,
    // and the Apple Ads account connected.
    velmora->store().setViewMode(Store::AppStore::ViewMode::competitors);
    waitFor(QStringLiteral("the competitors are found"), [&] { return firstCompetitor(*velmora).has_value(); }, 120000);
    velmora->store().setViewMode(Store::AppStore::ViewMode::aggregate);
    waitFor(QStringLiteral("the app's space is read"), [&] { return velmora->workspace().space.space(*app).has_value(); },
            120000);
    velmora->store().setViewMode(Store::AppStore::ViewMode::keywords);
    waitFor(QStringLiteral("Apple Ads connects"), [&] {
        return velmora->asa().state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected;
    }, 30000);
    velmora->store().setGlobalPage(Store::AppStore::GlobalPage::searchAds);
    waitFor(QStringLiteral("the Apple Ads search terms are read"), [&] {
        const QList<QWidget *> shown = window->findChildren<QWidget *>();
        return std::any_of(shown.begin(), shown.end(), [](QWidget *widget) {
            return widget->isVisible() && widget->inherits("Velmora::Views::SearchTermTable");
        });
    }, 30000);
    velmora->store().setGlobalPage(std::nullopt);
    Assistant::AgentSession &assistant = velmora->assistant();
    assistant.setOpen(true);
    assistant.send(QStringLiteral("How are my keywords doing?"));
    waitFor(QStringLiteral("the assistant answers"), [&] { return !assistant.isRunning(); }, 30000);
    assistant.setOpen(false);
    pump(1000);
    note(QStringLiteral("fixture ready after %1 s").arg(elapsed.elapsed() / 1000.0, 0, 'f', 1));

    // The toolbar while a refresh runs (its spinner and progress strip take room) at the default size.
    // The client keeps its real pace meanwhile, so the refresh is still running when it is judged.
    // (The keyword workspace was built anew on the way back from the Apple Ads page.)
    page = content->findChild<App::WorkspacePage *>();
    if (!page)
        fail(QStringLiteral("finding the keyword workspace again"));
    Views::SymbolAudit::forgetMissingSymbols();
    appStoreClock->setSkipping(false);
    click(page->toolbar()->refreshButton());
    waitFor(QStringLiteral("the refresh shows its progress"),
            [&] { return velmora->store().refreshProgress().has_value(); }, 20000);
    judge(window, QStringLiteral("light 1180x760 keywords during a refresh"), true);
    if (!velmora->store().refreshProgress())
        fail(QStringLiteral("the refresh ended before its toolbar was judged"));
    appStoreClock->setSkipping(true);
    waitFor(QStringLiteral("the refresh ended"), [&] { return measured(velmora->store(), app); }, 240000);
    pump(300);

    // Light, then switched live to Dark; a window opened in Dark, then switched live to Light.
    everything(*velmora, QStringLiteral("light"));
    auditAdsStates(*velmora, appleAds, QStringLiteral("light"));
    auditLiveSwitch(*velmora, settings, true);
    setAppearance(settings, true);
    everything(*velmora, QStringLiteral("light→dark"));
    window->close();
    pump(300);
    velmora->openWorkspaceWindow();
    window = velmora->window();
    waitFor(QStringLiteral("the workspace window is on screen again"), [&] { return window->isVisible(); }, 10000);
    pump(500);
    everything(*velmora, QStringLiteral("dark"));
    auditLiveSwitch(*velmora, settings, false);
    setAppearance(settings, false);
    everything(*velmora, QStringLiteral("dark→light"));

    // The program started again with Dark stored while the application still has its light
    // palette, as at a cold start: the window must open in Dark. The page the session stored is
    // built with the window, so each of two first pages gets a start of its own.
    for (const Page &first : {pages[0], pages[8]}) {
        showPage(velmora->store(), first);
        velmora->window()->close();
        pump(300);
        defaults->setValue(Model::AppSettings::appearanceKey,
                           Model::AppSettings::rawValue(Model::AppSettings::Appearance::dark));
        velmora.reset();
        pump(300);
        velmora = App::VelmoraApp::create(environment(), &error);
        if (!velmora)
            fail(error);
        velmora->openWorkspaceWindow();
        window = velmora->window();
        window->setGeometry(sizes[0].screen);
        waitFor(QStringLiteral("the workspace window opens in the stored appearance"), [&] { return window->isVisible(); },
                10000);
        pump(500);
        judge(window, QStringLiteral("stored dark 1180x760 first window ") + QLatin1String(first.name), true);
        setAppearance(velmora->settings(), false);
    }

    // The report: every finding, then which of them were known to be open.
    // A known line with "*" stands for every finding it matches, "*" being any text (every size,
    // every appearance, every row's figure).
    struct Known {
        QString line;
        QRegularExpression pattern;
        bool seen = false;
    };
    QList<Known> known;
    if (!knownFile.isEmpty()) {
        QFile file(knownFile);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            while (!in.atEnd()) {
                const QString line = in.readLine().trimmed();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                QStringList pieces = line.split(QLatin1Char('*'));
                for (QString &piece : pieces)
                    piece = QRegularExpression::escape(piece);
                known.append({line, QRegularExpression(QRegularExpression::anchoredPattern(pieces.join(QStringLiteral(".*"))))});
            }
        }
    }
    QSet<QString> seen;
    int unexpected = 0;
    for (const Audit::Finding &finding : findings) {
        const QString line = key(finding);
        if (seen.contains(line))
            continue;
        seen.insert(line);
        bool isKnown = false;
        for (Known &entry : known) {
            if (entry.pattern.match(line).hasMatch()) {
                entry.seen = true;
                isKnown = true;
            }
        }
        unexpected += isKnown ? 0 : 1;
        std::printf("%s%s\n", isKnown ? "known: " : "", qPrintable(finding.toString()));
    }
    int fixed = 0;
    for (const Known &entry : known) {
        if (!entry.seen) {
            std::printf("no longer found (take it off the list): %s\n", qPrintable(entry.line));
            ++fixed;
        }
    }
    note(QStringLiteral("%1 screens judged in %2 s; %3 findings, %4 not known, %5 known ones gone")
             .arg(screensJudged)
             .arg(elapsed.elapsed() / 1000.0, 0, 'f', 1)
             .arg(seen.size())
             .arg(unexpected)
             .arg(fixed));
    velmora.reset();
    return unexpected == 0 ? 0 : 1;
}
