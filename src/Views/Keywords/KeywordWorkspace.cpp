/*
 * Shows one page at a time in a stacked layout, picked from the store's app, view mode and visible
 * keywords. Store signals lead to refresh(), which picks the page, fetches or builds its widget,
 * and then updates the loading bar and the refresh task. The table, the empty state and the no-app
 * page live as long as the workspace, while other pages share one hosted slot that is rebuilt when
 * page or app changes. The refresh task runs while the workspace is visible; a generation number,
 * raised on each start, on hiding and on destruction, lets a waiting task see that it has been
 * superseded.
 */
#include "Views/Keywords/KeywordWorkspace.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Research/MonetizationStore.h"
#include "Research/SuggestionStore.h"
#include "SearchAds/ASAStore.h"
#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Views/Chrome/ToolbarReads.h"
#include "Views/Keywords/GettingStartedCard.h"
#include "Views/Keywords/KeywordEmptyState.h"
#include "Views/Keywords/KeywordTableView.h"
#include "Views/Keywords/MeasurementFailureBanner.h"
#include "Views/Keywords/NoAppSelectedState.h"
#include "Views/Keywords/SelectionActionBar.h"
#include "Views/Kit/TableLoadingBar.h"

#include <QLineEdit>
#include <QToolButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <algorithm>

namespace Velmora::Views {

KeywordWorkspace::KeywordWorkspace(Store::Workspace &workspace, Store::KeywordClipboard &clipboard, Actions actions,
                                   QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_store(workspace.store), m_actions(std::move(actions))
{
    // As narrow as the default 1180-wide window leaves beside the narrowest sidebar (240 and its
    // divider): the window opens at its default size. The keyword table scrolls sideways below its
    // own least width.
    setMinimumSize(pageMinimumWidth, 480);

    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(tr("Search keywords"));
    m_search->setClearButtonEnabled(true);
    m_search->setAccessibleName(m_search->placeholderText());
    // The clear button is the field's own; it shows only a symbol.
    for (QToolButton *clear : m_search->findChildren<QToolButton *>())
        clear->setAccessibleName(tr("Clear search"));
    m_search->setText(m_store.searchText());
    m_search->hide(); // the window's toolbar shows it
    // This guard and its counterpart in the searchTextChanged handler stop the echo: typing
    // updates the store, whose signal comes back with equal text, so the field is not rewritten
    // and its cursor stays put.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_store.searchText())
            m_store.setSearchText(text);
    });

    m_stack = new QStackedLayout(this);
    m_noApp = new NoAppSelectedState(this);
    m_stack->addWidget(m_noApp);

    m_tablePage = new QWidget(this);
    auto *tableColumn = new QVBoxLayout(m_tablePage);
    tableColumn->setContentsMargins(0, 0, 0, 0);
    tableColumn->setSpacing(0);
    m_failures = new MeasurementFailureBanner(workspace, m_tablePage);
    tableColumn->addWidget(m_failures);
    // The guarded pointer lets the table ask at any later time; once the ads store is gone the
    // answer is false.
    QPointer<SearchAds::ASAStore> asa(&workspace.asa);
    m_table = new KeywordTableView(workspace, clipboard, [asa] {
        return asa && appleAdsReportAvailable(*asa);
    }, m_tablePage);
    m_table->setOnOpenKeyword([this](Model::Keyword *keyword) {
        if (m_actions.onOpenKeyword)
            m_actions.onOpenKeyword(keyword);
    });
    tableColumn->addWidget(m_table, 1);
    m_loadingBar = new TableLoadingBar(QString(), 0, 0, m_tablePage);
    m_loadingBar->hide();
    tableColumn->addWidget(m_loadingBar);
    m_stack->addWidget(m_tablePage);

    // The search flag is a starting value; refresh() sets it before this page is shown.
    m_empty = new KeywordEmptyState(false, [this] {
        if (m_actions.onAddKeywords)
            m_actions.onAddKeywords();
    }, this);
    m_stack->addWidget(m_empty);

    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &KeywordWorkspace::refresh);
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &KeywordWorkspace::refresh);
    connect(&m_store, &Store::AppStore::viewModeChanged, this, &KeywordWorkspace::refresh);
    connect(&m_store, &Store::AppStore::visibleKeywordsChanged, this, &KeywordWorkspace::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &KeywordWorkspace::refresh);
    connect(&m_store, &Store::AppStore::searchTextChanged, this, [this] {
        if (m_search->text() != m_store.searchText())
            m_search->setText(m_store.searchText());
        refresh();
    });
    connect(&workspace.monetization, &Research::MonetizationStore::monetizationChanged, this,
            &KeywordWorkspace::refreshLoadingBar);
    // Wire activity affects just the spinner, so a bar that is put away needs no update.
    // isHidden() tells whether the bar itself was hidden, whatever the visibility of its parents.
    connect(&workspace.appStoreClient.requestsOnWire(), &Services::RequestsOnWire::busyChanged, this, [this] {
        if (!m_loadingBar->isHidden())
            refreshLoadingBar();
    });
    // "Run Ads" follows the Apple Ads connection.
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&workspace.asa, signal, m_table->selectionBar(), &SelectionActionBar::refresh);
    // Picks the first page. The refresh task does not start yet, as the widget is not visible
    // during construction; showEvent() starts it.
    refresh();
}

KeywordWorkspace::~KeywordWorkspace()
{
    // Stops store signals before the children are torn down. Raising the generation makes a task
    // that is still waiting stop when it resumes.
    m_store.disconnect(this);
    ++m_generation;
}

void KeywordWorkspace::setPageFactory(PageFactory factory)
{
    m_pageFactory = std::move(factory);
    // Deleting the widget clears the guarded pointer and takes it out of the stack, so refresh()
    // asks the new factory even if page and app are unchanged.
    delete m_hosted;
    refresh();
}

// The app is checked first, since the other pages need one. The keywords mode alone goes on to the
// checks below the switch, which choose between the table and its two replacements.
KeywordWorkspace::Page KeywordWorkspace::choosePage(Store::AppStore &store)
{
    Model::TrackedApp *app = store.selectedApp();
    if (!app)
        return Page::noApp;
    switch (store.viewMode()) {
    case Store::AppStore::ViewMode::ranking: return Page::ranking;
    case Store::AppStore::ViewMode::aggregate: return Page::aggregate;
    case Store::AppStore::ViewMode::competitors: return Page::competitors;
    case Store::AppStore::ViewMode::trending: return Page::trending;
    case Store::AppStore::ViewMode::rating: return Page::rating;
    case Store::AppStore::ViewMode::keywords: break;
    }
    if (!store.visibleKeywords().isEmpty())
        return Page::table;
    // The store's selected storefront decides, not the app's override.
    const QString code = store.selectedCountry().code;
    // Tells keywords that exist but are not visible from having none here. With three keywords
    // stored under "us" and none visible, "us" gives the empty state, while "de" gives the
    // getting-started page. Deleted keywords do not count.
    for (const Model::Keyword *keyword : app->keywords()) {
        if (!keyword->isDeleted() && keyword->countryCode() == code)
            return Page::emptyState;
    }
    return Page::gettingStarted;
}

QString KeywordWorkspace::loadingText(int loads)
{
    // One load gives "1 keyword" with an empty ending; other counts, 0 included, add the "s".
    return tr("Estimating downloads and revenue for %1 keyword%2")
        .arg(loads)
        .arg(loads == 1 ? QString() : QStringLiteral("s"));
}

std::optional<QString> KeywordWorkspace::refreshIdentity(Store::AppStore &store)
{
    if (Model::TrackedApp *app = store.selectedApp())
        return store.appKey(*app);
    return std::nullopt;
}

QWidget *KeywordWorkspace::pageWidget(Page page)
{
    switch (page) {
    case Page::noApp: return m_noApp;
    case Page::table: return m_tablePage;
    case Page::emptyState: return m_empty;
    default: break;
    }
    // Pages owned elsewhere are built for the app and kept while page and app stay the same.
    Model::TrackedApp *app = m_store.selectedApp();
    // The app is compared as well as the page, because a hosted widget is built for one app and
    // would go on showing the former one. The pointer is also null on first use and after
    // setPageFactory().
    if (!m_hosted || m_hostedPage != page || m_hostedApp != app) {
        delete m_hosted;
        QWidget *widget = nullptr;
        if (page == Page::gettingStarted) {
            widget = new GettingStartedView(m_workspace, app, [this] {
                if (m_actions.onAddKeywords)
                    m_actions.onAddKeywords();
            }, m_actions.onShowSuggestions, this);
        } else if (m_pageFactory) {
            widget = m_pageFactory(page, app, this);
        }
        // A missing factory or a null result still yields a blank widget, so the stack has
        // something to switch to and the null check above does not rebuild on each refresh.
        if (!widget)
            widget = new QWidget(this);
        m_stack->addWidget(widget);
        m_hosted = widget;
        m_hostedPage = page;
        m_hostedApp = app;
    }
    return m_hosted;
}

void KeywordWorkspace::refresh()
{
    // Follow the app's own storefront: an override changes the refresh identity.
    if (m_watchedApp != m_store.selectedApp()) {
        // The guarded pointer is null if the former app was destroyed, and its connections went
        // with it. Otherwise they are cut, so changes to an unselected app no longer reach this
        // widget.
        if (m_watchedApp)
            disconnect(m_watchedApp, nullptr, this, nullptr);
        m_watchedApp = m_store.selectedApp();
        if (m_watchedApp)
            connect(m_watchedApp, &Model::ModelObject::changed, this, &KeywordWorkspace::restartRefreshTaskIfNeeded);
    }

    // m_page must be set before refreshLoadingBar(), which reads it to decide whether a bar
    // belongs on screen.
    m_page = choosePage(m_store);
    if (m_page == Page::emptyState)
        m_empty->setHasSearch(!m_store.searchText().isEmpty());
    QWidget *widget = pageWidget(m_page);
    if (m_stack->currentWidget() != widget)
        m_stack->setCurrentWidget(widget);
    refreshLoadingBar();
    restartRefreshTaskIfNeeded();
}

void KeywordWorkspace::refreshLoadingBar()
{
    if (m_page != Page::table) {
        m_loadingBar->hide();
        return;
    }
    const QList<Model::Keyword *> visible = m_store.visibleKeywords();
    const int loads = m_workspace.monetization.monetizationLoadsInFlight();
    if (loads < 1) {
        m_loadingBar->hide();
        return;
    }
    const int count = int(visible.size());
    // Progress counts finished keywords out of the visible ones: with 10 visible and 3 loads in
    // flight it stands at 7 of 10, while the text names the 3.
    m_loadingBar->setProgress(loadingText(loads), count - loads, count);
    // Loads that wait for a slot behind other work, or at a pacer, do not turn the spinner.
    m_loadingBar->setTurning(m_workspace.appStoreClient.requestsOnWire().isBusy()
                             && m_workspace.monetization.isVisibleMonetizationRunning());
    m_loadingBar->show();
}

void KeywordWorkspace::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_refreshIdentity.reset(); // coming on screen starts the task anew
    restartRefreshTaskIfNeeded();
}

void KeywordWorkspace::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Leaving the screen cancels the task: its continuation is dropped.
    ++m_generation;
    // Forgetting the identity as well means that no earlier run counts as current while off
    // screen.
    m_refreshIdentity.reset();
}

void KeywordWorkspace::restartRefreshTaskIfNeeded()
{
    // refresh() also runs while hidden; showEvent() catches up, so nothing is lost by returning
    // here.
    if (!isVisible())
        return;
    const std::optional<QString> identity = refreshIdentity(m_store);
    // The outer optional is empty when no task has started since the widget was shown; the inner
    // one is empty when no app is selected. Without this difference, "no app" would look like "not
    // started" and count a new run on each refresh.
    if (m_refreshIdentity && *m_refreshIdentity == identity)
        return;
    m_refreshIdentity = identity;
    ++m_refreshRuns;
    // Dropping the task object does not cancel the coroutine, which runs on detached; the
    // generation passed here is what later tells it to stop.
    [[maybe_unused]] auto task =
        runRefreshTask(this, &m_store, &m_workspace.suggestions, m_store.selectedApp(), ++m_generation);
}

// Static and given guarded pointers, because the workspace, the stores or the app may be destroyed
// while it waits. Nothing is used after the wait until it has been checked again.
QCoro::Task<> KeywordWorkspace::runRefreshTask(QPointer<KeywordWorkspace> self, QPointer<Store::AppStore> store,
                                               QPointer<Research::SuggestionStore> suggestions,
                                               QPointer<Model::TrackedApp> app, quint64 generation)
{
    if (!app || !store)
        co_return;
    co_await store->autoRefresh(app.data());
    // If the user switches apps during the wait, the newer start has raised the generation, and
    // this run ends without loading suggestions for the old app. The automatic refresh itself is
    // not interrupted.
    if (!self || self->m_generation != generation || !app || !suggestions)
        co_return;
    Model::TrackedApp *target = app.data();
    co_await suggestions->loadSuggestions(target, false, Support::FetchPriority::user);
}

} // namespace Velmora::Views
