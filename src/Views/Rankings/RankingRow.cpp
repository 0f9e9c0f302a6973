/*
 * Draws the results list of the ranking screen: rows, section headers and column titles. Rows and
 * titles take their widths and spacing from RankingColumns and their side margins from WideColumn,
 * which is what lines them up. A row is built with placeholder values and shows a term only once
 * setRank has run; setRank can be called again to reuse the row for another term. After that the
 * row refreshes its own money cells when the monetization store reports a change for its key, and
 * hands a double-clicked rank to the callback it was given.
 */
#include "Views/Rankings/RankingRow.h"

#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/KeywordMarket.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

namespace {

constexpr int ringSize = 30;
constexpr int iconSize = 22;
// Opacity of the primary colour laid over a hovered row.
constexpr qreal rowHover = 0.03;

// Keeps the layout of the widget it watches inside the wide column.
class WideColumnKeeper final : public QObject
{
public:
    // The watched widget is also the parent, so the keeper lives exactly as long as the widget and
    // needs no other owner.
    WideColumnKeeper(QWidget *widget, int top, int bottom, int padding)
        : QObject(widget), m_top(top), m_bottom(bottom), m_padding(padding)
    {
        widget->installEventFilter(this);
        // Sets the margins at once instead of waiting for the first resize.
        apply(widget);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A resize changes the inset. A layout request also gets here, which covers a layout that
        // was installed or altered after the keeper was made.
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            apply(static_cast<QWidget *>(watched));
        // The event is only observed; returning true would keep it from the widget.
        return false;
    }

private:
    void apply(QWidget *widget) const
    {
        // Without a layout there is nothing to set yet, so the call does nothing.
        if (QLayout *layout = widget->layout()) {
            const int inset = WideColumn::inset(widget->width(), m_padding);
            const QMargins margins(inset, m_top, inset, m_bottom);
            // Changing margins invalidates the layout and brings another layout request back to
            // this filter, so margins that already fit are left alone.
            if (layout->contentsMargins() != margins)
                layout->setContentsMargins(margins);
        }
    }

    int m_top;
    int m_bottom;
    int m_padding;
};

// A fixed-width cell holding one widget, aligned as its column asks.
QWidget *cell(QWidget *content, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return box;
}

} // namespace

// Half of what exceeds maxWidth goes to each side, plus the padding. At width 1440 that is (1440 -
// 1240) / 2 + 24 = 124; at 1000 nothing exceeds it and the inset is just 24.
int WideColumn::inset(int width, int padding)
{
    return (width - std::min(width, maxWidth)) / 2 + padding;
}

// The pointer is dropped on purpose: the keeper is a child of the widget. Each call adds another
// keeper, so call it once per widget, or two sets of margins would compete.
void WideColumn::keep(QWidget *widget, int top, int bottom, int padding)
{
    new WideColumnKeeper(widget, top, bottom, padding);
}

void paintBarMaterial(QWidget *widget)
{
    QPainter p(widget);
    p.fillRect(widget->rect(), widget->palette().color(QPalette::Window));
}

// Lays out the fixed columns in the order of the column titles, then the stretching top apps and
// the track slot. The badge, rings and money cells start with placeholders that setRank replaces.
// The slot stays empty here because the track button needs a term and an app.
RankingRow::RankingRow(Store::Workspace &workspace, std::function<void(const Model::AppKeywordRank &)> onOpen,
                       QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_onOpen(std::move(onOpen))
{
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(RankingColumns::spacing);

    m_position = new PositionBadge(0, 3, this);
    row->addWidget(cell(m_position, RankingColumns::rank, Qt::AlignLeft, this));
    m_term = new QLabel(this);
    m_term->setFont(Typography::systemFont(13, QFont::Medium));
    m_term->setTextFormat(Qt::PlainText);
    m_term->setFixedWidth(RankingColumns::term);
    row->addWidget(m_term);
    m_popularity = RingGauge::popularity(-1, ringSize, this);
    row->addWidget(cell(m_popularity, RankingColumns::popularity, Qt::AlignHCenter, this));
    m_difficulty = RingGauge::difficulty(-1, ringSize, this);
    row->addWidget(cell(m_difficulty, RankingColumns::difficulty, Qt::AlignHCenter, this));
    m_downloads = new DownloadsCell(std::nullopt, false, this);
    row->addWidget(cell(m_downloads, RankingColumns::downloads, Qt::AlignLeft, this));
    m_revenue = new RevenueCell(std::nullopt, false, this);
    row->addWidget(cell(m_revenue, RankingColumns::revenue, Qt::AlignLeft, this));

    m_topApps = new QWidget(this);
    // The top apps give way (clipped) in a narrow window rather than squeezing the fixed columns.
    m_topApps->setMinimumWidth(1);
    auto *topApps = new QHBoxLayout(m_topApps);
    topApps->setContentsMargins(0, 0, 0, 0);
    m_dash = new ThemedLabel(QStringLiteral("–"), 12, QFont::Normal, PaletteRole::tertiary, m_topApps);
    topApps->addWidget(m_dash);
    topApps->addStretch(1);
    row->addWidget(m_topApps, 1);

    m_trackSlot = new QWidget(this);
    m_trackSlot->setMinimumWidth(RankingColumns::track);
    auto *trackBox = new QHBoxLayout(m_trackSlot);
    trackBox->setContentsMargins(0, 0, 0, 0);
    trackBox->addStretch(1);
    row->addWidget(m_trackSlot);

    // Called after the row's layout is in place, so the margins apply right away.
    WideColumn::keep(this);

    // The signal comes for the key of any term, so each row picks out its own. The key is set in
    // setRank. With the row as context, the connection ends when the row is destroyed.
    connect(&workspace.monetization, &Research::MonetizationStore::monetizationChanged, this, [this](const QString &key) {
        if (key == m_moneyKey)
            refreshMoney();
    });
}

void RankingRow::setRank(const Model::AppKeywordRank &rank, Model::TrackedApp *app, const QString &countryCode)
{
    // Must be worked out before the stored rank and country are overwritten below. With no button
    // yet it is false, so the first call always creates one.
    const bool sameTerm = m_track && rank.term == m_rank.term && countryCode == m_countryCode;
    m_rank = rank;
    m_countryCode = countryCode;
    // Built from the same term and country that refreshMoney looks up, so change signals and
    // figures refer to the same entry.
    m_moneyKey = Research::MonetizationCache::monetizationKey(rank.term, countryCode);
    m_position->setPosition(rank.position, 3);
    m_popularity->setColor(ScoreBands::popularity(rank.popularity));
    m_popularity->setValue(rank.popularity);
    m_difficulty->setColor(ScoreBands::difficulty(rank.difficulty));
    m_difficulty->setValue(rank.difficulty);
    refreshTerm();

    // The icons are rebuilt on every call, even for the same term. Deleting null on the first call
    // is harmless, and the reset keeps topAppsIcons from handing out a dead pointer.
    delete m_icons;
    m_icons = nullptr;
    // Both are needed: the icons row takes the total as a value, so a missing one must not be
    // dereferenced. If either is absent the dash shows instead.
    const bool hasIcons = !rank.topIcons.isEmpty() && rank.total.has_value();
    if (hasIcons) {
        m_icons = new RankingIconsRow(rank.topIcons, *rank.total, iconSize, m_topApps);
        // Index 0 puts the icons ahead of the hidden dash and the stretch, which keeps them
        // left-aligned.
        static_cast<QHBoxLayout *>(m_topApps->layout())->insertWidget(0, m_icons);
    }
    m_dash->setVisible(!hasIcons);

    if (!sameTerm) {
        // A row shown for another term gets a control made anew (it starts from the store's data).
        delete m_track;
        m_track = new TrackTermButton(m_workspace.store, rank.term, app, TrackTermButton::Style::label, m_trackSlot);
        // A row reused under a resting pointer gets no new enter event, and setHovering skips an
        // unchanged state, so the new button has to be told here.
        m_track->setHovering(m_hovering);
        static_cast<QHBoxLayout *>(m_trackSlot->layout())->addWidget(m_track, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Runs for kept and new buttons alike, so a repeated sweep result for the same term still
    // updates the measurements.
    m_track->setMeasured(rank);
    refreshMoney();
}

void RankingRow::refreshTerm()
{
    // Cuts the text to the label's fixed width of 220. The tooltip carries the whole term only
    // when it was cut; otherwise an empty string clears the one left by the previous term.
    m_term->setText(Typography::elided(m_term->font(), m_rank.term, RankingColumns::term));
    m_term->setToolTip(m_term->text() == m_rank.term ? QString() : m_rank.term);
}

// Figures and loading state are read together and passed to both cells, so downloads and revenue
// reflect the same moment. The figures may be absent, with or without a load running.
void RankingRow::refreshMoney()
{
    const std::optional<MonetizationFigures> figures = marketFigures(m_workspace.monetization, m_rank.term, m_countryCode);
    const bool computing = m_workspace.monetization.isLoadingMonetization(m_rank.term, m_countryCode);
    m_downloads->setState(figures, computing);
    m_revenue->setState(figures, computing);
}

void RankingRow::setHovering(bool hovering)
{
    // Skips the repaint and the button update when nothing changed.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    // The pointer can enter before setRank has made the button.
    if (m_track)
        m_track->setHovering(hovering);
    update();
}

void RankingRow::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void RankingRow::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void RankingRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseDoubleClickEvent(event);
    // A copy: opening may rebuild the list and this row with it.
    const Model::AppKeywordRank rank = m_rank;
    // The callback is copied for the same reason: the member would be destroyed with the row while
    // still running. An empty callback is skipped, and no member is touched after the call.
    if (const auto onOpen = m_onOpen)
        onOpen(rank);
}

void RankingRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    // The tint goes down first so that the separator is drawn over it.
    if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), rowHover));
    p.setRenderHint(QPainter::Antialiasing);
    // A half-point line along the bottom edge: in a row 52 high it starts at 51.5. Floating-point
    // coordinates and antialiasing are what allow the fraction.
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(pal));
}

RankSectionHeader::RankSectionHeader(const QString &title, const QString &detail, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setFont(Typography::systemFont(12, QFont::DemiBold));
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    m_detail = new ThemedLabel(detail, 10.5, QFont::Normal, PaletteRole::secondary, this);
    column->addWidget(m_detail);
    WideColumn::keep(this, 9, 9);
}

void RankSectionHeader::setDetail(const QString &detail)
{
    m_detail->setText(detail);
}

QString RankSectionHeader::title() const
{
    return m_title->text();
}

QString RankSectionHeader::detail() const
{
    return m_detail->text();
}

void RankSectionHeader::paintEvent(QPaintEvent *)
{
    // Must come first, since it fills the whole widget and would cover the lines. Its painter has
    // ended by the time it returns, so a second one can be opened on the same widget.
    paintBarMaterial(this);
    QPainter p(this);
    const QColor line = Palette::withOpacity(Palette::primary(palette()), 0.12);
    p.fillRect(QRect(0, 0, width(), 1), line);
    // The last pixel row is height - 1; a line at height would fall outside the widget.
    p.fillRect(QRect(0, height() - 1, width(), 1), line);
}

// The order must match the order in which RankingRow adds its columns, as the titles are placed by
// position and width alone. The last entry has width 0 and takes the remaining space, like the top
// apps in a row.
QList<RankingColumnTitles::Title> RankingColumnTitles::titles(const QString &appName)
{
    return {
        {tr("Rank"), tr("Your Position"),
         tr("Where %1 sits in the live results for this term. Gold, silver and bronze mark the top three.").arg(appName),
         RankingColumns::rank},
        {tr("Term"), tr("Keyword"), tr("The search term the sweep probed."), RankingColumns::term},
        {tr("Pop"), tr("Popularity"),
         tr("How popular this term is within its own niche, on a 0 to 100 scale. Use it to compare related terms "
            "against each other."),
         RankingColumns::popularity},
        {tr("Diff"), tr("Difficulty"),
         tr("How hard it is to reach the top results for this term, 0 to 100. Higher means tougher competition from "
            "strong, established apps."),
         RankingColumns::difficulty},
        {tr("DL/Day"), tr("Top 50 Est. Downloads per Day"),
         tr("Top 50 estimated downloads per day. The combined modeled estimate for the unique top 50 apps ranking for "
            "this term, from how fast each gathers reviews, using that app's own category rate. Each app is counted "
            "once. Not the keyword's own downloads, and keyword figures are not meant to be added together: the same "
            "app ranks for many terms."),
         RankingColumns::downloads},
        {tr("MRR"), tr("Top 50 Est. New Revenue per Month"),
         tr("Top 50 estimated new revenue per month. New installs, times a conversion rate, times the app's real "
            "price, summed across the unique top 50 apps ranking for this term. For subscriptions it counts each new "
            "subscriber's first month only, never the existing base, so it sits far below what those apps actually "
            "earn. Apps whose price has not been read yet are excluded rather than guessed."),
         RankingColumns::revenue},
        {tr("Top apps"), tr("Apps Competing"),
         tr("The apps holding the top places for this term, and how many the App Store returned for it. Apple caps a "
            "search at 200 results, so a term sitting at 200 has more than 200 competitors, not exactly 200. Charts "
            "are capped at 100, which is why a category never shows more."),
         0},
    };
}

RankingColumnTitles::RankingColumnTitles(const QString &appName, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(RankingColumns::spacing);
    for (const Title &title : titles(appName)) {
        auto *label = new InfoLabel(title.title, title.fullTitle, title.help, InfoLabel::SortState::none, this);
        // Fixed titles use the same cell helper as the rows, so both start at the same left edge.
        // The zero-width title gets a stretch factor of 1 instead, with its label held to the
        // left.
        if (title.width > 0) {
            auto *box = cell(label, title.width, Qt::AlignLeft, this);
            row->addWidget(box);
        } else {
            auto *rest = new QWidget(this);
            auto *restRow = new QHBoxLayout(rest);
            restRow->setContentsMargins(0, 0, 0, 0);
            restRow->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
            restRow->addStretch(1);
            row->addWidget(rest, 1);
        }
    }
    // Keeps the titles clear of the rows' track-button column.
    row->addSpacing(RankingColumns::track);
    WideColumn::keep(this);
}

void RankingColumnTitles::paintEvent(QPaintEvent *)
{
    paintBarMaterial(this);
}

} // namespace Velmora::Views
