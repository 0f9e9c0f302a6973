/*
 * Builds the sidebar column from top to bottom and keeps it in step with the store. Clicks on a
 * page or an app go through choosePage or chooseApp, which only write to the store; the store's
 * change signals lead back to refresh, which redraws the highlights. Insertions and deletions of
 * tracked apps in the model context take the same path. Refresh first matches row widgets to the
 * apps by persistent id, then sets highlights and the list's single Tab stop, so it can run at any
 * time once the constructor has created the widgets.
 */
#include "Views/Chrome/AppSidebar.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Views/Chrome/AddAppPopover.h"
#include "Views/Chrome/AppSidebarRow.h"
#include "Views/Chrome/GlobalPageRow.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Placement.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The Add App button: title, a flexible space and a plus, on a faint rounded fill with a hairline.
class AddAppButton final : public QAbstractButton
{
public:
    explicit AddAppButton(QWidget *parent) : QAbstractButton(parent)
    {
        // This class has no Q_OBJECT, so the title borrows AppSidebar's translation context.
        setText(AppSidebar::tr("Add App"));
        // Tab reaches the button, but a click leaves the keyboard focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(200, 40); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        // The hairline is 0.5 wide and centred on the edge, so insetting by 0.25 keeps its outer
        // half inside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(Palette::quaternary(pal), isDown() ? 1.0 : 0.6));
        p.drawRoundedRect(box, 10, 10);
        p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.08), 0.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 10, 10);
        const QColor ink = Palette::primary(pal);
        p.setFont(Typography::systemFont(13, QFont::DemiBold));
        p.setPen(ink);
        p.drawText(QRectF(14, 0, width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The plus ends 14 from the right edge, mirroring the title's left margin: at width 200 it
        // spans 174 to 186.
        Symbols::draw(p, QRectF(width() - 14 - 12, 0, 12, height()), QStringLiteral("plus"), 12, ink);
        if (hasFocus())
            FocusRing::draw(p, box, 10, pal);
    }
};

// Starts the row's refresh: the row's app becomes the selected one, then its keywords are
// refreshed. Not tied to the sidebar, which may go away meanwhile.
QCoro::Task<> refreshKeywordsOf(QPointer<Store::AppStore> store, QPointer<Model::TrackedApp> app)
{
    // Both pointers are guarded because the menu that starts this stays open while the app or
    // store may disappear. The parameters are taken by value, so the coroutine holds its own
    // copies across the suspension below.
    if (!store || !app || app->isDeleted())
        co_return;
    // The selection has to come first: refreshApp takes no argument, so the app is passed to it
    // through the store.
    store->setSelectedApp(app.data());
    co_await store->refreshApp();
}

} // namespace

AppSidebar::AppSidebar(Store::Workspace &workspace, Actions actions, QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_actions(std::move(actions)), m_rowMenu(new QMenu(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *pages = new QWidget(this);
    auto *pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(10, 12, 10, 2);
    pagesLayout->setSpacing(2);
    for (const auto page : {Store::AppStore::GlobalPage::trending, Store::AppStore::GlobalPage::categories,
                            Store::AppStore::GlobalPage::searchAds}) {
        auto *row = new GlobalPageRow(page, pages);
        pagesLayout->addWidget(row);
        m_pageRows.append(row);
        connect(row, &QAbstractButton::clicked, this, [this, page] { choosePage(page); });
    }
    layout->addWidget(pages);
    layout->addWidget(buildHeader());

    m_emptyState = buildEmptyState();
    layout->addWidget(m_emptyState);

    m_list = new QScrollArea(this);
    m_list->setFrameShape(QFrame::NoFrame);
    // The column of rows follows the viewport's width, so rows stretch with the sidebar and cut
    // their own text; that is why no horizontal scroll bar is needed.
    m_list->setWidgetResizable(true);
    // The rows take the keyboard, not the scroller around them.
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->viewport()->setAutoFillBackground(false);
    auto *rows = new AppSidebarList(m_list);
    rows->setAutoFillBackground(false);
    Accessibility::describe(rows, QAccessible::List, [] { return tr("Apps"); });
    m_rowsLayout = new QVBoxLayout(rows);
    m_rowsLayout->setContentsMargins(6, 0, 6, 0);
    m_rowsLayout->setSpacing(0);
    // This stretch stays the last layout item, since rebuildRows inserts rows at indexes before
    // it. It keeps a short list at the top instead of spreading the rows out.
    m_rowsLayout->addStretch(1);
    m_list->setWidget(rows);
    layout->addWidget(m_list, 1);
    layout->addStretch(0);

    auto *addBox = new QWidget(this);
    auto *addLayout = new QVBoxLayout(addBox);
    addLayout->setContentsMargins(12, 12, 12, 12);
    m_addAppButton = new AddAppButton(addBox);
    addLayout->addWidget(m_addAppButton);
    layout->addWidget(addBox);
    connect(m_addAppButton, &QAbstractButton::clicked, this, &AppSidebar::showAddOptions);

    connect(&m_store, &Store::AppStore::globalPageChanged, this, &AppSidebar::refresh);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &AppSidebar::refresh);
    Model::ModelContext &context = m_store.modelContext();
    // The context reports objects of other types too; the cast lets only tracked apps cause a
    // rebuild.
    const auto structural = [this](Model::ModelObject *object) {
        if (qobject_cast<Model::TrackedApp *>(object))
            refresh();
    };
    connect(&context, &Model::ModelContext::objectInserted, this, structural);
    connect(&context, &Model::ModelContext::objectDeleted, this, structural);
    // The first refresh must come last: it uses the list, the empty state, the header menu and the
    // Add App button created above.
    refresh();
}

QWidget *AppSidebar::buildHeader()
{
    auto *header = new QWidget(this);
    auto *h = new QHBoxLayout(header);
    h->setContentsMargins(16, 14, 16, 10);
    auto *title = new QLabel(tr("Apps"), header);
    title->setFont(Typography::systemFont(15, QFont::Bold));
    h->addWidget(title);
    h->addStretch(1);
    m_headerMenu = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("folder.badge.plus"), header);
    m_headerMenu->setSymbolSide(13);
    m_headerMenu->setFixedSize(24, 22);
    m_headerMenu->setToolTip(tr("Add an app"));
    // The menu is filled by a builder, so its items come from m_actions when the builder runs.
    m_headerMenu->setMenuBuilder([this](QMenu &menu) { fillAddMenu(menu); });
    h->addWidget(m_headerMenu);
    return header;
}

QWidget *AppSidebar::buildEmptyState()
{
    auto *empty = new QWidget(this);
    auto *v = new QVBoxLayout(empty);
    v->setContentsMargins(24, 40, 24, 0);
    v->setSpacing(10);
    m_emptySymbol = new QLabel(empty);
    m_emptySymbol->setAlignment(Qt::AlignCenter);
    m_emptyTitle = new QLabel(tr("No apps yet"), empty);
    m_emptyTitle->setFont(Typography::systemFont(13, QFont::Medium));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyHint = new QLabel(tr("Add an app to start tracking keywords."), empty);
    m_emptyHint->setFont(Typography::systemFont(11));
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    v->addWidget(m_emptySymbol);
    v->addWidget(m_emptyTitle);
    v->addWidget(m_emptyHint);
    v->addStretch(1);
    empty->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // Needs all three labels, so it runs after they are created.
    styleEmptyState();
    return empty;
}

void AppSidebar::styleEmptyState()
{
    const QColor tertiary = Palette::tertiary(palette());
    // The colour is baked into the pixmap, so it has to be rendered again when the palette
    // changes. The device pixel ratio keeps it sharp on dense screens.
    m_emptySymbol->setPixmap(QPixmap::fromImage(
        Symbols::image(QStringLiteral("square.stack.3d.up"), 30, tertiary, devicePixelRatioF())));
    QPalette title = m_emptyTitle->palette();
    title.setColor(QPalette::WindowText, Palette::secondary(palette()));
    m_emptyTitle->setPalette(title);
    QPalette hint = m_emptyHint->palette();
    hint.setColor(QPalette::WindowText, tertiary);
    m_emptyHint->setPalette(hint);
}

void AppSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The symbol label is null until buildEmptyState has run, and a palette change before then has
    // nothing to restyle. Setting the labels' palettes sends events to the labels, not to this
    // widget, so this does not loop.
    if (event->type() == QEvent::PaletteChange && m_emptySymbol)
        styleEmptyState();
}

void AppSidebar::fillAddMenu(QMenu &menu)
{
    const auto add = [&menu](const QString &title, const std::function<void()> &action) {
        QAction *item = menu.addAction(title);
        // An action the caller left empty shows as a disabled item. The handler captures its own
        // copy of the function, because the reference passed in ends with this call.
        item->setEnabled(bool(action));
        QObject::connect(item, &QAction::triggered, &menu, [action] {
            if (action)
                action();
        });
    };
    add(tr("Search the App Store…"), m_actions.onAddApp);
    add(tr("Create Test App…"), m_actions.onCreateTestApp);
    add(tr("Idea Lab…"), m_actions.onIdeaLab);
}

QMenu *AppSidebar::addMenu()
{
    return m_headerMenu->menu();
}

void AppSidebar::showAddOptions()
{
    if (m_popover && m_popover->isVisible())
        return;
    // A popover that was closed but still exists is replaced, so the new one carries the current
    // actions. Deleting a null pointer is harmless on the first call.
    delete m_popover;
    m_popover = new AddAppPopover(
        {{QStringLiteral("magnifyingglass"), tr("Search the App Store…"), m_actions.onAddApp},
         {QStringLiteral("hammer"), tr("Create Test App…"), m_actions.onCreateTestApp},
         {QStringLiteral("sparkles"), tr("Idea Lab…"), m_actions.onIdeaLab}},
        this);
    // Beside the button, its bottom level with the button's, on the window's screen.
    const QPoint anchor = m_addAppButton->mapToGlobal(QPoint(m_addAppButton->width() + 6, 0));
    const QSize size = m_popover->sizeHint();
    // The top is the button's top plus its height minus the popover's height: with a 40 high
    // button and a popover 130 high, it starts 90 above the button's top. The rectangle is then
    // fitted to the available area.
    m_popover->move(keptInside(QRect(QPoint(anchor.x(), anchor.y() + m_addAppButton->height() - size.height()), size),
                               availableArea(this))
                        .topLeft());
    m_popover->show();
}

bool AppSidebar::isShowingAddOptions() const
{
    return m_popover && m_popover->isVisible();
}

void AppSidebar::chooseApp(Model::TrackedApp *app)
{
    // Clearing the list's selection is not a choice: nothing changes.
    if (!app || app->isDeleted())
        return;
    // Each write can trigger a refresh through the store's signals. Until the page is cleared,
    // updateHighlights marks no app, so the second call is what makes the chosen app's highlight
    // appear, even when that app was already the selected one.
    m_store.setSelectedApp(app);
    m_store.setGlobalPage(std::nullopt);
}

void AppSidebar::choosePage(Store::AppStore::GlobalPage page)
{
    m_store.setGlobalPage(page);
}

QList<AppSidebarRow *> AppSidebar::appRows() const
{
    return m_orderedRows;
}

bool AppSidebar::isShowingEmptyState() const
{
    // Tests the explicit hidden flag rather than isVisible, so the answer is right even before the
    // window itself is shown.
    return !m_emptyState->isHidden();
}

QMenu *AppSidebar::rowMenu(AppSidebarRow *row)
{
    // One menu is reused for every row. Clearing it deletes the previous actions together with
    // their connections, so no handler for an earlier row remains. A null row, or one whose app is
    // gone, gives an empty menu.
    m_rowMenu->clear();
    QPointer<Model::TrackedApp> app = row ? row->app() : nullptr;
    if (!app)
        return m_rowMenu;
    // The handlers hold guarded pointers and not the row: popup returns at once, and a refresh may
    // delete the row while the menu is still open.
    QPointer<Store::AppStore> store = &m_store;
    QAction *refreshItem = m_rowMenu->addAction(tr("Refresh Keywords"));
    connect(refreshItem, &QAction::triggered, m_rowMenu, [store, app] { refreshKeywordsOf(store, app); });
    m_rowMenu->addSeparator();
    QAction *removeItem = m_rowMenu->addAction(tr("Remove App"));
    removeItem->setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("trash"), 14, Palette::poor()))));
    connect(removeItem, &QAction::triggered, m_rowMenu, [store, app] {
        if (store && app)
            store->deleteApp(app.data());
    });
    return m_rowMenu;
}

void AppSidebar::refresh()
{
    // Rows come first, because the highlights and the Tab stop are set on the ordered list this
    // call produces.
    rebuildRows();
    updateHighlights();
}

void AppSidebar::rebuildRows()
{
    const QList<Model::TrackedApp *> apps = m_store.modelContext().fetchAppsBySortIndex();
    // Rows still in use are moved from m_rows into this hash, so whatever is left in m_rows
    // afterwards belongs to departed apps.
    QHash<Model::PersistentId, AppSidebarRow *> kept;
    QList<AppSidebarRow *> ordered;
    for (Model::TrackedApp *app : apps) {
        const Model::PersistentId id = app->persistentId();
        AppSidebarRow *row = m_rows.take(id);
        // A row is reused only if it still points at this very object. The same id with a
        // different object, or a row whose app pointer has become null, gets a fresh widget.
        if (!row || row->app() != app) {
            delete row;
            // The row's signals end with the row, but the sort index connection below joins the
            // app to the sidebar and outlives a replaced row; the unique flag stops a second
            // connection from doubling the refreshes.
            row = new AppSidebarRow(app, m_list->widget());
            connect(row, &AppSidebarRow::clicked, this, [this, row] { chooseApp(row->app()); });
            connect(row, &AppSidebarRow::stepRequested, this, [this, row](int delta) { stepFrom(row, delta); });
            connect(row, &AppSidebarRow::contextMenuRequested, this,
                    [this, row](const QPoint &at) { rowMenu(row)->popup(at); });
            // A changed sort index moves the row.
            connect(app, &Model::TrackedApp::sortIndexChanged, this, &AppSidebar::refresh, Qt::UniqueConnection);
        }
        kept.insert(id, row);
        ordered.append(row);
    }
    // Rows of apps that left the workspace.
    qDeleteAll(m_rows);
    m_rows = kept;

    // An unchanged order skips the layout and Tab chain work, which keeps refreshes caused by mere
    // selection changes cheap.
    if (ordered != m_orderedRows) {
        // All rows are taken out before any goes back, so index i is exact at each insertion.
        // Going from A, B, C to C, A, B, the rows land at 0, 1 and 2, ahead of the stretch.
        // Removing a new row that is not in the layout yet does nothing.
        for (AppSidebarRow *row : std::as_const(ordered))
            m_rowsLayout->removeWidget(row);
        for (int i = 0; i < ordered.size(); ++i)
            m_rowsLayout->insertWidget(i, ordered[i]);
        m_orderedRows = ordered;
        // Tab goes from the apps header through the list (at its one stop) to the Add App button.
        QWidget *previous = m_headerMenu;
        for (AppSidebarRow *row : std::as_const(m_orderedRows)) {
            if (previous)
                setTabOrder(previous, row);
            previous = row;
        }
        if (previous)
            setTabOrder(previous, m_addAppButton);
    }
    // A child created after its parent became visible stays hidden until it is shown.
    for (AppSidebarRow *row : std::as_const(m_orderedRows))
        row->show();
    const bool empty = m_orderedRows.isEmpty();
    m_emptyState->setVisible(empty);
    m_list->setVisible(!empty);
}

void AppSidebar::updateHighlights()
{
    const std::optional<Store::AppStore::GlobalPage> page = m_store.globalPage();
    // Comparing an empty optional with a page is false, so with no page open every page row is
    // cleared.
    for (GlobalPageRow *row : std::as_const(m_pageRows))
        row->setSelected(page == row->page());
    // While a page is shown no app is highlighted, though the store keeps its selected app.
    Model::TrackedApp *selected = page ? nullptr : m_store.selectedApp();
    for (AppSidebarRow *row : std::as_const(m_orderedRows))
        row->setSelected(selected && row->app() == selected);
    updateTabStop();
}

void AppSidebar::updateTabStop()
{
    AppSidebarRow *stop = nullptr;
    // Focus wins over the highlight so that a refresh does not move the Tab stop away from the row
    // the user is on.
    for (AppSidebarRow *row : std::as_const(m_orderedRows)) {
        if (row->hasFocus())
            stop = row;
    }
    for (AppSidebarRow *row : std::as_const(m_orderedRows)) {
        if (!stop && row->isSelected())
            stop = row;
    }
    if (!stop && !m_orderedRows.isEmpty())
        stop = m_orderedRows.first();
    // Other rows keep click focus: they can still take the keyboard by mouse or through setFocus,
    // but Tab skips them.
    for (AppSidebarRow *row : std::as_const(m_orderedRows))
        row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void AppSidebar::stepFrom(AppSidebarRow *row, int delta)
{
    // Stepping stops at the ends without wrapping: with three rows, Down on index 2 gives 3 and
    // returns. Only the focus moves; the store's selected app stays until the row is activated.
    const qsizetype index = m_orderedRows.indexOf(row) + delta;
    if (index < 0 || index >= m_orderedRows.size())
        return;
    AppSidebarRow *next = m_orderedRows[index];
    next->setFocus(Qt::OtherFocusReason);
    m_list->ensureWidgetVisible(next, 0, 0);
    // The focused row has changed, so the Tab stop must follow it.
    updateTabStop();
}

} // namespace Velmora::Views
