/*
 * Builds a ContentView from stub parts and checks which sheet, page, overlay or sidebar width
 * results. The stub factories copy the actions the view hands them into the fixture, so a test can
 * call them as the sidebar or the workspace would and then read the view's state. The store has to
 * exist before the view, which is constructed on it. Deferred deletes are delivered by hand where
 * a test needs to see that a widget is really gone. The last test checks the sheet names alone,
 * without a view.
 */
#include "ShellFixture.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::ManualScheduler;

namespace {

// Sends only the press, because the overlay acts on the press. The event goes straight to the
// given widget without hit testing, so a point over a child still arrives at the widget's own
// handler.
void click(QWidget *widget, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

// Delivered directly to the widget, so it works without that widget having the keyboard focus.
void pressEscape(QWidget *widget)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &key);
}

class ContentViewTest : public Testing::ShellFixture
{
protected:
    ContentViewTest()
    {
        // With both flags set, the first-run rules choose neither the guided setup nor the tour,
        // so nothing but the sheet under test is offered.
        defaults->setValue(ContentView::onboardingCompletedKey, true);
        defaults->setValue(ContentView::tutorialSeenKey, true);
    }

    // Every workspace sheet has a view; each records the app it was built for.
    ContentView::Parts partsWithSheets()
    {
        // The factories write to members of the fixture, which outlives the view because each test
        // keeps its view as a local. Parts not set here, such as competitorSheet and
        // keywordDetail, stay empty until a test fills them.
        ContentView::Parts parts;
        parts.defaults = defaults;
        parts.schedule = scheduler.scheduler();
        for (WorkspaceSheet sheet : allWorkspaceSheets()) {
            parts.sheets[sheet] = [this, sheet](Model::TrackedApp *app, QWidget *parent) {
                // Logged on each factory call, so an unchanged list proves that a sheet was shown
                // without its factory.
                builtFor.append({sheet, app});
                auto *dialog = new QDialog(parent);
                // The name marks a dialog as the stub's own, which tells it apart from the empty
                // dialog the view shows when an app sheet has no app.
                dialog->setObjectName(rawValue(sheet));
                return dialog;
            };
        }
        parts.sidebar = [this](const ContentView::SidebarActions &actions, QWidget *parent) {
            // Copied because the reference is only good during the call, while the tests run the
            // actions later.
            sidebarActions = actions;
            return new QWidget(parent);
        };
        parts.keywordWorkspace = [this](const ContentView::WorkspaceActions &actions, QWidget *parent) {
            // Overwritten on each build, so after a page change these are the actions of the
            // newest workspace.
            workspaceActions = actions;
            ++workspaceBuilds;
            auto *page = new QWidget(parent);
            page->setObjectName(QStringLiteral("keywordWorkspace"));
            return page;
        };
        parts.toolbar = [](const ContentView::WorkspaceActions &, QWidget *parent) { return new QWidget(parent); };
        // Only trending has a page; another page, such as categories, therefore exercises the
        // empty one.
        parts.pages[Store::AppStore::GlobalPage::trending] = [](QWidget *parent) {
            auto *page = new QWidget(parent);
            page->setObjectName(QStringLiteral("trending"));
            return page;
        };
        return parts;
    }

    // One call of a sheet factory: the sheet asked for and the app passed along, null for a sheet
    // that needs none.
    struct Built
    {
        WorkspaceSheet sheet;
        Model::TrackedApp *app;
    };
    ManualScheduler scheduler;
    QList<Built> builtFor;
    ContentView::SidebarActions sidebarActions;
    ContentView::WorkspaceActions workspaceActions;
    int workspaceBuilds = 0;
};

TEST_F(ContentViewTest, actionsOfSidebarAndWorkspaceOpenTheirSheetsAndClosingClearsIt)
{
    addApp(5, QStringLiteral("Selected"));
    makeStore();
    ContentView view(stores(), partsWithSheets());
    // The table must be filled after the view is constructed, since the factories that store the
    // actions run during construction. Earlier it would copy empty functions.
    const QList<std::pair<std::function<void()>, WorkspaceSheet>> table{
        {sidebarActions.onAddApp, WorkspaceSheet::addApp},
        {sidebarActions.onCreateTestApp, WorkspaceSheet::createTestApp},
        {sidebarActions.onIdeaLab, WorkspaceSheet::ideaLab},
        {workspaceActions.onAddKeywords, WorkspaceSheet::addKeywords},
        {workspaceActions.onShowSuggestions, WorkspaceSheet::suggestions},
        {workspaceActions.onShowASAReport, WorkspaceSheet::asaReport},
        {workspaceActions.onExplore, WorkspaceSheet::explore},
    };
    for (const auto &[action, sheet] : table) {
        SCOPED_TRACE(rawValue(sheet).toStdString());
        action();
        EXPECT_EQ(view.activeSheet(), sheet);
        ASSERT_NE(view.presentedSheet(), nullptr);
        EXPECT_EQ(view.presentedSheet()->objectName(), rawValue(sheet));
        // An app sheet gets the selected app and the others get null even while one is selected:
        // addKeywords receives the app, ideaLab does not.
        EXPECT_EQ(builtFor.last().app, needsSelectedApp(sheet) ? store->selectedApp() : nullptr);
        view.presentedSheet()->reject();
        // Read with no event loop turn in between, so the view has to clear its state while the
        // dialog is finishing.
        EXPECT_FALSE(view.activeSheet().has_value());
        EXPECT_EQ(view.presentedSheet(), nullptr);
    }
}

TEST_F(ContentViewTest, appSheetsWithoutSelectedAppArePresentedEmpty)
{
    makeStore();
    ASSERT_EQ(store->selectedApp(), nullptr);
    ContentView view(stores(), partsWithSheets());
    for (WorkspaceSheet sheet : {WorkspaceSheet::addKeywords, WorkspaceSheet::suggestions, WorkspaceSheet::asaReport}) {
        view.setActiveSheet(sheet);
        EXPECT_EQ(view.activeSheet(), sheet);
        ASSERT_NE(view.presentedSheet(), nullptr);
        // A dialog is presented, but not the stub's, whose name would equal the raw value.
        EXPECT_NE(view.presentedSheet()->objectName(), rawValue(sheet));
        view.presentedSheet()->reject();
    }
    // These factories are promised an app that is not null, so without a selection none of them
    // may run.
    EXPECT_TRUE(builtFor.isEmpty());
}

TEST_F(ContentViewTest, aCompetitorsKeywordsActionOpensItsGapSheetForTheSelectedAppUntilClosed)
{
    Model::TrackedApp *selected = addApp(5, QStringLiteral("Selected"));
    makeStore();
    store->setSelectedApp(selected);
    ContentView::Parts parts = partsWithSheets();
    QList<std::pair<Model::TrackedApp *, qint64>> gapSheets;
    parts.competitorSheet = [&gapSheets](Model::TrackedApp *app, const Research::Competitor &competitor,
                                         QWidget *parent) {
        // Records the app and competitor of each call, so the size of the list counts how many gap
        // sheets were really built.
        gapSheets.append({app, competitor.id()});
        return new QDialog(parent);
    };
    ContentView view(stores(), parts);
    // The action is set only because competitorSheet was given before the view was built.
    ASSERT_TRUE(workspaceActions.onExtractCompetitor);
    Research::Competitor rival;
    // The competitor's id follows its track id, so 700 is what the factory and the view report
    // below.
    rival.app.trackId = 700;
    workspaceActions.onExtractCompetitor(rival);
    ASSERT_EQ(gapSheets.size(), 1);
    EXPECT_EQ(gapSheets.at(0), std::make_pair(selected, qint64(700)));
    ASSERT_TRUE(view.extractCompetitor().has_value());
    EXPECT_EQ(view.extractCompetitor()->id(), 700);
    ASSERT_NE(view.competitorSheet(), nullptr);
    EXPECT_TRUE(view.competitorSheet()->isVisible());

    // Another competitor replaces the sheet; closing it clears the choice.
    rival.app.trackId = 701;
    workspaceActions.onExtractCompetitor(rival);
    EXPECT_EQ(gapSheets.size(), 2);
    EXPECT_EQ(view.extractCompetitor()->id(), 701);
    // Escape makes a dialog reject itself, so this covers closing from the keyboard, where the
    // last step calls reject directly.
    pressEscape(view.competitorSheet());
    EXPECT_FALSE(view.extractCompetitor().has_value());
    EXPECT_EQ(view.competitorSheet(), nullptr);

    // Without a selected app the sheet is empty.
    store->setSelectedApp(nullptr);
    workspaceActions.onExtractCompetitor(rival);
    // Still two: the factory was not called, although a dialog is presented.
    EXPECT_EQ(gapSheets.size(), 2);
    ASSERT_NE(view.competitorSheet(), nullptr);
    view.competitorSheet()->reject();
    EXPECT_FALSE(view.extractCompetitor().has_value());
}

// The shared parts leave competitorSheet empty, and the action must then be empty too, so that a
// control can tell from it that there is nothing to open.
TEST_F(ContentViewTest, withoutAGapSheetTheCompetitorsKeywordsActionIsEmpty)
{
    makeStore();
    ContentView view(stores(), partsWithSheets());
    EXPECT_FALSE(workspaceActions.onExtractCompetitor);
}

TEST_F(ContentViewTest, aSheetWithoutAViewEndsAtOnceAndANewSheetReplacesTheOpenOne)
{
    makeStore();
    ContentView::Parts parts = partsWithSheets();
    // Erased before construction, because the view decides then which actions it hands out empty.
    parts.sheets.erase(WorkspaceSheet::ideaLab);
    parts.sheets.erase(WorkspaceSheet::explore);
    ContentView view(stores(), std::move(parts));
    // Their controls get no action, and so show as unavailable.
    EXPECT_FALSE(sidebarActions.onIdeaLab);
    EXPECT_FALSE(workspaceActions.onExplore);
    EXPECT_TRUE(sidebarActions.onAddApp);
    EXPECT_TRUE(workspaceActions.onShowSuggestions);
    // Setting the sheet directly goes round the empty action. The view must not go on reporting a
    // sheet that has no dialog.
    view.setActiveSheet(WorkspaceSheet::ideaLab);
    EXPECT_FALSE(view.activeSheet().has_value());

    view.setActiveSheet(WorkspaceSheet::addApp);
    // A QPointer turns null when the dialog is destroyed, which makes the replacement's cleanup
    // visible.
    QPointer<QDialog> first = view.presentedSheet();
    view.setActiveSheet(WorkspaceSheet::createTestApp);
    EXPECT_EQ(view.activeSheet(), WorkspaceSheet::createTestApp);
    // Delivers pending deferred deletes, which would otherwise wait for an event loop, so the
    // replaced dialog is gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view.presentedSheet(), nullptr);
    EXPECT_EQ(view.presentedSheet()->objectName(), QStringLiteral("createTestApp"));
}

TEST_F(ContentViewTest, detailOverlayClosesOnBackdropEscapeAndItsOwnActionButNotOnCardClicks)
{
    Model::TrackedApp *app = addApp(5, QStringLiteral("Selected"));
    Model::Keyword *keyword = addKeyword(app, QStringLiteral("habit tracker"));
    makeStore();
    ContentView::Parts parts = partsWithSheets();
    std::function<void()> contentClose;
    parts.keywordDetail = [&contentClose](Model::Keyword *, std::function<void()> onClose, QWidget *parent) {
        // Keeps the callback given to the content, so the third closer can close the detail from
        // inside the card.
        contentClose = onClose;
        auto *body = new QWidget(parent);
        // Makes the card 400 by 300. Centred in the 1180 by 760 view it starts at (390, 230), so
        // the click at (5, 5) lands on the backdrop.
        body->setMinimumSize(400, 300);
        return body;
    };
    ContentView view(stores(), std::move(parts));
    view.resize(1180, 760);
    // Where the keyboard was when the detail opened, as the keyword table would be.
    QLineEdit before(&view);
    view.show();
    // Qt gives keyboard focus only within the active window; without this the focus checks below
    // could not hold.
    QApplication::setActiveWindow(&view);

    const QList<std::pair<const char *, std::function<void(KeywordDetailOverlay *)>>> closers{
        {"backdrop click", [](KeywordDetailOverlay *overlay) { click(overlay, QPoint(5, 5)); }},
        {"escape", [](KeywordDetailOverlay *overlay) { pressEscape(overlay); }},
        {"content close", [&contentClose](KeywordDetailOverlay *) { contentClose(); }},
    };
    for (const auto &[name, close] : closers) {
        SCOPED_TRACE(name);
        // Set anew in each round, because the overlay remembers the focused widget when it
        // attaches and returns the focus to it on dismissal.
        before.setFocus(Qt::TabFocusReason);
        workspaceActions.onOpenKeyword(keyword);
        KeywordDetailOverlay *overlay = view.detailOverlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(view.detailKeyword(), keyword);
        EXPECT_EQ(overlay->geometry(), view.rect());
        EXPECT_TRUE(view.rect().contains(overlay->card()->geometry()));
        // Sent to the overlay rather than the card, so it is the overlay's own geometry test that
        // has to keep the detail open.
        click(overlay, overlay->card()->geometry().center());
        EXPECT_EQ(view.detailKeyword(), keyword) << "a click inside the card keeps it open";
        close(overlay);
        EXPECT_EQ(view.detailKeyword(), nullptr);
        // The view lets go of the overlay as soon as it closes, even if the widget itself still
        // has to fade out and be deleted.
        EXPECT_EQ(view.detailOverlay(), nullptr);
        EXPECT_TRUE(before.hasFocus()) << "the keyboard goes back where it was";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The view refers to the keyword through a QPointer and does not own it. When the keyword goes,
// the overlay has to go as well, or a card would stay up for an object that no longer exists.
TEST_F(ContentViewTest, deletingTheShownKeywordClosesItsDetail)
{
    Model::TrackedApp *app = addApp(5, QStringLiteral("Selected"));
    Model::Keyword *keyword = addKeyword(app, QStringLiteral("habit tracker"));
    makeStore();
    ContentView view(stores(), partsWithSheets());
    // No keywordDetail factory is set, so the card opens without content at its default size,
    // which is enough here.
    view.setDetailKeyword(keyword);
    ASSERT_NE(view.detailOverlay(), nullptr);

    context().deleteObject(keyword);
    ASSERT_TRUE(context().save());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.detailKeyword(), nullptr);
    EXPECT_EQ(view.detailOverlay(), nullptr);
}

TEST_F(ContentViewTest, detailColumnFollowsTheGlobalPageAndTheToolbarOnlyTheKeywordWorkspace)
{
    makeStore();
    ContentView view(stores(), partsWithSheets());
    EXPECT_EQ(view.detailWidget()->objectName(), QStringLiteral("keywordWorkspace"));
    EXPECT_NE(view.toolbarWidget(), nullptr);

    store->setGlobalPage(Store::AppStore::GlobalPage::trending);
    EXPECT_EQ(view.detailWidget()->objectName(), QStringLiteral("trending"));
    EXPECT_EQ(view.toolbarWidget(), nullptr);

    store->setGlobalPage(Store::AppStore::GlobalPage::categories); // a page without a view yet: empty
    ASSERT_NE(view.detailWidget(), nullptr);
    EXPECT_EQ(view.detailWidget()->objectName(), QStringLiteral("emptyPage"));

    // No global page means the keyword workspace.
    store->setGlobalPage(std::nullopt);
    EXPECT_EQ(view.detailWidget()->objectName(), QStringLiteral("keywordWorkspace"));
    // Built once with the view and once on the way back; the two global pages in between do not
    // build it.
    EXPECT_EQ(workspaceBuilds, 2);
}

TEST_F(ContentViewTest, aToolbarControlMayChangeThePageThatRemovesTheToolbar)
{
    makeStore();
    ContentView::Parts parts = partsWithSheets();
    Store::AppStore *storePointer = store.get();
    parts.toolbar = [storePointer](const ContentView::WorkspaceActions &, QWidget *parent) -> QWidget * {
        auto *button = new QPushButton(QStringLiteral("Listing report"), parent);
        QObject::connect(button, &QPushButton::clicked, button, [storePointer, button] {
            // The view drops the toolbar here, and this button with it, while the click is still
            // being handled. The deletion has to be deferred, or the next statement would use a
            // destroyed button.
            storePointer->setGlobalPage(Store::AppStore::GlobalPage::trending);
            button->setText(QStringLiteral("still here")); // the handler goes on after the change
        });
        return button;
    };
    ContentView view(stores(), std::move(parts));
    auto *button = view.toolbarWidget()->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(view.detailWidget()->objectName(), QStringLiteral("trending"));
    // The button may outlive the click only until the deferred deletes are delivered; after that
    // none must be left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.findChildren<QPushButton *>().size(), 0);
}

TEST_F(ContentViewTest, sidebarStaysBetweenItsWidthBoundsAndCanBeHidden)
{
    makeStore();
    ContentView view(stores(), partsWithSheets());
    view.resize(1180, 760);
    view.show();
    // Lets the pending show and layout events run, so that the widths read below are the settled
    // ones.
    QCoreApplication::processEvents();
    QSplitter *splitter = view.splitter();
    EXPECT_EQ(splitter->widget(0)->width(), 270);
    for (int wanted : {100, 1000}) {
        // The two requests lie on either side of the allowed range: 100 must be raised to at least
        // 240 and 1000 lowered to at most 340.
        splitter->setSizes({wanted, 1180 - wanted});
        QCoreApplication::processEvents();
        const int width = splitter->widget(0)->width();
        EXPECT_GE(width, 240);
        EXPECT_LE(width, 340);
    }
    view.toggleSidebar();
    EXPECT_FALSE(view.sidebarVisible());
    view.toggleSidebar();
    EXPECT_TRUE(view.sidebarVisible());
}

// The keyword workspace needs more width than a global page: at the default window it holds the
// sidebar at its least width. Choosing a page that needs less must not widen the sidebar (and
// narrow the page) under the pointer, nor coming back narrow it again.
TEST_F(ContentViewTest, TheSidebarKeepsItsWidthWhenAnotherPageIsChosen)
{
    makeStore();
    ContentView::Parts parts = partsWithSheets();
    parts.keywordWorkspace = [](const ContentView::WorkspaceActions &, QWidget *parent) {
        auto *page = new QWidget(parent);
        // The page needs 1180 - 240 - 1 = 939 pixels, which leaves 241 in an 1180 window: the
        // sidebar's least width and one more. The sidebar therefore cannot have its ideal 270.
        page->setMinimumWidth(1180 - ContentView::sidebarMinimumWidth - 1);
        return page;
    };
    ContentView view(stores(), std::move(parts));
    view.resize(1180, 760);
    view.show();
    QCoreApplication::processEvents();
    QWidget *sidebar = view.splitter()->widget(0);
    const int held = sidebar->width();
    ASSERT_EQ(held, ContentView::sidebarMinimumWidth) << "the workspace holds the sidebar at its least width";
    // Leaves the workspace and returns twice, so a width that drifts only on a repeated change is
    // caught too.
    for (const auto page : {std::optional(Store::AppStore::GlobalPage::trending),
                            std::optional<Store::AppStore::GlobalPage>(), std::optional(Store::AppStore::GlobalPage::trending),
                            std::optional<Store::AppStore::GlobalPage>()}) {
        store->setGlobalPage(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(sidebar->width(), held) << (page ? "on a global page" : "back on the workspace");
    }
}

TEST(WorkspaceSheetTest, rawValuesAreTheCaseNamesAndUnknownNamesGiveNone)
{
    // Listed in the order of allWorkspaceSheets, because the loop pairs the two by index;
    // reordering either one breaks the test.
    const QStringList names{"addApp", "addKeywords", "suggestions", "asaReport", "createTestApp", "ideaLab", "explore"};
    ASSERT_EQ(allWorkspaceSheets().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(rawValue(allWorkspaceSheets()[i]), names[i]);
        EXPECT_EQ(workspaceSheetFromRawValue(names[i]), allWorkspaceSheets()[i]);
    }
    // Differs from a real name only in its first capital, so a lookup that ignored case would fail
    // here.
    EXPECT_FALSE(workspaceSheetFromRawValue(QStringLiteral("AddApp")).has_value());
    EXPECT_FALSE(workspaceSheetFromRawValue(QString()).has_value());
}

} // namespace
