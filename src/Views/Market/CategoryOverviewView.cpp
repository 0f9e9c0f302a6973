/*
 * Shows the table of categories and keeps it current while the store loads summaries. Store
 * signals, sort clicks and width changes all end in refresh(), which recomputes the order and the
 * largest audience, gives the ids to the row list and rebinds the live rows. The first show starts
 * a sweep that loads the summaries; a change of storefront cancels it and starts another, and the
 * destructor cancels it. A reload runs apart from the sweep and reports its progress to the page
 * while the page exists.
 */
#include "Views/Market/CategoryOverviewView.h"

#include "Research/MarketStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Symbols.h"
#include "Views/Market/CategoryOverviewRow.h"
#include "Views/Market/OverviewHeader.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The run of each sweep key in flight and the token it stops on, so a page that joins a run an
// earlier page has since cancelled can start a fresh one once that run ends.
QHash<QString, Support::CancelToken> &runningSweeps()
{
    // Shared by all pages and kept until the program ends, so an entry can outlast the page whose
    // sweep made it.
    static QHash<QString, Support::CancelToken> runs;
    return runs;
}

// Has the store sum up every category of the storefront, joining a sweep of the same storefront
// that already runs. The page is on display, so its loads go at user priority and do not wait behind
// the background work of the warm-up. Ends when `cancel` fires (the page went away or the storefront
// changed).
QCoro::Task<> sweepWhileShown(QPointer<Store::AppStore> store, QPointer<Research::MarketStore> market,
                              Support::CancelToken cancel)
{
    // Checked again on each round, because the stores may be gone or the page's token cancelled
    // after the wait below.
    while (store && market && !cancel.isCancelled()) {
        const QString key = QStringLiteral("catsum-sweep|") + store->selectedCountry().code;
        auto work = [market, cancel, key]() -> QCoro::Task<> {
            if (!market)
                co_return;
            // Done inside the work, so the entry carries the token of the page whose run is really
            // going, not that of a page that merely joins it.
            runningSweeps().insert(key, cancel);
            auto sweeping = market->sweepCategorySummaries(Support::FetchPriority::user, cancel);
            co_await sweeping;
            // A later run may have put its own token under this key, and that entry has to stay.
            if (runningSweeps().value(key) == cancel)
                runningSweeps().remove(key);
        };
        auto loading = store->sharedLoad(key, work);
        // Read before the wait, because a run removes its entry when it ends. If no entry is
        // found, the run counts as this page's own.
        const Support::CancelToken run = runningSweeps().value(key, cancel);
        co_await loading;
        // A run that stopped for another page's sake left categories out: sweep again for this one.
        if (run == cancel || !run.isCancelled())
            break;
    }
}

} // namespace

CategoryOverviewView::CategoryOverviewView(Store::Workspace &workspace,
                                           std::function<void(const Model::AppGenre &)> onOpen, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_onOpen(std::move(onOpen))
{
    setObjectName(QStringLiteral("categoryOverview"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(minimumWidth, minimumHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Creates the status label and the reload button, which the refresh() at the end of the
    // constructor already needs.
    column->addWidget(buildToolbar());
    column->addWidget(new HairlineDivider(this));

    m_header = new OverviewHeader(this);
    // The header knows the sort keys as plain ints; sortBy() and arrange() convert in opposite
    // directions.
    connect(m_header, &OverviewHeader::sortClicked, this, [this](int key) { sortBy(SortKey(key)); });
    column->addWidget(m_header);
    column->addWidget(new HairlineDivider(this));

    m_list = new LazyRowList(rowHeight, this);
    m_list->setAccessibleName(tr("Categories"));
    m_list->setCellTexts([this](qint64 id) -> QStringList {
        for (const Model::AppGenre &genre : std::as_const(m_order)) {
            if (genre.id == id)
                return {genre.name};
        }
        return {};
    });
    m_list->setObjectName(QStringLiteral("categoryRows"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Store::Workspace *stores = &m_workspace;
    // Captures the workspace pointer rather than the page, since a new row needs nothing else. The
    // binder below gives it a category.
    m_list->setFactory([stores](QWidget *parent) -> QWidget * { return new CategoryOverviewRow(*stores, parent); });
    // Finds the genre by id in m_order, so refresh() has to update m_order before it hands the
    // list new ids.
    m_list->setBinder([this](QWidget *widget, qint64 id) {
        auto *row = static_cast<CategoryOverviewRow *>(widget);
        for (const Model::AppGenre &genre : std::as_const(m_order)) {
            if (genre.id != id)
                continue;
            row->setCategory(genre, m_maxAudience, m_layout);
            // The genre is captured by value because refresh() replaces m_order, which would leave
            // a reference dangling. m_onOpen is read at the click and copied, as opening may
            // destroy this page while the call runs.
            row->setOnOpen([this, genre] {
                if (const auto onOpen = m_onOpen)
                    onOpen(genre);
            });
        }
    });
    column->addWidget(m_list, 1);
    // Return on the current row opens its category, as a click does.
    m_list->setActivator([this](qint64 id) {
        for (const Model::AppGenre &genre : std::as_const(m_order)) {
            if (genre.id == id && m_onOpen)
                return m_onOpen(genre);
        }
    });

    // Bursts of summary changes (a sweep writes several per category) are drawn once.
    auto *coalesce = new QTimer(this);
    // An interval of 0 fires once control is back in the event loop, and start() on a running
    // timer restarts it. Ten signals in a row therefore lead to one refresh().
    coalesce->setSingleShot(true);
    coalesce->setInterval(0);
    connect(coalesce, &QTimer::timeout, this, &CategoryOverviewView::refresh);
    const auto later = [coalesce] { coalesce->start(); };
    connect(&m_workspace.market, &Research::MarketStore::categorySummaryChanged, coalesce, later);
    connect(&m_workspace.market, &Research::MarketStore::sweepingCategoriesChanged, coalesce, later);
    // The table is redrawn at once for the new storefront rather than through the timer. Without a
    // sweep there is nothing to restart: showEvent() starts one, and it reads the country at that
    // time.
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, [this] {
        refresh();
        if (m_sweep) {
            stopSweep();
            startSweep();
        }
    });
    // A starting layout for the narrowest page, so that the header and rows have widths before the
    // first resize event.
    m_layout = OverviewLayout::forWidth(minimumWidth);
    m_header->arrange(m_layout, int(m_sortKey), m_ascending);
    refresh();
}

// The sweep holds a token and guarded store pointers, not the page, so cancelling is all it takes
// to let it wind down after the page has gone.
CategoryOverviewView::~CategoryOverviewView()
{
    stopSweep();
}

QWidget *CategoryOverviewView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("categoriesToolbar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->setSpacing(9);
    // The filled grid where the icon set has one, else the outline the sidebar shows.
    const QString grid = QStringLiteral("square.grid.2x2.fill");
    title->addWidget(new SymbolGlyph(Symbols::iconFile(grid).isEmpty() ? QStringLiteral("square.grid.2x2") : grid, 15,
                                     PaletteRole::accent, bar),
                     0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(new ThemedLabel(tr("Categories"), 13, QFont::Bold, PaletteRole::primary, bar));
    titles->addWidget(new ThemedLabel(tr("Compare categories by size and revenue. Click one for its top terms."), 10.5,
                                      QFont::Normal, PaletteRole::secondary, bar));
    title->addLayout(titles);
    row->addLayout(title);
    row->addStretch(1);
    m_status = new LoadingStatusLabel(QString(), bar);
    m_status->hide();
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    m_reload = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise"), bar);
    m_reload->setObjectName(QStringLiteral("reloadCategories"));
    m_reload->setToolTip(tr("Reload every category"));
    m_reload->setAccessibleName(tr("Reload every category"));
    m_reload->setFocusPolicy(Qt::StrongFocus);
    connect(m_reload, &QAbstractButton::clicked, this, &CategoryOverviewView::reloadAll);
    row->addWidget(m_reload, 0, Qt::AlignVCenter);
    return bar;
}

QAbstractButton *CategoryOverviewView::reloadButton() const
{
    return m_reload;
}

QAbstractButton *CategoryOverviewView::sortButton(SortKey key) const
{
    return m_header->sortButton(int(key));
}

CategoryOverviewRow *CategoryOverviewView::rowFor(int genreId) const
{
    // The cast needs no check because the factory creates nothing but CategoryOverviewRow; the
    // binder and refresh() rely on this too.
    return static_cast<CategoryOverviewRow *>(m_list->rowWidget(genreId));
}

std::optional<Services::CategorySummary> CategoryOverviewView::summaryOf(int genreId) const
{
    return m_workspace.market.categorySummary(genreId);
}

// sortChanged() is emitted last, so listeners find the header and the rows already in the new
// order.
void CategoryOverviewView::sortBy(SortKey key)
{
    std::tie(m_sortKey, m_ascending) = afterClick(m_sortKey, m_ascending, key);
    m_header->arrange(m_layout, int(m_sortKey), m_ascending);
    refresh();
    emit sortChanged();
}

void CategoryOverviewView::refresh()
{
    const SummaryOf lookUp = [this](int id) { return summaryOf(id); };
    const QList<Model::AppGenre> genres = categories();
    // The order and the largest audience are set before setRowIds(), because the binder reads both
    // when it fills a row.
    m_order = ordered(genres, m_sortKey, m_ascending, lookUp);
    m_maxAudience = maxAudience(genres, lookUp);
    QList<qint64> ids;
    for (const Model::AppGenre &genre : std::as_const(m_order))
        ids.append(genre.id);
    m_list->setRowIds(ids);
    // Rows that stayed in view keep their widgets: they read their figures anew.
    for (QWidget *widget : m_list->liveWidgets()) {
        auto *row = static_cast<CategoryOverviewRow *>(widget);
        // setCategory() rather than the row's own refresh(), because a new maximum changes every
        // share: 50 is 50% of 100 but 25% of 200.
        row->setCategory(row->genre(), m_maxAudience, m_layout);
    }
    refreshStatus();
}

// Counts complete summaries afresh on each call instead of keeping a running total, so it stays
// right when the storefront changes.
void CategoryOverviewView::refreshStatus()
{
    const QList<Model::AppGenre> genres = categories();
    int complete = 0;
    for (const Model::AppGenre &genre : genres) {
        const auto summary = summaryOf(genre.id);
        if (summary && summary->isComplete())
            ++complete;
    }
    const std::optional<QString> text = statusText(m_isRefreshing, m_refreshed, complete, int(genres.size()),
                                                   m_workspace.market.isSweepingCategories());
    m_status->setVisible(text.has_value());
    if (text)
        m_status->setText(*text);
    m_reload->setEnabled(!m_isRefreshing);
}

void CategoryOverviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The inset is set before the early return because the scroll bar can change while the column
    // layout stays the same. isVisibleTo() also gives the right answer while the page itself is
    // still hidden.
    const OverviewLayout layout = OverviewLayout::forWidth(width());
    // The header keeps clear of the rows' scroll bar so its columns stay over theirs.
    m_header->setTrailingInset(m_list->verticalScrollBar()->isVisibleTo(m_list) ? m_list->verticalScrollBar()->width()
                                                                                 : 0);
    if (layout == m_layout)
        return;
    m_layout = layout;
    m_header->arrange(m_layout, int(m_sortKey), m_ascending);
    refresh();
}

void CategoryOverviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // m_sweep stays set after the sweep has ended, so showing the page again does not start
    // another.
    if (!m_sweep)
        startSweep();
}

void CategoryOverviewView::startSweep()
{
    m_sweep.emplace();
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its Task object. The new m_sweep gives it a token that no earlier cancel has
    // touched.
    sweepWhileShown(&m_workspace.store, &m_workspace.market, m_sweep->token());
}

// Does nothing when no sweep was started. Resetting m_sweep is what lets showEvent() or the
// storefront handler begin with a new one.
void CategoryOverviewView::stopSweep()
{
    if (m_sweep)
        m_sweep->cancel();
    m_sweep.reset();
}

void CategoryOverviewView::reloadAll()
{
    // The coroutine sets this flag before its first wait, so a second click already finds it set.
    if (m_isRefreshing)
        return;
    runReload(this, &m_workspace);
}

void CategoryOverviewView::setRefreshProgress(bool refreshing, int refreshed)
{
    m_isRefreshing = refreshing;
    m_refreshed = refreshed;
    refreshStatus();
}

// `workspace` is a plain pointer and is used only before the first wait; from then on the work
// goes through the guarded `market` and `view`.
QCoro::Task<> CategoryOverviewView::runReload(QPointer<CategoryOverviewView> view, Store::Workspace *workspace)
{
    // The reload belongs to the store's work, not to the page: it goes on when the page goes, and
    // then only stops counting.
    QPointer<Research::MarketStore> market = &workspace->market;
    if (view)
        view->setRefreshProgress(true, 0);
    int done = 0;
    // Loads one category at a time, each awaited before the next begins. The temporary list lives
    // in the coroutine's frame for the whole loop, across the waits.
    for (const Model::AppGenre &genre : categories()) {
        if (!market)
            co_return;
        auto loading = market->loadCategorySummary(genre, true, Support::FetchPriority::user);
        co_await loading;
        // Counts loads that have ended, whatever they brought, so the progress moves on even when
        // a category gets no figures.
        ++done;
        if (view)
            view->setRefreshProgress(true, done);
    }
    if (view)
        view->setRefreshProgress(false, done);
}

} // namespace Velmora::Views
