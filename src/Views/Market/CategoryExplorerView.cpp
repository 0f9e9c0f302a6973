/*
 * Shows one category as a fixed toolbar and top-apps strip above a scrolling column with the
 * market read and the term table. The coroutines ask the workspace's stores to load: terms and
 * market come back through the market store's change signals, which run the refresh methods, while
 * the chart is returned straight to runTopApps. Each load carries an identity of category and
 * storefront, checked after the wait. The constructor only shows what the store already holds;
 * loading starts with the first show or a storefront change. Term rows are made only near the
 * viewport and kept by term text.
 */
#include "Views/Market/CategoryExplorerView.h"

#include "Model/ChartFeed.h"
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/InfoDot.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/StateLabels.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Market/CategoryTermRow.h"
#include "Views/Rankings/MarketReadSection.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankingRow.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

namespace {

// Rows made beyond each edge of the viewport, so that a short scroll meets rows that already
// exist.
constexpr int overscanRows = 2;

// The term table's column titles, on the bar material.
class TermHeader final : public QWidget
{
public:
    explicit TermHeader(QWidget *parent) : QWidget(parent) { setFixedHeight(TermColumns::headerHeight); }

protected:
    void paintEvent(QPaintEvent *) override { paintBarMaterial(this); }
};

// The colour is drawn into the pixels, so an icon made earlier does not follow a later palette
// change; it has to be made again.
QIcon genreIcon(const Model::AppGenre &genre, const QPalette &palette, qreal dpr)
{
    return QIcon(QPixmap::fromImage(Symbols::image(genre.symbol, 14, Palette::primary(palette), dpr)));
}

} // namespace

CategoryExplorerView::CategoryExplorerView(Store::Workspace &workspace, const Model::AppGenre &genre,
                                           std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_genre(genre), m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("categoryExplorer"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new HairlineDivider(this));
    column->addWidget(buildStrip());
    column->addWidget(buildContent(), 1);

    Research::MarketStore &market = m_workspace.market;
    // The key names both category and storefront, so terms that arrive for another category, or
    // for this one in another country, leave the page alone.
    connect(&market, &Research::MarketStore::categoryTermsChanged, this, [this](const QString &key) {
        if (key == Research::MarketStore::categoryKey(m_genre.name, m_workspace.store.selectedCountry().code)) {
            refreshTerms();
            refreshStage();
        }
    });
    // No key is looked at here: a change to any category's market rereads this category's summary,
    // which costs little and gives the same result when nothing of its own changed.
    connect(&market, &Research::MarketStore::categoryMarketChanged, this, [this] {
        refreshMarket();
        refreshStage();
    });
    // The refreshes come first, to show at once what the store holds for the new storefront.
    // startTasks then finds both identities changed and starts both loads.
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, [this] {
        refreshMarket();
        refreshTerms();
        refreshStage();
        startTasks();
    });
    // The refreshes write into widgets that the build methods create, so they must stay after the
    // column is filled.
    refreshTitle();
    refreshMarket();
    refreshTerms();
    refreshStage();
    refreshStrip();
}

CategoryExplorerView::~CategoryExplorerView() = default;

QWidget *CategoryExplorerView::buildToolbar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("categoryToolbar"));
    bar->setFixedHeight(52);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    if (m_onBack) {
        m_back = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("chevron.left"), bar);
        m_back->setSymbolSide(13);
        m_back->setToolTip(tr("Back to all categories"));
        m_back->setAccessibleName(tr("Back to all categories"));
        m_back->setFocusPolicy(Qt::StrongFocus);
        connect(m_back, &QAbstractButton::clicked, this, [this] {
            // A copy: going back deletes this view.
            if (const auto onBack = m_onBack)
                onBack();
        });
        row->addWidget(m_back, 0, Qt::AlignVCenter);
    }
    auto *title = new QHBoxLayout;
    title->setSpacing(9);
    // The glyph and the empty name below are first versions: refreshTitle replaces the one and
    // fills the other, at the end of construction and at each change of category.
    m_titleSymbol = new SymbolGlyph(m_genre.symbol, 15, PaletteRole::accent, bar);
    title->addWidget(m_titleSymbol, 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_titleName = new ThemedLabel(QString(), 13, QFont::Bold, PaletteRole::primary, bar);
    m_titleName->setTextFormat(Qt::PlainText);
    titles->addWidget(m_titleName);
    titles->addWidget(new ThemedLabel(tr("This category's market, and the terms people search in it."), 10.5,
                                      QFont::Normal, PaletteRole::secondary, bar));
    title->addLayout(titles);
    row->addLayout(title);
    row->addStretch(1);

    m_stage = new LoadingStatusLabel(QString(), bar);
    m_stage->hide();
    row->addWidget(m_stage, 0, Qt::AlignVCenter);
    m_menuButton = new QPushButton(bar);
    m_menuButton->setObjectName(QStringLiteral("categoryMenu"));
    m_menuButton->setFlat(true);
    m_menuButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(m_menuButton);
    // The menu is filled anew each time it opens, so the check mark follows the current category
    // and the icons follow the current palette and pixel ratio. Clearing it also deletes the
    // actions it owns from the last opening.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const Model::AppGenre &genre : menuGenres()) {
            QAction *action = menu->addAction(genreIcon(genre, palette(), devicePixelRatioF()), menuText(genre.name));
            action->setCheckable(true);
            action->setChecked(genre.id == m_genre.id);
            // The genre is captured by copy because the loop variable refers into a temporary list
            // that is gone long before the action is chosen.
            connect(action, &QAction::triggered, this, [this, genre] { setGenre(genre); });
        }
    });
    m_menuButton->setMenu(menu);
    row->addWidget(m_menuButton, 0, Qt::AlignVCenter);
    m_rebuild = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise"), bar);
    m_rebuild->setObjectName(QStringLiteral("rebuildCategory"));
    m_rebuild->setToolTip(tr("Rebuild this category"));
    m_rebuild->setAccessibleName(tr("Rebuild this category"));
    m_rebuild->setFocusPolicy(Qt::StrongFocus);
    connect(m_rebuild, &QAbstractButton::clicked, this, &CategoryExplorerView::rebuild);
    row->addWidget(m_rebuild, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *CategoryExplorerView::buildStrip()
{
    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("topAppsStrip"));
    auto *column = new QVBoxLayout(m_strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *line = new QWidget(m_strip);
    m_stripRow = new QHBoxLayout(line);
    m_stripRow->setSpacing(10);
    WideColumn::keep(line, 10, 10, TermColumns::padding);
    m_stripRow->addWidget(new ThemedLabel(tr("TOP APPS"), 10, QFont::DemiBold, PaletteRole::tertiary, line), 0,
                          Qt::AlignVCenter);
    // A holder that keeps its place in the line between the title and the link, while refreshStrip
    // deletes and remakes the icons row inside it.
    m_stripIcons = new QWidget(line);
    auto *icons = new QHBoxLayout(m_stripIcons);
    icons->setContentsMargins(0, 0, 0, 0);
    m_stripRow->addWidget(m_stripIcons, 0, Qt::AlignVCenter);
    auto *viewAll = new SheetLinkButton(QString(), line);
    viewAll->setObjectName(QStringLiteral("viewAllApps"));
    viewAll->setFont(Typography::systemFont(11, QFont::Medium));
    viewAll->setFocusPolicy(Qt::StrongFocus);
    connect(viewAll, &QAbstractButton::clicked, this, &CategoryExplorerView::showAllApps);
    // Kept under its base type, but refreshStrip casts it back to SheetLinkButton to set the text,
    // so the object stored here must stay of that class.
    m_viewAll = viewAll;
    m_stripRow->addWidget(viewAll, 0, Qt::AlignVCenter);
    m_stripRow->addStretch(1);
    column->addWidget(line);
    column->addWidget(new HairlineDivider(m_strip));
    return m_strip;
}

QWidget *CategoryExplorerView::buildContent()
{
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("categoryContent"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which is why no horizontal scroll bar is needed and
    // why a resize of the window reaches the rows area.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(m_scroll);
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *marketBox = new QWidget(content);
    auto *marketColumn = new QVBoxLayout(marketBox);
    marketColumn->setContentsMargins(16, 16, 16, 16);
    // A placeholder without titles. It carries no "genre" property, which reads as 0, so the first
    // refreshMarket swaps it for a section titled for the category, whose id is expected not to be
    // 0.
    m_market = new MarketReadSection(std::nullopt, QString(), QString(), marketBox);
    marketColumn->addWidget(m_market);
    stack->addWidget(marketBox);
    m_marketBox = marketBox;
    m_marketDivider = new HairlineDivider(content);
    stack->addWidget(m_marketDivider);

    auto *titleBox = new QWidget(content);
    auto *titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(16, 18, 16, 10);
    titles->setSpacing(4);
    titles->addWidget(new ThemedLabel(tr("Most-Searched Terms"), 14, QFont::DemiBold, PaletteRole::primary, titleBox));
    auto *caption = new ThemedLabel(tr("Every term people actually search in this category, with live metrics. Track "
                                       "one into your app from the row."),
                                    11, QFont::Normal, PaletteRole::secondary, titleBox);
    caption->setWordWrap(true);
    titles->addWidget(caption);
    stack->addWidget(titleBox);
    stack->addWidget(buildTermHeader(content));
    stack->addWidget(new HairlineDivider(content));
    stack->addWidget(buildTermStates(content), 1);
    m_scroll->setWidget(content);

    // Scrolling and resizing both bring new rows into view, but a resize need not move the scroll
    // bar, so the viewport is watched as well.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CategoryExplorerView::buildVisibleRows);
    m_scroll->viewport()->installEventFilter(this);
    return m_scroll;
}

QWidget *CategoryExplorerView::buildTermHeader(QWidget *parent)
{
    auto *header = new TermHeader(parent);
    header->setObjectName(QStringLiteral("termHeader"));
    auto *row = new QHBoxLayout(header);
    row->setSpacing(TermColumns::spacing);
    WideColumn::keep(header, 0, 0, TermColumns::padding);
    const QFont font = Typography::systemFont(10, QFont::DemiBold);
    // Makes one title box of fixed width. The alignment comes from stretches: one before the label
    // unless it is left-aligned, one after it unless it is right-aligned, so a centred title gets
    // both. The info dot is made only when there is a help text, as "TERM" shows by passing none.
    const auto cell = [&](const QString &label, int width, Qt::Alignment alignment, const QString &helpTitle,
                          const QString &help) {
        auto *box = new QWidget(header);
        box->setFixedWidth(width);
        auto *inside = new QHBoxLayout(box);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(3);
        if (alignment != Qt::AlignLeft)
            inside->addStretch(1);
        inside->addWidget(new TextCell(label, font, PaletteRole::secondary, box), 0, Qt::AlignVCenter);
        if (!help.isEmpty())
            inside->addWidget(new InfoDot(helpTitle, help, box), 0, Qt::AlignVCenter);
        if (alignment != Qt::AlignRight)
            inside->addStretch(1);
        row->addWidget(box);
    };
    cell(tr("TERM"), TermColumns::term, Qt::AlignLeft, {}, {});
    cell(tr("DEMAND"), TermColumns::ring, Qt::AlignHCenter, tr("Demand"),
         tr("How much people search for this exact term, estimated 0 to 100 from how readily the App Store surfaces "
            "it in search. An estimate, not a real search count."));
    cell(tr("DIFF"), TermColumns::ring, Qt::AlignHCenter, tr("Difficulty"),
         tr("How hard it is to reach the top results for this term, 0 to 100. Higher means tougher competition from "
            "strong, established apps."));
    cell(tr("DL/DAY"), TermColumns::money, Qt::AlignRight, tr("Top 50 Est. Downloads per Day"),
         tr("Top 50 estimated downloads per day. The combined modeled estimate for the unique top 50 apps ranking for "
            "this term, from how fast each gathers reviews, using that app's own category rate. Each app is counted "
            "once. Not the keyword's own downloads, and keyword figures are not meant to be added together: the same "
            "app ranks for many terms."));
    cell(tr("MRR"), TermColumns::money, Qt::AlignRight, tr("Top 50 Est. New Revenue per Month"),
         tr("Top 50 estimated new revenue per month. New installs, times a conversion rate, times the app's real "
            "price, summed across the unique top 50 apps ranking for this term. For subscriptions it counts each new "
            "subscriber's first month only, never the existing base, so it sits far below what those apps actually "
            "earn. Apps whose price has not been read yet are excluded rather than guessed."));
    // The last column has no title. This empty box holds its minimum width and takes the space
    // left over, so the titled columns keep their fixed widths at the left.
    auto *spacer = new QWidget(header);
    spacer->setMinimumWidth(TermColumns::track);
    row->addWidget(spacer, 1);
    return header;
}

// Stacks the loading block, the empty block and the rows area in one column. refreshTerms shows
// exactly one of the three, and termState reads the answer back from their visibility.
QWidget *CategoryExplorerView::buildTermStates(QWidget *parent)
{
    auto *states = new QWidget(parent);
    auto *column = new QVBoxLayout(states);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_loadingBlock = new QWidget(states);
    m_loadingBlock->setObjectName(QStringLiteral("termsLoading"));
    auto *loading = new QVBoxLayout(m_loadingBlock);
    loading->setContentsMargins(0, 40, 0, 40);
    loading->setSpacing(10);
    loading->addWidget(new MiniSpinner(m_loadingBlock, 16), 0, Qt::AlignHCenter);
    m_progress = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, m_loadingBlock);
    m_progress->setTextFormat(Qt::PlainText);
    loading->addWidget(m_progress, 0, Qt::AlignHCenter);
    loading->addWidget(new ThemedLabel(tr("Popular terms load first; downloads and revenue fill in per row."), 11,
                                       QFont::Normal, PaletteRole::tertiary, m_loadingBlock),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    column->addWidget(m_loadingBlock);

    m_emptyBlock = new QWidget(states);
    m_emptyBlock->setObjectName(QStringLiteral("termsEmpty"));
    auto *empty = new QVBoxLayout(m_emptyBlock);
    empty->setContentsMargins(0, 40, 0, 40);
    empty->setSpacing(8);
    empty->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 30, m_emptyBlock), 0, Qt::AlignHCenter);
    m_emptyText = new ThemedLabel(QString(), 13, QFont::Normal, PaletteRole::secondary, m_emptyBlock);
    m_emptyText->setTextFormat(Qt::PlainText);
    empty->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    column->addWidget(m_emptyBlock);

    m_rowsArea = new QWidget(states);
    m_rowsArea->setObjectName(QStringLiteral("termRows"));
    // The rows are placed by hand, without a layout, so a change of this area's width has to be
    // caught by eventFilter and passed on to placeRows.
    m_rowsArea->installEventFilter(this);
    column->addWidget(m_rowsArea);
    column->addStretch(1);
    return states;
}

QAbstractButton *CategoryExplorerView::backButton() const
{
    return m_back;
}

QAbstractButton *CategoryExplorerView::rebuildButton() const
{
    return m_rebuild;
}

// Joins the genre's name and the storefront code: a genre named "Games" with the code "us" gives
// "Games-us". Changing either one makes a new identity, and so a new load.
QString CategoryExplorerView::termsIdentity() const
{
    return m_genre.name + QLatin1Char('-') + m_workspace.store.selectedCountry().code;
}

// Uses the genre's id where the terms use its name, as the chart is asked for by id: id 12 with
// the code "us" gives "apps-12-us".
QString CategoryExplorerView::appsIdentity() const
{
    return QStringLiteral("apps-") + QString::number(m_genre.id) + QLatin1Char('-')
           + m_workspace.store.selectedCountry().code;
}

std::optional<QString> CategoryExplorerView::stageText(bool marketLoading, bool termsLoading, bool appsLoading)
{
    if (marketLoading)
        return tr("Reading the market");
    if (termsLoading)
        return tr("Finding terms");
    if (appsLoading)
        return tr("Loading top apps");
    return std::nullopt;
}

QString CategoryExplorerView::ratingText(qint64 count)
{
    if (count <= 0)
        return {};
    if (count < 1000)
        return QString::number(count) + tr(" ratings");
    if (count < 1000000)
        return QString::asprintf("%.1fK", double(count) / 1000) + tr(" ratings");
    return QString::asprintf("%.1fM", double(count) / 1000000) + tr(" ratings");
}

QString CategoryExplorerView::iconURL(const Model::AppStoreApp &app)
{
    // The larger artwork is optional; without it the smaller one serves, so the strip and the
    // roster draw from the same choice.
    return app.artworkUrl512.value_or(app.artworkUrl100);
}

QList<RosterEntry> CategoryExplorerView::rosterEntries(const QList<Model::AppStoreApp> &apps)
{
    QList<RosterEntry> entries;
    for (const Model::AppStoreApp &app : apps)
        entries.append({app.trackId, app.trackName, app.sellerName, iconURL(app), ratingText(app.userRatingCount)});
    return entries;
}

QString CategoryExplorerView::menuText(const QString &name)
{
    // Buttons and menus take a single "&" as a shortcut mark: "Health & Fitness" must keep its own.
    return QString(name).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QList<Model::AppGenre> CategoryExplorerView::menuGenres()
{
    QList<Model::AppGenre> genres;
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.id != 0)
            genres.append(genre);
    }
    return genres;
}

void CategoryExplorerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the page again starts nothing new. The flag also tells setGenre whether
    // loads may start yet.
    if (!m_started) {
        m_started = true;
        startTasks();
    }
    // Put off to the next turn of the event loop, because the layouts may not have placed the rows
    // area yet and its position decides which rows are made.
    QTimer::singleShot(0, this, &CategoryExplorerView::buildVisibleRows);
}

bool CategoryExplorerView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter watches the viewport and the rows area. A resize of either can uncover rows not
    // yet made, but only the rows area changes the width that existing rows must take. The event
    // is passed on, never swallowed.
    if (event->type() == QEvent::Resize) {
        if (watched == m_rowsArea)
            placeRows();
        QTimer::singleShot(0, this, &CategoryExplorerView::buildVisibleRows);
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryExplorerView::setGenre(const Model::AppGenre &genre)
{
    if (genre.id == m_genre.id)
        return;
    // Set before the refreshes, since each of them looks up the store by m_genre.
    m_genre = genre;
    refreshTitle();
    refreshMarket();
    refreshTerms();
    refreshStage();
    // Before the first show nothing is started; showEvent will then load the category that is
    // current by that time.
    if (m_started)
        startTasks();
}

void CategoryExplorerView::startTasks()
{
    // Each load starts again only for a new identity; the one it replaces writes nothing more.
    const QString terms = termsIdentity();
    if (terms != m_runningTerms) {
        // Recorded before the coroutine runs, because the coroutine compares its own identity with
        // this member after waiting. It is not cleared when a load ends, so asking again for the
        // same category and storefront does nothing, while leaving and coming back loads again.
        m_runningTerms = terms;
        runTermsAndMarket(this, m_genre.name, terms);
    }
    const QString apps = appsIdentity();
    if (apps != m_runningApps) {
        m_runningApps = apps;
        runTopApps(this, m_genre.id, apps);
    }
}

// Static, with its arguments taken by value, because it can outlive the view: the coroutine keeps
// its own copies of the parameters across each wait, and the guarded pointer tells it whether the
// view is still there. The terms are awaited before the market is asked for, so the two loads run
// one after the other.
QCoro::Task<> CategoryExplorerView::runTermsAndMarket(QPointer<CategoryExplorerView> view, QString genre,
                                                      QString identity)
{
    // The view is read here without a check, since startTasks passes itself and nothing has been
    // waited for yet. The store gets its own guard because the view may be gone when the wait
    // ends.
    QPointer<Research::MarketStore> market = &view->m_workspace.market;
    market->noteRecentCategory(genre);
    auto terms = market->loadCategoryTerms(genre, false, Support::FetchPriority::user);
    co_await terms;
    // The view went, or moved on to another category or storefront: its market is not wanted.
    if (!view || !market || view->m_runningTerms != identity)
        co_return;
    auto reading = market->loadCategoryMarket(genre, false);
    // The result is not used here: the store's change signal brings the new summary to
    // refreshMarket.
    co_await reading;
}

// Unlike the terms, the chart is kept by the view itself, so this coroutine writes the result and
// refreshes the strip and the stage. It runs beside the terms load and has its own identity, so
// neither waits for the other.
QCoro::Task<> CategoryExplorerView::runTopApps(QPointer<CategoryExplorerView> view, int genreId, QString identity)
{
    QPointer<Research::ChartStore> charts = &view->m_workspace.charts;
    // Only the load whose identity is still the running one clears this flag. A replaced load
    // returns and leaves it true, because the newer load has set it as well and will clear it when
    // it ends.
    view->m_isLoadingTopApps = true;
    view->refreshStage();
    auto reading = charts->topChart(Model::ChartFeed::grossing, genreId, false, topAppsWanted, std::nullopt,
                                    Support::FetchContext::forUser("CategoryExplorerView.topApps"));
    QList<Model::AppStoreApp> apps = co_await reading;
    // A load another category or storefront has replaced writes nothing: the newer one owns the strip.
    if (!view || view->m_runningApps != identity)
        co_return;
    view->m_topApps = std::move(apps);
    view->m_isLoadingTopApps = false;
    view->refreshStrip();
    view->refreshStage();
}

void CategoryExplorerView::rebuild()
{
    // Not tied to the page: the store finishes the rebuild if the user leaves the category.
    QPointer<Research::MarketStore> market = &m_workspace.market;
    // A copy, so that the rebuild stays with the category it began with even if the user picks
    // another one meanwhile.
    const QString genre = m_genre.name;
    // The lambda captures nothing and takes what it needs as parameters. Captures would live in
    // the lambda object, which is gone at the end of this statement, while parameters are kept by
    // the coroutine until it finishes.
    [](QPointer<Research::MarketStore> market, QString genre) -> QCoro::Task<> {
        if (!market)
            co_return;
        auto terms = market->loadCategoryTerms(genre, true, Support::FetchPriority::user);
        co_await terms;
        if (!market)
            co_return;
        auto reading = market->loadCategoryMarket(genre, true);
        co_await reading;
    }(market, genre);
    // The coroutine has already run up to its first wait by now, so a load the store reports as
    // running shows in the stage and disables the rebuild button at once.
    refreshStage();
}

void CategoryExplorerView::showAllApps()
{
    // One roster at a time. The guarded pointer becomes null when the closed sheet deletes itself,
    // which lets the next click open a new one. With no apps there is nothing to list.
    if (m_roster || m_topApps.isEmpty())
        return;
    const QString count = QString::number(m_topApps.size());
    m_roster = new AppRosterSheet(m_genre.name + tr(" top apps"),
                                  tr("All ") + count + tr(" top-grossing apps this category's figures are built from."),
                                  rosterEntries(m_topApps), this);
    m_roster->setAttribute(Qt::WA_DeleteOnClose);
    m_roster->open();
}

// Brings the name, the glyph and the menu button in line with m_genre. The glyph is replaced by a
// new one made with the new symbol, in the same place in the toolbar.
void CategoryExplorerView::refreshTitle()
{
    m_titleName->setText(m_genre.name);
    auto *glyph = new SymbolGlyph(m_genre.symbol, 15, PaletteRole::accent, m_titleSymbol->parentWidget());
    // replaceWidget also searches nested layouts, which it must, as the glyph sits in the title's
    // layout inside the toolbar's. It hands back the old layout item for the caller to delete, and
    // it does not delete the old widget, so that is done separately below.
    delete m_titleSymbol->parentWidget()->layout()->replaceWidget(m_titleSymbol, glyph);
    delete m_titleSymbol;
    m_titleSymbol = glyph;
    m_menuButton->setText(menuText(m_genre.name));
    m_menuButton->setIcon(genreIcon(m_genre, palette(), devicePixelRatioF()));
}

// Derives everything from the store and the chart flag, so it can be called after any change and
// in any order with the other refreshes.
void CategoryExplorerView::refreshStage()
{
    const Research::MarketStore &market = m_workspace.market;
    const bool marketLoading = market.isLoadingCategoryMarket(m_genre.name);
    const bool termsLoading = market.isLoadingCategoryTerms(m_genre.name);
    const std::optional<QString> text = stageText(marketLoading, termsLoading, m_isLoadingTopApps);
    m_stage->setVisible(text.has_value());
    if (text)
        m_stage->setText(*text);
    // A rebuild covers terms and market, so either load blocks the button; the top apps load does
    // not.
    m_rebuild->setEnabled(!marketLoading && !termsLoading);
    // A category whose exploration found no terms has no market to read: its placeholders would
    // stand for a read that never comes.
    const bool marketComing = marketLoading || market.categoryMarket(m_genre.name).has_value() ||
                              market.categoryTerms(m_genre.name).has_value() || market.isCategoryTermsDue(m_genre.name);
    m_marketBox->setVisible(marketComing);
    m_marketDivider->setVisible(marketComing);
}

void CategoryExplorerView::refreshStrip()
{
    m_strip->setVisible(!m_topApps.isEmpty());
    // Deleting the widget also takes it out of the holder's layout. On the first call there is
    // none, and deleting a null pointer does nothing.
    delete m_stripIcons->findChild<RankingIconsRow *>();
    if (m_topApps.isEmpty())
        return;
    QStringList icons;
    for (qsizetype index = 0; index < std::min<qsizetype>(m_topApps.size(), stripIcons); ++index)
        icons.append(iconURL(m_topApps.at(index)));
    // The icons are capped but the count is not: with 100 apps loaded, ten icons are passed along
    // with the number 100.
    m_stripIcons->layout()->addWidget(new RankingIconsRow(icons, int(m_topApps.size()), 26, m_stripIcons));
    static_cast<SheetLinkButton *>(m_viewAll)->setText(tr("View all ") + QString::number(m_topApps.size()));
    m_viewAll->updateGeometry();
}

void CategoryExplorerView::refreshMarket()
{
    // The section's titles follow the category: a new one is made for another category.
    const QString name = m_genre.name + tr(" Market");
    const QString subject = tr("the ") + m_genre.name + tr(" category");
    const std::optional<Research::MarketSummary> summary = m_workspace.market.categoryMarket(m_genre.name);
    // The section remembers its category in a dynamic property. Another id means new titles and so
    // a new section, which is given the summary as it is made; the same id only gets the new
    // summary, and keeps its widget.
    if (m_market->property("genre").toInt() != m_genre.id) {
        auto *section = new MarketReadSection(summary, name, subject, m_market->parentWidget());
        section->setProperty("genre", m_genre.id);
        delete m_market->parentWidget()->layout()->replaceWidget(m_market, section);
        delete m_market;
        m_market = section;
        return;
    }
    m_market->setSummary(summary);
}

// Asks for visibility relative to this view, so the answer is right even while the page itself is
// not on screen.
QString CategoryExplorerView::termState() const
{
    if (m_rowsArea->isVisibleTo(this))
        return QStringLiteral("rows");
    return m_emptyBlock->isVisibleTo(this) ? QStringLiteral("empty") : QStringLiteral("loading");
}

QStringList CategoryExplorerView::shownTerms() const
{
    QStringList terms;
    for (const Research::ExploredTerm &term : m_terms)
        terms.append(term.text);
    return terms;
}

// Takes the store's list, shows one of the three states, then brings the rows into line with it. A
// missing list and an empty one differ: a missing list may still be on its way, an empty one is an
// answer. With no list and a load due, the loading block shows; with no list and none due, the
// empty block does.
void CategoryExplorerView::refreshTerms()
{
    const std::optional<QList<Research::ExploredTerm>> list = m_workspace.market.categoryTerms(m_genre.name);
    // A load that ended without a list (nothing found, or the searches failed) is over: the page
    // says nothing was found, and the rebuild tries again, rather than spinning on.
    const bool coming = !list && m_workspace.market.isCategoryTermsDue(m_genre.name);
    const bool empty = list ? list->isEmpty() : !coming;
    m_loadingBlock->setVisible(coming);
    m_emptyBlock->setVisible(empty);
    m_rowsArea->setVisible(list && !list->isEmpty());
    if (coming) {
        m_progress->setText(m_workspace.market.categoryProgressText(m_genre.name)
                                .value_or(tr("Reading the ") + m_genre.name + tr(" category\u2026")));
    } else if (empty) {
        m_emptyText->setText(tr("No popular terms found for ") + m_genre.name);
    }
    // Replaced before the rows are touched, as placeRows and buildVisibleRows both read positions
    // from it.
    m_terms = list.value_or(QList<Research::ExploredTerm>{});

    // Rows whose term left the list go; the others keep their widget (and their money) wherever the
    // term moved.
    QSet<QString> listed;
    for (const Research::ExploredTerm &term : std::as_const(m_terms))
        listed.insert(term.text);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (!listed.contains(it.key())) {
            delete it.value();
            // erase returns the next entry, so the iterator is moved on only in the other branch.
            it = m_rows.erase(it);
        } else {
            ++it;
        }
    }
    // The area gets the height of the whole table although few rows exist, so the scroll bar has
    // its full length from the start and rows made later do not shift anything.
    m_rowsArea->setFixedHeight(int(m_terms.size()) * TermColumns::rowHeight);
    placeRows();
    QTimer::singleShot(0, this, &CategoryExplorerView::buildVisibleRows);
}

// Gives each row already made its current term and its slot, found by position in m_terms. A term
// without a widget is passed over; buildVisibleRows makes it when it comes near the view.
void CategoryExplorerView::placeRows()
{
    for (qsizetype index = 0; index < m_terms.size(); ++index) {
        const Research::ExploredTerm &term = m_terms.at(index);
        if (CategoryTermRow *row = m_rows.value(term.text)) {
            row->setTerm(term);
            row->setGeometry(0, int(index) * TermColumns::rowHeight, m_rowsArea->width(), TermColumns::rowHeight);
        }
    }
}

void CategoryExplorerView::buildVisibleRows()
{
    // A hidden area has no useful position. The next show, or the next list, schedules this again.
    if (!m_rowsArea->isVisible() || m_terms.isEmpty())
        return;
    QWidget *viewport = m_scroll->viewport();
    // The top of the rows area in viewport coordinates: positive while the market section pushes
    // it down, negative once its first rows have scrolled past.
    const int top = m_rowsArea->mapTo(viewport, QPoint(0, 0)).y();
    const int seenFrom = std::max(0, -top);
    const int seenTo = viewport->height() - top;
    // The table still begins at or below the lower edge of the viewport, so no row is in view.
    if (seenTo <= 0)
        return;
    // Turns pixels into row numbers and widens them by the overscan, held within the list. If rows
    // were 40 high, with top at -400, a viewport of 600 and 100 terms, the view spans 400 to 1000
    // and rows 8 to 27 are made.
    const int first = std::max(0, seenFrom / TermColumns::rowHeight - overscanRows);
    const int last = std::min(int(m_terms.size()), seenTo / TermColumns::rowHeight + 1 + overscanRows);
    for (int index = first; index < last; ++index) {
        const Research::ExploredTerm &term = m_terms.at(index);
        // Rows are not dropped when they scroll away, so each term gets its widget once and keeps
        // it until the term leaves the list.
        if (m_rows.contains(term.text))
            continue;
        auto *row = new CategoryTermRow(m_workspace, term, m_rowsArea);
        row->setGeometry(0, index * TermColumns::rowHeight, m_rowsArea->width(), TermColumns::rowHeight);
        // Needed because a child added to a parent that is already visible stays hidden until it
        // is shown.
        row->show();
        m_rows.insert(term.text, row);
    }
}

} // namespace Velmora::Views
