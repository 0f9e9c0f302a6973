/*
 * Turns the assistant's result cells into Qt widgets: figure tiles, user themes, reviews, ad
 * campaigns and a proposed change. Each constructor walks its input once, builds rows from the
 * small helpers below and keeps no reference to the cells, so new data needs a new widget. Parts
 * are created without a parent and handed to a layout installed on the widget, which takes them
 * over. After construction, the figure tiles are the one group that rearranges itself, when a
 * resize changes how many columns fit.
 */
#include "Views/Assistant/AgentTileWidgets.h"

#include "Views/Assistant/AgentActivityText.h"
#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/AgentWidgetRules.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

using namespace Assistant;

namespace {

// Installs the column on `owner` with the style's default margins cleared; callers that want
// padding set it afterwards. `owner` must not have a layout yet, because Qt refuses a second one.
QVBoxLayout *bareColumn(QWidget *owner, int spacing)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A filled circle of a palette colour.
class Dot final : public QWidget
{
public:
    // The colour is a function and not a value because paintEvent calls it with the current
    // palette, so the dot can follow a switch of appearance. The equal fixed sides make the
    // ellipse a circle.
    Dot(std::function<QColor(const QPalette &)> colour, int side) : m_colour(std::move(colour)) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour(palette()));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor(const QPalette &)> m_colour;
};

// A 4-high score bar across the tile: the track, and the score's share of it (at least 4).
class ScoreBar final : public QWidget
{
public:
    ScoreBar(int score, PaletteRole role) : m_score(score), m_role(role) { setFixedHeight(4); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::track(palette()));
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
        painter.setBrush(Palette::color(m_role, palette()));
        // A 200-wide bar with score 30 fills 60; score 1 would give 2 and is raised to 4, the
        // width at which corners of radius 2 still form a full round. The min below keeps a score
        // above 100, or a bar narrower than 4, inside the track.
        const qreal fill = std::max<qreal>(4, width() * m_score / 100.0);
        painter.drawRoundedRect(QRectF(0, 0, std::min<qreal>(fill, width()), 4), 2, 2);
    }

private:
    int m_score;
    PaletteRole m_role;
};

// The colour is drawn into the pixmap, so it is fixed at creation, unlike the text colours from
// agentText. The image is made for the label's device pixel ratio to stay sharp on dense screens.
QLabel *symbolLabel(const QString &symbol, qreal side, const QColor &colour)
{
    auto *label = new QLabel;
    label->setPixmap(QPixmap::fromImage(Symbols::image(symbol, side, colour, label->devicePixelRatioF())));
    return label;
}

// Give the label its font first, as the height limit is computed from it. With a line spacing of
// 14 and two lines the limit is 30, and text beyond that is cut off without an ellipsis. Zero
// leaves the height free.
QLabel *wrapped(QLabel *label, int maxLines = 0)
{
    label->setWordWrap(true);
    if (maxLines > 0)
        label->setMaximumHeight(QFontMetrics(label->font()).lineSpacing() * maxLines + 2);
    return label;
}

// One role grades both the figure and its bar, so the two cannot disagree. Without a score the bar
// is left out and the value stays primary; the footnote is optional in the same way.
QWidget *metricTile(const AgentMetricCell &cell)
{
    auto *tile = new AgentBox([](const QPalette &pal) { return Palette::primary(pal); }, 0.035, 0.07, 9);
    QVBoxLayout *column = bareColumn(tile, 4);
    column->setContentsMargins(9, 9, 9, 9);
    column->addWidget(agentText(cell.label, Typography::systemFont(10, QFont::Medium), PaletteRole::secondary));
    const PaletteRole role = agentMetricRole(cell.score, cell.polarity);
    QLabel *value = agentText(cell.value, Typography::monoFont(15, QFont::DemiBold), role);
    value->setObjectName(QStringLiteral("metricValue"));
    column->addWidget(value);
    if (cell.score)
        column->addWidget(new ScoreBar(*cell.score, role));
    if (cell.footnote)
        column->addWidget(wrapped(agentText(*cell.footnote, Typography::systemFont(9), PaletteRole::tertiary), 2));
    // Takes up the spare height when a neighbour in the same grid row is taller, keeping this
    // tile's lines together at the top.
    column->addStretch(1);
    return tile;
}

} // namespace

// The loop only collects the tiles; arrange() puts them in the grid, which makes this widget their
// parent.
MetricWidget::MetricWidget(const QList<AgentMetricCell> &cells, QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(gap);
    for (const AgentMetricCell &cell : cells)
        m_tiles.append(metricTile(cell));
    // The width before the first layout is not the final one, so it is raised to at least 243 (two
    // tiles and a gap). That gives (243 + 7) / 125 = 2 columns or more until resizeEvent brings
    // the real width.
    arrange(std::max(width(), 2 * minimumTileWidth + gap));
}

void MetricWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width());
}

void MetricWidget::arrange(int width)
{
    // A row of n tiles needs n * 118 + (n - 1) * 7, hence the gap added on both sides of the
    // division: 368 gives 375 / 125 = 3, while 367 gives 2. One column is the floor, even when the
    // width is under 118.
    const int columns = std::max(1, (width + gap) / (minimumTileWidth + gap));
    // Leaves the grid alone when a resize does not change the count. m_columns starts at 0 and
    // `columns` is at least 1, so the constructor's call always goes through.
    if (columns == m_columns)
        return;
    m_columns = columns;
    auto *grid = static_cast<QGridLayout *>(layout());
    // removeWidget takes a tile out of the grid without deleting it, so the same widgets are
    // placed again row by row: with 3 columns, index 4 lands in row 1, column 1.
    for (QWidget *tile : m_tiles)
        grid->removeWidget(tile);
    for (int i = 0; i < m_tiles.size(); ++i)
        grid->addWidget(m_tiles.at(i), i / columns, i % columns);
    // A column's stretch outlives its tiles, so a column no longer used is set back to 0;
    // otherwise, after going from 3 columns to 2, the empty third would still claim width.
    for (int c = 0; c < 8; ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
}

ThemeWidget::ThemeWidget(const QList<AgentThemeCell> &cells, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = bareColumn(this, 7);
    for (const AgentThemeCell &cell : cells) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *dotBox = new QVBoxLayout;
        // The 4 above and the stretch below hold the dot beside the title line instead of halfway
        // down the row.
        dotBox->setContentsMargins(0, 4, 0, 0);
        // Copied out of the cell so that the dot's lambda, which runs at each paint, does not
        // refer to a cell that may be gone by then.
        const bool buildable = cell.buildable;
        dotBox->addWidget(new Dot([buildable](const QPalette &) { return buildable ? Palette::good() : Palette::attention(); }, 6));
        dotBox->addStretch(1);
        row->addLayout(dotBox);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLine = new QHBoxLayout;
        titleLine->setSpacing(6);
        titleLine->addWidget(agentText(cell.title, Typography::systemFont(12, QFont::Medium), PaletteRole::primary));
        auto *badge = new AgentBox([](const QPalette &pal) { return Palette::primary(pal); }, 0.07, 0, 7);
        auto *badgeLine = new QHBoxLayout(badge);
        badgeLine->setContentsMargins(5, 1, 5, 1);
        badgeLine->addWidget(agentText(QString::number(cell.mentions), Typography::monoFont(9.5, QFont::DemiBold),
                                       PaletteRole::secondary));
        titleLine->addWidget(badge);
        titleLine->addStretch(1);
        texts->addLayout(titleLine);
        texts->addWidget(agentText(buildable ? tr("An opening: a new app could win these users")
                                             : tr("A grievance with the incumbents, so positioning, not a feature"),
                                   Typography::systemFont(9.5), PaletteRole::tertiary));
        if (cell.example) {
            QFont italic = Typography::systemFont(10.5);
            italic.setItalic(true);
            texts->addWidget(wrapped(agentText(QStringLiteral("\u201C") + *cell.example + QStringLiteral("\u201D"), italic,
                                               PaletteRole::secondary),
                                     2));
        }
        row->addLayout(texts, 1);
        column->addLayout(row);
    }
}

ReviewWidget::ReviewWidget(const QList<AgentReviewCell> &cells, QDateTime now, QWidget *parent) : QWidget(parent)
{
    // Settled once for the whole list, so that all reviews are dated against the same moment.
    if (!now.isValid())
        now = QDateTime::currentDateTimeUtc();
    QVBoxLayout *column = bareColumn(this, 8);
    for (const AgentReviewCell &cell : cells) {
        auto *block = new QVBoxLayout;
        block->setSpacing(3);
        block->setContentsMargins(0, 0, 0, 2);
        auto *line = new QHBoxLayout;
        line->setSpacing(5);
        for (int star = 1; star <= 5; ++star) {
            // A rating of 3 fills stars 1 to 3 and leaves 4 and 5 in outline; 0 fills none.
            const bool filled = cell.rating >= star;
            QLabel *icon = symbolLabel(filled ? QStringLiteral("star.fill") : QStringLiteral("star"), 7.5,
                                       filled ? Palette::gold() : Palette::withOpacity(Palette::secondary(palette()), 0.35));
            icon->setObjectName(filled ? QStringLiteral("starFilled") : QStringLiteral("starEmpty"));
            line->addWidget(icon);
        }
        if (cell.date)
            line->addWidget(agentText(formatRelativeDate(*cell.date, now), Typography::systemFont(9.5), PaletteRole::tertiary));
        line->addStretch(1);
        line->addWidget(agentText(cell.app, Typography::systemFont(9.5), PaletteRole::tertiary));
        block->addLayout(line);
        block->addWidget(wrapped(agentText(cell.text, Typography::systemFont(11.5), PaletteRole::primary), 4));
        column->addLayout(block);
    }
    // Placed after the loop, so it also shows when there are no reviews.
    column->addWidget(wrapped(agentText(tr("Reviews are for reading, not counting: they are far rarer than ratings."),
                                        Typography::systemFont(9.5), PaletteRole::tertiary)));
}

CampaignWidget::CampaignWidget(const QList<AgentCampaignCell> &cells, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = bareColumn(this, 0);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const AgentCampaignCell &cell = cells.at(i);
        // Dividers go before each campaign but the first, so none trails the list.
        if (i > 0)
            column->addWidget(new AgentRowDivider);
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 5, 0, 5);
        row->setSpacing(8);
        const bool running = cell.isRunning();
        row->addWidget(new Dot([running](const QPalette &pal) {
            return running ? Palette::good() : Palette::withOpacity(Palette::secondary(pal), 0.5);
        }, 6));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1.5);
        texts->addWidget(agentText(cell.name, Typography::systemFont(12, QFont::Medium), PaletteRole::primary));
        if (cell.detail)
            texts->addWidget(agentText(*cell.detail, Typography::systemFont(10), PaletteRole::tertiary));
        row->addLayout(texts, 1);
        // A campaign without a daily budget gets a label in its place, so the right-hand side
        // still tells the reader why there is no figure.
        row->addWidget(cell.dailyBudget
                           ? agentText(*cell.dailyBudget, Typography::monoFont(11, QFont::Medium), PaletteRole::secondary)
                           : agentText(tr("shared budget"), Typography::systemFont(10), PaletteRole::tertiary));
        column->addLayout(row);
    }
}

// canIncreaseSpend() decides the whole look: tint, symbol and object name change together. The
// tint is captured by value, since the box and the label call their colour functions after this
// constructor has returned.
ChangeWidget::ChangeWidget(const AgentChangeCard &card, QWidget *parent) : QWidget(parent)
{
    const bool warns = card.canIncreaseSpend();
    const QColor tint = warns ? Palette::attention() : Palette::good();
    QVBoxLayout *outer = bareColumn(this, 0);
    auto *box = new AgentBox([tint](const QPalette &) { return tint; }, 0.07, 0.35, 10);
    outer->addWidget(box);
    QVBoxLayout *column = bareColumn(box, 7);
    column->setContentsMargins(10, 10, 10, 10);
    auto *impact = new QHBoxLayout;
    impact->setSpacing(6);
    QLabel *icon = symbolLabel(warns ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.shield.fill"),
                               11, tint);
    icon->setObjectName(warns ? QStringLiteral("impactWarning") : QStringLiteral("impactSafe"));
    impact->addWidget(icon);
    impact->addWidget(agentText(card.impact, Typography::systemFont(10.5, QFont::DemiBold), [tint](const QPalette &) { return tint; }));
    impact->addStretch(1);
    column->addLayout(impact);
    column->addWidget(wrapped(agentText(card.summary, Typography::systemFont(12.5, QFont::Medium), PaletteRole::primary)));
    if (!card.details.isEmpty()) {
        auto *details = new QVBoxLayout;
        details->setSpacing(3);
        const ApprovalDetailLines lines = approvalDetailLines(card.details, 8);
        for (const QString &detail : lines.shown) {
            // The same font goes into the shortening and into the label, so that the 320 limit
            // matches the text as drawn; the tooltip keeps the full detail.
            QLabel *label = agentText(Typography::elided(Typography::monoFont(11), detail, 320), Typography::monoFont(11),
                                      PaletteRole::secondary);
            label->setToolTip(detail);
            details->addWidget(label);
        }
        if (lines.more)
            details->addWidget(agentText(*lines.more, Typography::systemFont(10), PaletteRole::tertiary));
        column->addLayout(details);
    }
    if (card.budgetNote)
        column->addWidget(wrapped(agentText(*card.budgetNote, Typography::systemFont(10.5), PaletteRole::secondary)));
}

} // namespace Velmora::Views
