/*
 * Lays out the main window's toolbar and keeps its controls in step with the stores. Store signals
 * end in refresh(), which reads the state again and sets labels, enabled states and visibility; a
 * change of the selected app first passes through followSelectedApp(), which moves the connection
 * to the new app. Clicks and menu choices act on the store or call the optional callbacks in
 * Actions. The menus are filled by builder functions from the state at that moment, and
 * fitSuggestions() makes the suggestions button compact when the row is too narrow for its title.
 */
#include "Views/Chrome/MainToolbar.h"

#include "Listing/ListingStore.h"
#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/AppStoreClient.h"
#include "Store/KeywordListText.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/FileDialogExportChooser.h"
#include "Views/Chrome/GuiKeywordClipboard.h"
#include "Views/Chrome/PillButton.h"
#include "Views/Chrome/PresenceTransition.h"
#include "Views/Chrome/RefreshProgressStrip.h"
#include "Views/Chrome/SuggestionsButton.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Chrome/ToolbarReads.h"
#include "Views/Kit/AppRatingButton.h"
#include "Views/Kit/Typography.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace Velmora::Views {
namespace {

// The toolbar's spawned work: it outlives the toolbar and is never cancelled by it.
QCoro::Task<> refreshSelectedApp(QPointer<Store::AppStore> store)
{
    // The pointer is a parameter by value, so it lives in the coroutine's own frame; a store
    // already destroyed ends the task before any work.
    if (!store)
        co_return;
    co_await store->refreshApp();
}

QCoro::Task<> regenerateSuggestions(QPointer<Research::SuggestionStore> suggestions, QPointer<Model::TrackedApp> app)
{
    // Either object may have been destroyed since the caller took its pointer; without both there
    // is nothing to load.
    if (!suggestions || !app)
        co_return;
    Model::TrackedApp *target = app.data();
    co_await suggestions->loadSuggestions(target, true, Support::FetchPriority::user);
}

// Only the marked entry is made checkable, so the others carry no check state. Triggering a
// checkable action toggles its mark, but the next filling of the menu sets it from the store
// again.
QAction *addMarked(QMenu &menu, const QString &title, bool marked)
{
    QAction *action = menu.addAction(title);
    if (marked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    return action;
}

} // namespace

MainToolbar::MainToolbar(Store::Workspace &workspace, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_store(workspace.store)
    , m_actions(std::move(actions))
    , m_clipboard(std::make_shared<GuiKeywordClipboard>())
    , m_chooser(std::make_shared<FileDialogExportChooser>(this))
    , m_refresh(new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise"), this))
    , m_viewMode(new ToolbarButton(ToolbarButton::Label::text, QString(), this))
    , m_countryPicker(new CountryPicker(workspace, this))
    , m_explore(new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("sparkle.magnifyingglass"), this))
    , m_sort(new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.up.arrow.down"), this))
    , m_progress(new RefreshProgressStrip(this))
    , m_rating(nullptr)
    , m_addKeywords(nullptr)
    , m_suggestions(new SuggestionsButton(this))
    , m_tags(new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("tag"), this))
    , m_more(new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("ellipsis.circle"), this))
{
    // A weak pointer for the handlers that use the store without going through the toolbar. The
    // rating button is created in the body because its handler captures it.
    QPointer<Store::AppStore> storePointer = &m_store;
    m_rating = new AppRatingButton(std::nullopt, false,
                                   [storePointer] {
                                       if (!storePointer)
                                           return;
                                       storePointer->setGlobalPage(std::nullopt);
                                       storePointer->setViewMode(Store::AppStore::ViewMode::rating);
                                   },
                                   this);
    m_addKeywords = new PillButton(tr("Add Keywords"), QStringLiteral("plus"), PaletteRole::accent, false,
                                   [this] {
                                       // The button's state depends only on the selected app, so
                                       // the callback may be unset here; the click then does
                                       // nothing.
                                       if (m_actions.onAddKeywords)
                                           m_actions.onAddKeywords();
                                   },
                                   this);

    m_refresh->setToolTip(tr("Refresh rankings"));
    m_explore->setToolTip(tr("Explore popular related terms for any seed"));
    m_sort->setToolTip(tr("Sort keywords"));
    m_tags->setToolTip(tr("Filter by tag"));
    m_more->setAccessibleName(tr("More"));
    // The builders read the store when they run, so refresh() does not have to keep the menus'
    // entries up to date.
    m_viewMode->setMenuBuilder([this](QMenu &menu) { fillViewModeMenu(menu); });
    m_sort->setMenuBuilder([this](QMenu &menu) { fillSortMenu(menu); });
    m_tags->setMenuBuilder([this](QMenu &menu) { fillTagMenu(menu); });
    m_more->setMenuBuilder([this](QMenu &menu) { fillMoreMenu(menu); });

    // Captures the store and not the toolbar, because the started coroutine may still be running
    // when the toolbar is gone. The returned task is dropped; the work goes on without it.
    connect(m_refresh, &QAbstractButton::clicked, this, [storePointer] { refreshSelectedApp(storePointer); });
    connect(m_explore, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onExplore)
            m_actions.onExplore();
    });
    connect(m_suggestions, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onShowSuggestions)
            m_actions.onShowSuggestions();
    });

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 10, 4);
    layout->setSpacing(4);
    layout->addWidget(m_refresh);
    layout->addWidget(m_viewMode);
    layout->addWidget(m_countryPicker);
    layout->addSpacing(12);
    layout->addWidget(m_explore);
    layout->addWidget(m_sort);
    layout->addWidget(m_progress);
    layout->addSpacing(12);
    layout->addWidget(m_rating);
    layout->addStretch(1);
    // Kept as a member because refresh() and fitSuggestions() have to invalidate this nested
    // layout themselves.
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(12);
    m_trailing->addWidget(m_addKeywords);
    m_trailing->addWidget(m_suggestions);
    m_trailing->addWidget(m_tags);
    m_trailing->addWidget(m_more);
    layout->addLayout(m_trailing);
    // The row is as tall as its tallest control, the App Rating button, also while that button is
    // absent (test apps, no app): the controls stay put when the selected app changes.
    const QMargins margins = layout->contentsMargins();
    // The size hint is available whether or not the button is shown. A button 30 pixels high gives
    // a row of 30 + 4 + 4 = 38.
    setFixedHeight(m_rating->sizeHint().height() + margins.top() + margins.bottom());

    // Tab follows the controls as they stand, left to right.
    const QList<QWidget *> order{m_refresh, m_viewMode, m_countryPicker, m_explore, m_sort, m_rating,
                                 m_addKeywords, m_suggestions, m_tags, m_more};
    // Each call puts the second widget right after the first, so the pairs have to be chained from
    // left to right. Hidden controls stay in the chain and are skipped while tabbing.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Hidden from the start, so the strip first appears when refresh() finds a progress value.
    m_progress->hide();
    // The rating's build and the suggestions' mining turn their spinners only while a request is on
    // the wire, not while they wait their turn at the App Store's pacing behind other work.
    Services::RequestsOnWire &onWire = workspace.appStoreClient.requestsOnWire();
    // busyChanged reports only later changes, so requests already on the wire have to be read
    // here.
    m_rating->setTurning(onWire.isBusy());
    m_suggestions->setTurning(onWire.isBusy());
    connect(&onWire, &Services::RequestsOnWire::busyChanged, m_rating, &AppRatingButton::setTurning);
    connect(&onWire, &Services::RequestsOnWire::busyChanged, m_suggestions, &SuggestionsButton::setTurning);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &MainToolbar::followSelectedApp);
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &MainToolbar::refresh);
    connect(&m_store, &Store::AppStore::refreshingChanged, this, &MainToolbar::refresh);
    connect(&m_store, &Store::AppStore::viewModeChanged, this, &MainToolbar::refresh);
    connect(&m_store, &Store::AppStore::activeTagFilterChanged, this, &MainToolbar::refresh);
    connect(&m_workspace.suggestions, &Research::SuggestionStore::suggestionsChanged, this, &MainToolbar::refresh);
    connect(&m_workspace.listing, &Listing::ListingStore::appRatingChanged, this, &MainToolbar::refresh);
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&m_workspace.asa, signal, this, &MainToolbar::refresh);
    // The signals above report changes only. This call picks up an app that is already selected
    // and sets the first state of the controls.
    followSelectedApp();
}

MainToolbar::~MainToolbar() = default;

void MainToolbar::setClipboard(std::shared_ptr<Store::KeywordClipboard> clipboard)
{
    // Null is accepted: Copy Keywords then does nothing. The menu action reads the member when
    // triggered, so a replacement takes effect even for a menu already filled.
    m_clipboard = std::move(clipboard);
}

void MainToolbar::setExportFileChooser(std::shared_ptr<Store::ExportFileChooser> chooser)
{
    // As with the clipboard, a null chooser turns the export action into a no-op.
    m_chooser = std::move(chooser);
}

void MainToolbar::followSelectedApp()
{
    // Without this, changes of the previously selected app would go on refreshing the toolbar. On
    // the first call the connection is still empty and nothing is disconnected.
    disconnect(m_appConnection);
    if (Model::TrackedApp *app = m_store.selectedApp())
        m_appConnection = connect(app, &Model::ModelObject::changed, this, &MainToolbar::refresh);
    refresh();
}

void MainToolbar::setPresent(QWidget *widget, bool present)
{
    // Absent controls leave no gap; shown ones keep their place in the row.
    widget->setVisible(present);
}

// Sets the controls from the current state and not from what changed, so it does not matter which
// signal leads here or how often. A null app is a normal state: it disables or hides what needs
// one.
void MainToolbar::refresh()
{
    Model::TrackedApp *app = m_store.selectedApp();
    const bool hasApp = app != nullptr;
    const bool refreshing = m_store.isRefreshingApp();

    m_refresh->setSpinning(refreshing);
    // Disabled while a refresh runs, so this button cannot start a second one on top of it.
    m_refresh->setEnabled(hasApp && !refreshing);
    m_viewMode->setLabel(Store::AppStore::rawValue(m_store.viewMode()));
    // Modes have names of different lengths, so the fixed size has to be taken again, after the
    // new label is set.
    m_viewMode->setFixedSize(m_viewMode->sizeHint());

    // The sort order concerns the keyword list, so the control is present only in that mode.
    setPresent(m_sort, m_store.viewMode() == Store::AppStore::ViewMode::keywords);
    m_sort->setEnabled(hasApp);
    // Controls whose sheet has no view yet are shown but unavailable.
    m_explore->setEnabled(bool(m_actions.onExplore));

    const std::optional<double> progress = m_store.refreshProgress();
    // Without a value the strip is not updated, so it keeps its last figures while it fades out.
    if (progress)
        m_progress->setProgress(*progress, int(m_store.refreshingKeywordIDs().size()));
    // The qualified name is needed: inside the class, a plain setPresent() finds the member, which
    // switches visibility without a transition.
    Views::setPresent(m_progress, progress.has_value(), Transition::Style::fade);

    // Test apps have no App Rating button. The null check comes first, so isTest() is not called
    // without an app.
    const bool ratingPresent = hasApp && !app->isTest();
    if (ratingPresent) {
        const ListingScore listing = listingScore(m_workspace, *app);
        m_rating->setState(listing.score, listing.building);
    }
    setPresent(m_rating, ratingPresent);

    m_addKeywords->setEnabled(hasApp);

    if (hasApp) {
        // No held suggestions and an empty list both give a count of 0; the loading state is
        // passed separately.
        const std::optional<Research::SuggestionStore::Suggestions> held = m_workspace.suggestions.suggestions(*app);
        m_suggestions->setState(held ? held->size() : 0, m_workspace.suggestions.isLoadingSuggestions(*app));
    }
    setPresent(m_suggestions, hasApp);
    // Stays visible for a selected app even when no callback is set, but cannot be clicked then.
    m_suggestions->setEnabled(hasApp && bool(m_actions.onShowSuggestions));
    // A nested layout keeps its children's old sizes until told: the count's badge comes and goes.
    m_trailing->invalidate();

    // The filled symbol shows that a tag filter is active, without opening the menu.
    m_tags->setLabel(m_store.activeTagFilter() ? QStringLiteral("tag.fill") : QStringLiteral("tag"));
    m_tags->setEnabled(hasApp);
    m_more->setEnabled(hasApp);
}

void MainToolbar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitSuggestions();
}

bool MainToolbar::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned whatever the fitting
    // does.
    const bool handled = QWidget::event(event);
    // A control shown or hidden (the refresh's progress, the App Rating button) changes what the
    // row needs without resizing it.
    if (event->type() == QEvent::LayoutRequest)
        fitSuggestions();
    return handled;
}

void MainToolbar::fitSuggestions()
{
    // The width still missing for the full title, 0 when it is already shown. Adding it to the
    // row's minimum gives the same threshold in both forms: with a button of 140 full and 40
    // compact, a compact minimum of 600 + 100 and a full minimum of 700 + 0 both give 700. So the
    // button does not flip back and forth at one width.
    const int titleWidth = m_suggestions->fullWidth() - m_suggestions->width();
    const bool compact = width() < layout()->minimumSize().width() + titleWidth;
    // Also ends the loop through event(): a change of size can bring another LayoutRequest, which
    // leads back here and finds nothing to change.
    if (compact == m_suggestions->isCompact())
        return;
    m_suggestions->setCompact(compact);
    // The nested layout would otherwise go on using the button's old size.
    m_trailing->invalidate();
}

QMenu *MainToolbar::viewModeMenu() { return m_viewMode->menu(); }
QMenu *MainToolbar::sortMenu() { return m_sort->menu(); }
QMenu *MainToolbar::tagMenu() { return m_tags->menu(); }
QMenu *MainToolbar::moreMenu() { return m_more->menu(); }

void MainToolbar::fillViewModeMenu(QMenu &menu)
{
    for (const Store::AppStore::ViewMode mode : Store::AppStore::allViewModes()) {
        QAction *action = menu.addAction(Store::AppStore::rawValue(mode));
        // The mode is captured by value, because the loop variable is gone when the action
        // triggers.
        connect(action, &QAction::triggered, &menu, [this, mode] { m_store.setViewMode(mode); });
    }
}

void MainToolbar::fillSortMenu(QMenu &menu)
{
    // The menu is rebuilt on every opening; the previous opening's group goes with its actions.
    qDeleteAll(menu.findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly));
    auto *group = new QActionGroup(&menu);
    group->setExclusive(true);
    for (const Store::AppStore::KeywordSort sort : Store::AppStore::allKeywordSorts()) {
        QAction *action = menu.addAction(Store::AppStore::rawValue(sort));
        // Unlike in addMarked(), each entry is checkable, since the exclusive group moves the mark
        // between them.
        action->setCheckable(true);
        action->setChecked(sort == m_store.keywordSort());
        group->addAction(action);
        connect(action, &QAction::triggered, &menu, [this, sort] { m_store.setKeywordSort(sort); });
    }
}

void MainToolbar::fillTagMenu(QMenu &menu)
{
    // No value means no filter, which is what marks the "All Keywords" entry.
    const std::optional<QString> active = m_store.activeTagFilter();
    QAction *all = addMarked(menu, tr("All Keywords"), !active);
    connect(all, &QAction::triggered, &menu, [this] { m_store.setActiveTagFilter(std::nullopt); });
    const QStringList tags = m_store.availableTags();
    // An app without tags gets "All Keywords" alone, with no separator dangling below it.
    if (!tags.isEmpty())
        menu.addSeparator();
    for (const QString &tag : tags) {
        // Tags are data: shown verbatim, with no mnemonic.
        QString shown = tag;
        // A single ampersand would become a shortcut marker: "R&D" is passed as "R&&D" and shows
        // as "R&D". Comparison and filtering keep using the unescaped tag.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = addMarked(menu, shown, active == tag);
        connect(action, &QAction::triggered, &menu, [this, tag] {
            // Choosing the active tag again clears the filter. The store is asked at the click, so
            // the toggle does not depend on the marks set when the menu was filled.
            if (m_store.activeTagFilter() == tag)
                m_store.setActiveTagFilter(std::nullopt);
            else
                m_store.setActiveTagFilter(tag);
        });
    }
}

void MainToolbar::fillMoreMenu(QMenu &menu)
{
    // Weak, because the two actions that use it hand it to coroutines that can outlast the
    // toolbar.
    QPointer<Store::AppStore> store = &m_store;
    QAction *refreshAll = menu.addAction(tr("Refresh All Keywords"));
    connect(refreshAll, &QAction::triggered, &menu, [store] { refreshSelectedApp(store); });

    QAction *regenerate = menu.addAction(tr("Regenerate Suggestions"));
    // Depends on the same callback as the suggestions button, so it is offered only where the
    // suggestions can be shown.
    regenerate->setEnabled(bool(m_actions.onShowSuggestions));
    QPointer<Research::SuggestionStore> suggestions = &m_workspace.suggestions;
    connect(regenerate, &QAction::triggered, &menu, [store, suggestions] {
        // The app is looked up at the trigger and not when the menu is filled, so the current
        // selection is the one regenerated.
        if (store && store->selectedApp())
            regenerateSuggestions(suggestions, store->selectedApp());
    });
    menu.addSeparator();

    // Read here only to enable the two actions; each reads the visible keywords again when
    // triggered, so the output follows the list at that moment.
    const bool hasVisible = !m_store.visibleKeywords().isEmpty();
    QAction *exportItem = menu.addAction(tr("Export Keywords to CSV…"));
    exportItem->setEnabled(hasVisible);
    connect(exportItem, &QAction::triggered, &menu, [this] {
        Model::TrackedApp *app = m_store.selectedApp();
        // The app supplies the suggested file name: for an app called "Notes" it is "Notes
        // Keywords.csv".
        if (!app || !m_chooser)
            return;
        // The outcome is not shown: a cancelled dialog or a failed write leaves nothing to say.
        Store::exportKeywordsCSV(m_store.visibleKeywords(), app->name() + QStringLiteral(" Keywords.csv"), *m_chooser);
    });
    QAction *copyItem = menu.addAction(tr("Copy Keywords"));
    copyItem->setEnabled(hasVisible);
    connect(copyItem, &QAction::triggered, &menu, [this] {
        if (m_clipboard)
            Store::copyKeywordsCSV(m_store.visibleKeywords(), *m_clipboard);
    });
    menu.addSeparator();

    const bool available = appleAdsReportAvailable(m_workspace.asa);
    QAction *report = menu.addAction(tr("Apple Search Ads Report…"));
    // Needs both a report to show and a callback to show it. The caption below covers only the
    // first case.
    report->setEnabled(available && bool(m_actions.onShowASAReport));
    connect(report, &QAction::triggered, &menu, [this] {
        if (m_actions.onShowASAReport)
            m_actions.onShowASAReport();
    });
    if (!available) {
        // A caption, not an item: a label in the small caption font.
        auto *caption = new QWidgetAction(&menu);
        // Created without a parent, because setDefaultWidget() hands the label over to the action.
        auto *label = new QLabel(tr("Connect Apple Search Ads in Settings to enable reports"));
        label->setFont(Typography::systemFont(10));
        label->setContentsMargins(12, 2, 12, 4);
        label->setEnabled(false);
        caption->setDefaultWidget(label);
        // The menu shows the label; the action carries the same text so that the entry can also be
        // read from the action itself.
        caption->setText(label->text());
        caption->setEnabled(false);
        menu.addAction(caption);
    }
}

} // namespace Velmora::Views
