/*
 * Lays out and draws the competitor table: the title bar and the rows under it. Both hold the same
 * cells in the same order and pass their own width to CompetitorColumns::widths on every resize,
 * which is what keeps titles and values aligned. A row is filled, and may be refilled, through
 * setCompetitor. Whether its app is tracked is asked of the store each time, and the store's
 * insert and delete signals trigger a new look. Hovering drives one animated value that feeds both
 * the background tint and the emphasis of the action buttons.
 */
#include "Views/Market/CompetitorRow.h"

#include "Model/NumberLocale.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Rankings/RankingRow.h"

#include <QGraphicsOpacityEffect>
#include <algorithm>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

constexpr int hoverMs = 120;
constexpr qreal dimmedActions = 0.65;

// A column of fixed width holding its content at the left, vertically centred.
QWidget *fixedColumn(QWidget *content, int width, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setFixedWidth(width);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without content the box stays empty but still takes up its width.
    if (content) {
        content->setParent(frame);
        layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return frame;
}

// Gives the cells of a row (or of the titles above the rows) their widths for the row's width.
void fitColumns(QWidget *owner)
{
    // Relies on the owner's layout being a QHBoxLayout. A resize can come before the cells are all
    // in place, and itemAt would then return null, so an incomplete row is left alone.
    auto *row = static_cast<QHBoxLayout *>(owner->layout());
    if (!row || row->count() != CompetitorColumns::columnCount)
        return;
    const QMargins margins = row->contentsMargins();
    const auto widths = CompetitorColumns::widths(owner->width() - margins.left() - margins.right());
    // The app cell gets only a minimum because it carries the row's stretch and takes up what is
    // left; the others are held at their exact width.
    row->itemAt(0)->widget()->setMinimumWidth(widths[0]);
    for (int index = 1; index < CompetitorColumns::columnCount; ++index)
        row->itemAt(index)->widget()->setFixedWidth(widths[std::size_t(index)]);
}

// Fills the lowest pixel row of the widget, so it has to run after the background is painted.
void paintBottomHairline(QWidget *widget)
{
    QPainter p(widget);
    p.fillRect(QRectF(0, widget->height() - 1, widget->width(), 1), Palette::subtleFill(widget->palette()));
}

} // namespace

// Starts from the preferred widths and fits them to the given width, which excludes the row's
// margins. Only app, category, shared and visibility can shrink, in that order; rating, best and
// actions have the same value in both lists. If all four are at their least and space is still
// missing, the result stays wider than the width asked for.
std::array<int, CompetitorColumns::columnCount> CompetitorColumns::widths(int width)
{
    std::array<int, columnCount> result{app, rating, category, shared, visibility, best, actions};
    const std::array<int, columnCount> least{appLeast, rating, categoryLeast, sharedLeast, visibilityLeast, best, actions};
    int cells = 0;
    for (const int cell : result)
        cells += cell;
    // The gaps between cells count too, one fewer than there are columns. A negative result is
    // spare room: with -30 the app column grows by 30.
    int missing = cells + (columnCount - 1) * spacing - width;
    if (missing < 0) {
        result[0] -= missing; // the app column takes the rest
        return result;
    }
    for (const std::size_t index : {std::size_t(0), std::size_t(2), std::size_t(3), std::size_t(4)}) {
        // Each column gives up what it can before the next is touched. If 50 is missing and the
        // app column can spare 40, it gives 40 and the category column gives the other 10. This
        // needs every least width to be no larger than the preferred one, or the column would grow
        // instead.
        const int given = std::min(missing, result[index] - least[index]);
        result[index] -= given;
        missing -= given;
    }
    return result;
}

CompetitorColumnTitles::CompetitorColumnTitles(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(CompetitorColumns::headerHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(CompetitorColumns::padding, 0, CompetitorColumns::padding, 0);
    m_row->setSpacing(CompetitorColumns::spacing);
    auto title = [this](const QString &text, std::optional<QString> help) {
        return new InfoLabel(text, std::nullopt, std::move(help), InfoLabel::SortState::none, this);
    };
    // Needs m_row, and inserts the app title at the front, ahead of the titles added below.
    setAppName(QString());
    m_row->addWidget(fixedColumn(title(tr("Rating"), std::nullopt), CompetitorColumns::rating, this));
    m_row->addWidget(fixedColumn(title(tr("Category"), std::nullopt), CompetitorColumns::category, this));
    m_row->addWidget(fixedColumn(title(tr("Shared"), tr("How many of your analyzed terms this app also ranks for. "
                                                        "Hover a row's number to see which.")),
                                 CompetitorColumns::shared, this));
    m_row->addWidget(fixedColumn(title(tr("Visibility"), tr("How often you run into this app across the category you "
                                                            "compete in (0-100).")),
                                 CompetitorColumns::visibility, this));
    m_row->addWidget(fixedColumn(title(tr("Best"), tr("Best rank position seen across shared keywords.")),
                                 CompetitorColumns::best, this));
    // The actions column has no title, but its empty cell must exist: fitColumns does nothing
    // unless the number of cells is complete.
    m_row->addWidget(fixedColumn(title(QString(), std::nullopt), CompetitorColumns::actions, this));
}

// For an app called Notes this gives "Apps competing with Notes."
QString CompetitorColumnTitles::appHelp(const QString &appName)
{
    return tr("Apps competing with ") + appName + QStringLiteral(".");
}

void CompetitorColumnTitles::setAppName(const QString &name)
{
    // The check for an existing title lets the constructor's call with an empty name through,
    // although m_appName is empty as well.
    if (m_appTitle && name == m_appName)
        return;
    m_appName = name;
    // The help dot keeps the text it was made with: the title is made anew for another app.
    auto *title = new InfoLabel(tr("App"), std::nullopt, appHelp(name), InfoLabel::SortState::none, this);
    auto *column = new QWidget(this);
    column->setMinimumWidth(CompetitorColumns::app);
    auto *layout = new QHBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    title->setParent(column);
    layout->addWidget(title, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    if (m_appTitle) {
        // replaceWidget puts the new column in the old one's place and returns the old layout
        // item, which the caller then owns. Item and widget are separate objects, so each is
        // deleted on its own.
        delete m_row->replaceWidget(m_appTitle, column);
        delete m_appTitle;
    } else {
        m_row->insertWidget(0, column, 1);
    }
    m_appTitle = column;
}

// Widens the right margin so that the titles are fitted to a narrower width; an inset of 12 leaves
// them 12 less to share, and a negative one counts as 0.
void CompetitorColumnTitles::setTrailingInset(int inset)
{
    m_row->setContentsMargins(CompetitorColumns::padding, 0, CompetitorColumns::padding + std::max(0, inset), 0);
    // Changing the margins does not resize the widget, so no resize event would refit the columns.
    fitColumns(this);
}

void CompetitorColumnTitles::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns(this);
}

void CompetitorColumnTitles::paintEvent(QPaintEvent *)
{
    paintBarMaterial(this);
    paintBottomHairline(this);
}

CompetitorRow::CompetitorRow(Store::Workspace &workspace, Extract onExtract, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_onExtract(std::move(onExtract))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(CompetitorColumns::rowHeight);
    // Each step of the fade repaints the tint and updates the buttons' opacity, so the two stay in
    // step.
    m_hover = new AnimatedValue(0, this, [this] {
        update();
        applyActionsOpacity();
    });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(CompetitorColumns::padding, 0, CompetitorColumns::padding, 0);
    row->setSpacing(CompetitorColumns::spacing);

    // App: icon, then name over seller.
    auto *appCell = new QWidget(this);
    appCell->setMinimumWidth(CompetitorColumns::app);
    auto *appRow = new QHBoxLayout(appCell);
    appRow->setContentsMargins(0, 0, 0, 0);
    appRow->setSpacing(10);
    // The slot keeps its fixed size while setCompetitor swaps the icon inside it, so the names
    // beside it do not move.
    m_iconSlot = new QWidget(appCell);
    m_iconSlot->setFixedSize(36, 36);
    new QHBoxLayout(m_iconSlot);
    m_iconSlot->layout()->setContentsMargins(0, 0, 0, 0);
    appRow->addWidget(m_iconSlot, 0, Qt::AlignVCenter);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    names->addStretch(1);
    m_name = new TextCell(QString(), Typography::systemFont(13, QFont::DemiBold), PaletteRole::primary, appCell);
    names->addWidget(m_name);
    m_seller = new TextCell(QString(), Typography::systemFont(11), PaletteRole::secondary, appCell);
    names->addWidget(m_seller);
    // The cells take the pointer only for their help; a long name is cut at the column's edge.
    for (TextCell *cell : {m_name, m_seller}) {
        cell->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        // Whether a text is cut depends on the cell's width, so eventFilter watches these two
        // cells for resizes.
        cell->installEventFilter(this);
    }
    names->addStretch(1);
    appRow->addLayout(names, 1);
    row->addWidget(appCell, 1);

    // Rating: a gold star and the average.
    m_ratingColumn = new QWidget(this);
    m_ratingColumn->setFixedWidth(CompetitorColumns::rating);
    auto *ratingRow = new QHBoxLayout(m_ratingColumn);
    ratingRow->setContentsMargins(0, 0, 0, 0);
    ratingRow->setSpacing(3);
    ratingRow->addWidget(new SymbolGlyph(QStringLiteral("star.fill"), 9, PaletteRole::gold, m_ratingColumn), 0,
                         Qt::AlignVCenter);
    m_rating = new TextCell(QString(), Typography::systemFont(12, QFont::Medium), PaletteRole::primary, m_ratingColumn);
    m_rating->setTabular(true);
    ratingRow->addWidget(m_rating, 0, Qt::AlignVCenter);
    ratingRow->addStretch(1);
    row->addWidget(m_ratingColumn);

    m_category = new TextCell(QString(), Typography::systemFont(12), PaletteRole::secondary, this);
    m_category->setFixedWidth(CompetitorColumns::category);
    row->addWidget(m_category);

    m_shared = new TextCell(QString(), Typography::systemFont(13, QFont::Medium), PaletteRole::primary, this);
    m_shared->setTabular(true);
    m_sharedColumn = fixedColumn(m_shared, CompetitorColumns::shared, this);
    row->addWidget(m_sharedColumn);

    m_visibility = new MetricBar(0, PaletteRole::accent, CompetitorColumns::barWidth, true, this);
    row->addWidget(fixedColumn(m_visibility, CompetitorColumns::visibility, this));

    m_best = new PositionBadge(0, 3, this);
    row->addWidget(fixedColumn(m_best, CompetitorColumns::best, this));

    // Actions: the keyword gaps and the track control, dimmed until hovered unless tracked.
    m_actions = new QWidget(this);
    m_actions->setFixedWidth(CompetitorColumns::actions);
    auto *actionsRow = new QHBoxLayout(m_actions);
    actionsRow->setContentsMargins(0, 0, 0, 0);
    actionsRow->setSpacing(8);
    m_keywords = new SheetButton(tr("Keywords"), SheetButton::Look::bordered, PaletteRole::accent, m_actions);
    m_keywords->setSymbol(QStringLiteral("text.magnifyingglass"));
    m_keywords->setLabelFont(Typography::systemFont(11, QFont::Medium));
    // In a dialog an auto-default push button can be triggered by the Enter key; neither action
    // should start that way.
    m_keywords->setAutoDefault(false);
    connect(m_keywords, &QAbstractButton::clicked, this, &CompetitorRow::extract);
    actionsRow->addWidget(m_keywords, 0, Qt::AlignVCenter);
    m_track = new SheetButton(QString(), SheetButton::Look::bordered, PaletteRole::accent, m_actions);
    m_track->setSymbol(QStringLiteral("plus"));
    m_track->setLabelFont(Typography::systemFont(11, QFont::Bold));
    m_track->setAutoDefault(false);
    m_track->setToolTip(tr("Track this app and add its keywords"));
    connect(m_track, &QAbstractButton::clicked, this, &CompetitorRow::track);
    actionsRow->addWidget(m_track, 0, Qt::AlignVCenter);
    m_tracked = new SymbolGlyph(QStringLiteral("checkmark.circle.fill"), 14, PaletteRole::good, m_actions);
    m_tracked->setToolTip(tr("Already tracked"));
    actionsRow->addWidget(m_tracked, 0, Qt::AlignVCenter);
    actionsRow->addStretch(1);
    // One effect on the container fades the buttons and the check mark together. The widget takes
    // ownership of it.
    m_actionsEffect = new QGraphicsOpacityEffect(m_actions);
    m_actions->setGraphicsEffect(m_actionsEffect);
    row->addWidget(m_actions);

    Store::AppStore *store = &m_workspace.store;
    // The signals are not filtered by app: refreshTracked looks up this row's own app, so an
    // unrelated insert or delete just confirms the present state.
    connect(store, &Store::AppStore::appInserted, this, &CompetitorRow::refreshTracked);
    connect(store, &Store::AppStore::appDeleted, this, &CompetitorRow::refreshTracked);
    refreshTracked();
}

// Fills the row and may be called again with another competitor. The stored members are replaced
// before the cells are filled, because visibility() and refreshTracked() take no arguments and
// work from what the row holds.
void CompetitorRow::setCompetitor(const Research::Competitor &competitor, int termsUsed)
{
    // Has to be compared before m_competitor is overwritten. The icon is kept while the app stays
    // the same, so refreshed figures do not rebuild it.
    const bool newIcon = !m_icon || competitor.app.trackId != m_competitor.app.trackId;
    m_competitor = competitor;
    m_termsUsed = termsUsed;
    const Model::AppStoreApp &app = competitor.app;
    if (newIcon) {
        delete m_icon;
        m_icon = new AppIconView(RankedAppRow::artworkUrl(app), 36, 8, std::nullopt, m_iconSlot);
        m_iconSlot->layout()->addWidget(m_icon);
    }
    m_name->setText(app.trackName);
    m_seller->setText(app.sellerName);
    refreshFullTextHelp();
    // One decimal with a point whatever the locale: 4.56 becomes "4.6". The rating count in the
    // tooltip does follow the number locale.
    m_rating->setText(QString::asprintf("%.1f", app.averageUserRating));
    m_ratingColumn->setToolTip(ratingHelp(app));
    m_category->setText(app.primaryGenreName);
    m_shared->setText(QString::number(competitor.appearances));
    // Lists the shared terms behind the number; without any the tooltip is empty and does not
    // appear.
    m_sharedColumn->setToolTip(competitor.sharedKeywords.join(QStringLiteral(", ")));
    m_visibility->setValue(visibility());
    m_best->setPosition(competitor.bestPosition, 3);
    refreshTracked();
}

QString CompetitorRow::ratingHelp(const Model::AppStoreApp &app)
{
    return Model::numberLocale().toString(app.userRatingCount) + tr(" ratings");
}

// Compares the full text's width with the cell's: a name 180 wide in a cell of 150 is cut, while
// an exact fit is not.
bool CompetitorRow::isElided(const TextCell *cell)
{
    return Typography::textWidth(cell->textFont(), cell->text()) > cell->width();
}

// Has to run again whenever a text or a cell width changes; setCompetitor covers the first and
// eventFilter the second. A text that fits has its old tooltip cleared.
void CompetitorRow::refreshFullTextHelp()
{
    for (TextCell *cell : {m_name, m_seller})
        cell->setToolTip(isElided(cell) ? cell->text() : QString());
}

bool CompetitorRow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && (watched == m_name || watched == m_seller))
        refreshFullTextHelp();
    // The event is only observed; passing it on lets the cell handle its own resize.
    return QWidget::eventFilter(watched, event);
}

// An id of 0 counts as no app at all, so it is never looked up. The answer is not cached, so it
// follows the store as apps are added and removed.
bool CompetitorRow::isTracked() const
{
    return m_competitor.app.trackId != 0 && m_workspace.store.trackedApp(m_competitor.app.trackId) != nullptr;
}

// Gives the opacity once a fade has ended: 1.0 when hovered or tracked, otherwise 0.65. The steps
// in between come from applyActionsOpacity.
qreal CompetitorRow::actionsOpacity(bool hovering, bool tracked)
{
    return hovering || tracked ? 1.0 : dimmedActions;
}

qreal CompetitorRow::actionsOpacity() const
{
    return actionsOpacity(m_hovering, isTracked());
}

// Shows either the track button or the check mark, never both, and then adjusts the opacity
// because a tracked row has full emphasis.
void CompetitorRow::refreshTracked()
{
    const bool tracked = isTracked();
    m_track->setVisible(!tracked);
    m_tracked->setVisible(tracked);
    applyActionsOpacity();
}

// Halfway through a fade an untracked row gets 0.65 + 0.35 * 0.5 = 0.825; for a tracked one the
// larger value is 1, which gives full opacity. The effect is checked because the hover animation
// is created earlier in the constructor than the effect.
void CompetitorRow::applyActionsOpacity()
{
    // Between the dimmed and the full emphasis as the hover fades in or out; a tracked row is never dimmed.
    if (m_actionsEffect)
        m_actionsEffect->setOpacity(dimmedActions + (1 - dimmedActions) * std::max(m_hover->value(), isTracked() ? 1.0 : 0.0));
}

// Does nothing without a callback or while the row holds no app with an id.
void CompetitorRow::extract()
{
    if (m_onExtract && m_competitor.app.trackId != 0)
        m_onExtract(m_competitor);
}

// Checks the store again so that an app already tracked is not added twice. The button is not
// swapped here: that happens in refreshTracked when the store signals the insert.
void CompetitorRow::track()
{
    if (m_competitor.app.trackId == 0 || isTracked())
        return;
    RankedAppRow::trackApp(m_workspace, m_competitor.app);
}

// m_hovering changes at once while m_hover follows over hoverMs; a repeated call with the same
// state must not start the animation again.
void CompetitorRow::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_hover->animateTo(hovering ? 1 : 0, hoverMs);
}

void CompetitorRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns(this);
}

void CompetitorRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void CompetitorRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void CompetitorRow::paintEvent(QPaintEvent *)
{
    {
        // The block ends this painter before paintBottomHairline opens its own, as a widget can
        // have only one active at a time. The tint grows with the fade up to an opacity of 0.035,
        // so it is 0.0175 halfway.
        QPainter p(this);
        if (m_hover->value() > 0)
            p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.035 * m_hover->value()));
    }
    paintBottomHairline(this);
}

} // namespace Velmora::Views
