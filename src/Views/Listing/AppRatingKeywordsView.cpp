/*
 * Turns a keyword standing into small figure tiles, with a text for when nothing is tracked and a
 * hint about terms still to be won. setStanding drives it: it discards the old tiles, has
 * standingTiles choose and word the figures, makes a StandingTileView for each and hands the list
 * to StandingGrid, which places them. The grid's height and its placement both rest on columnsFor,
 * so they agree on the number of rows. StandingGrid stays outside the unnamed namespace because
 * the header declares the m_grid pointer with that class.
 */
#include "Views/Listing/AppRatingKeywordsView.h"

#include "Assistant/AgentCompactFigures.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Listing/AppRatingTexts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

// The column arithmetic, the grid's hints and the tile's minimum width all use these two numbers,
// and the header's comments quote them.
constexpr int minimumColumnWidth = 132;
constexpr int gridSpacing = 8;
constexpr qreal valueSize = 16;

// standingTiles is a free function without a tr() of its own. This one gives its strings the same
// translation context as those in AppRatingKeywordsView.
QString tr(const char *text)
{
    return QCoreApplication::translate("Velmora::Views::AppRatingKeywordsView", text);
}

// The value line: one line that shrinks its font to fit, down to 70 %.
class FittedValue final : public QWidget
{
public:
    // The height comes from the unshrunk font, so a value that has to shrink leaves its tile as
    // high as the others. The ignored horizontal policy keeps a long value from asking for a wider
    // tile.
    FittedValue(const QString &text, PaletteRole colour, QWidget *parent) : QWidget(parent), m_text(text), m_colour(colour)
    {
        setFixedHeight(int(std::ceil(QFontMetricsF(baseFont()).height())));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    static QFont baseFont() { return Typography::systemFont(valueSize, QFont::DemiBold); }
    QFont fittedFont() const { return Typography::fitted(baseFont(), m_text, width(), 0.7, true); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QFont font = fittedFont();
        p.setFont(font);
        p.setPen(Palette::text(m_colour, palette()));
        // The font stops shrinking at 70 %, 11.2 for a base of 16. A value still too wide at that
        // size is elided, so it ends inside the widget.
        const QString shown = Typography::textWidth(font, m_text, true) > width() ? Typography::elided(font, m_text, width())
                                                                                 : m_text;
        Typography::drawText(p, QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, shown, true);
    }

private:
    QString m_text;
    PaletteRole m_colour;
};

} // namespace

// Lays the tiles out in as many equal columns as fit, rows 8 points apart, each row as high as
// its tallest tile.
class StandingGrid final : public QWidget
{
public:
    // The height depends on how many columns fit, so the policy has to announce height-for-width;
    // otherwise a layout would not ask heightForWidth.
    explicit StandingGrid(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setTiles(const QList<StandingTileView *> &tiles)
    {
        // The grid keeps pointers but does not own the list's tiles through it. New tiles need not
        // change the grid's size, and then no resize event comes, so they are placed here
        // directly.
        m_tiles = tiles;
        updateGeometry();
        place();
    }

    int columns() const { return AppRatingKeywordsView::columnsFor(width()); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        if (m_tiles.isEmpty())
            return 0;
        const int columns = AppRatingKeywordsView::columnsFor(width);
        // Rounds up, so a partly filled row counts: 5 tiles in 3 columns give (5 + 2) / 3 = 2
        // rows, and the height is two tiles plus one gap of 8.
        const int rows = int((m_tiles.size() + columns - 1) / columns);
        return rows * tileHeight() + (rows - 1) * gridSpacing;
    }
    QSize sizeHint() const override { return QSize(minimumColumnWidth * 3, heightForWidth(minimumColumnWidth * 3 + 16)); }
    QSize minimumSizeHint() const override { return QSize(minimumColumnWidth, tileHeight()); }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int tileHeight() const
    {
        int height = 0;
        for (const StandingTileView *tile : m_tiles)
            height = std::max(height, tile->sizeHint().height());
        return height;
    }

    void place()
    {
        if (m_tiles.isEmpty())
            return;
        const int columns = AppRatingKeywordsView::columnsFor(width());
        const qreal columnWidth = (width() - (columns - 1) * gridSpacing) / qreal(columns);
        const int height = tileHeight();
        for (qsizetype index = 0; index < m_tiles.size(); ++index) {
            const int row = int(index / columns);
            const int column = int(index % columns);
            // Both edges are rounded from the exact position instead of rounding one width, so
            // errors do not add up across a row. At 420 wide with 3 columns a column is 134.67:
            // the tiles span 0–135, 143–277 and 285–420, and the gaps stay 8.
            const int x = int(std::round(column * (columnWidth + gridSpacing)));
            const int right = int(std::round(column * (columnWidth + gridSpacing) + columnWidth));
            m_tiles.at(index)->setGeometry(x, row * (height + gridSpacing), right - x, height);
        }
    }

    QList<StandingTileView *> m_tiles;
};

// Visibility and best position appear for any tracked standing, the other three only when their
// figure is known, so the result holds two to five tiles. With 7 of 20 terms ranking, the first
// tile reads "35%" and its bar gets 35.
QList<StandingTile> standingTiles(const Listing::ARKeywordStanding &standing)
{
    if (standing.tracked <= 0)
        return {};
    QList<StandingTile> tiles;
    const int visibility = visibilityPercent(standing.ranking, standing.tracked);
    tiles.append({tr("Visibility"), QStringLiteral("%1%").arg(visibility), scoreBandColor(visibility), visibility,
                  tr("%1 of %2 tracked terms").arg(standing.ranking).arg(standing.tracked)});
    tiles.append({tr("Best position"),
                  standing.bestPosition ? QStringLiteral("#%1").arg(*standing.bestPosition) : tr("Not ranking"),
                  PaletteRole::primary, std::nullopt,
                  standing.topTen >= 1 ? tr("%1 in the top ten").arg(standing.topTen) : QStringLiteral(" ")});
    if (standing.averageOpportunity) {
        // One number supplies the text, the colour and the bar, so the three cannot disagree.
        const int opportunity = *standing.averageOpportunity;
        tiles.append({tr("Avg opportunity"), QString::number(opportunity), scoreBandColor(opportunity), opportunity,
                      tr("Demand against difficulty")});
    }
    if (standing.marketDailyDownloads) {
        tiles.append({tr("Market downloads"),
                      QStringLiteral("~") + Assistant::compactNumberText(*standing.marketDailyDownloads) + tr("/day"),
                      PaletteRole::primary, std::nullopt, tr("Across %1 apps on your terms").arg(standing.marketApps)});
    }
    if (standing.marketMonthlyRevenue) {
        tiles.append({tr("Market revenue"),
                      QStringLiteral("~") + Assistant::compactMoneyText(*standing.marketMonthlyRevenue) + tr("/mo"),
                      PaletteRole::primary, std::nullopt, tr("What those apps earn, inferred")});
    }
    return tiles;
}

// Label, value and caption ignore their text's width, which leaves the column width to the grid.
// The bar is not animated: a new standing brings new tiles, so there is no earlier fill to move
// from.
StandingTileView::StandingTileView(const StandingTile &tile, QWidget *parent)
    : QWidget(parent), m_tile(tile), m_value(new FittedValue(tile.value, tile.valueColour, this)),
      m_bar(new ScoreCapsuleBar(4, false, this)),
      m_caption(wrappingLabel(tile.caption, 10.5, QFont::Normal, PaletteRole::secondary, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(5);
    auto *label = new TextCell(tile.label, Typography::systemFont(10.5, QFont::Medium), PaletteRole::secondary, this);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(label);
    column->addWidget(m_value);
    m_bar->setFill(tile.fill, tile.valueColour);
    m_bar->setBarOpacity(tile.fill ? 1.0 : 0.45);
    column->addWidget(m_bar);
    // Always two lines high, so the tiles of a row line up.
    m_caption->setFixedHeight(2 * QFontMetrics(m_caption->font()).lineSpacing());
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_caption);
    // Takes up the extra height when the grid makes this tile as high as a taller neighbour, so
    // the content stays at the top.
    column->addStretch(1);
    setMinimumWidth(minimumColumnWidth);
}

QFont StandingTileView::valueFont() const
{
    // The cast relies on the constructor, which puts a FittedValue into m_value. The header can
    // only name it as a QWidget because the class is local to this source file.
    return static_cast<FittedValue *>(m_value)->fittedFont();
}

QSize StandingTileView::sizeHint() const
{
    return QSize(minimumColumnWidth, layout()->sizeHint().height());
}

QSize StandingTileView::minimumSizeHint() const
{
    return sizeHint();
}

void StandingTileView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Palette::primary(palette());
    p.setPen(QPen(Palette::withOpacity(primary, 0.09), 1));
    p.setBrush(Palette::withOpacity(primary, 0.05));
    // Pulling the rectangle in by half a point centres the 1-point outline inside the widget, so
    // its outer half is not cut off.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
}

void StandingTileView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The fitted font is worked out from the width while painting, so a resized tile asks for its
    // value to be drawn again.
    m_value->update();
}

// Builds the empty text, the grid and the gaps hint together. None is hidden here: setStanding
// decides which show, so it has to run before the view is shown.
AppRatingKeywordsView::AppRatingKeywordsView(std::function<void()> onOpenKeywords, QWidget *parent)
    : QWidget(parent), m_onOpenKeywords(std::move(onOpenKeywords))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SectionLabel(tr("Your keywords"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto *open = new SheetLinkButton(tr("Open the table"), this);
    open->setFont(Typography::systemFont(10.5, QFont::Medium));
    connect(open, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a view made without a callback ignores the
        // press.
        if (m_onOpenKeywords)
            m_onOpenKeywords();
    });
    m_open = open;
    header->addWidget(open, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_empty = wrappingLabel(tr("No keywords tracked in this storefront yet. The rating is a market read on its own; "
                               "the keyword table is what turns it into something to work on."),
                            12, QFont::Normal, PaletteRole::secondary, this);
    column->addWidget(m_empty);
    m_grid = new StandingGrid(this);
    column->addWidget(m_grid);

    m_gaps = new QWidget(this);
    auto *gaps = new QHBoxLayout(m_gaps);
    gaps->setContentsMargins(0, 0, 0, 0);
    gaps->setSpacing(7);
    auto *target = new SymbolGlyph(QStringLiteral("target"), 10, PaletteRole::accent, m_gaps);
    // The glyph gets a column of its own with a stretch below, which holds it beside the first
    // line when the hint wraps.
    auto *targetColumn = new QVBoxLayout;
    targetColumn->setContentsMargins(0, 2, 0, 0);
    targetColumn->addWidget(target);
    targetColumn->addStretch(1);
    gaps->addLayout(targetColumn);
    m_gapsText = wrappingLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, m_gaps);
    gaps->addWidget(m_gapsText, 1, Qt::AlignTop);
    column->addWidget(m_gaps);
}

void AppRatingKeywordsView::setStanding(const Listing::ARKeywordStanding &standing)
{
    qDeleteAll(m_tiles);
    m_tiles.clear();
    const bool tracked = standing.tracked > 0;
    m_empty->setVisible(!tracked);
    for (const StandingTile &tile : standingTiles(standing)) {
        auto *view = new StandingTileView(tile, m_grid);
        // A child made after its parent is already on screen stays hidden until it is shown
        // explicitly.
        view->show();
        m_tiles.append(view);
    }
    m_grid->setTiles(m_tiles);
    m_grid->setVisible(tracked);
    m_gaps->setVisible(tracked && standing.winnableGaps >= 1);
    // The text is set even for zero gaps, when the hint is hidden; gapsText checks visibility and
    // returns an empty string then.
    m_gapsText->setText(winnableGapsText(standing.winnableGaps));
}

QString AppRatingKeywordsView::emptyText() const
{
    // isVisibleTo ignores whether this view itself is on screen, so the answer is right even while
    // the page is hidden.
    return m_empty->isVisibleTo(this) ? m_empty->text() : QString();
}

QString AppRatingKeywordsView::gapsText() const
{
    return m_gaps->isVisibleTo(this) ? m_gapsText->text() : QString();
}

int AppRatingKeywordsView::columnCount() const
{
    return m_grid->columns();
}

int AppRatingKeywordsView::columnsFor(int width)
{
    // n columns need n × 132 + (n − 1) × 8 points, which is n × 140 − 8, hence the one gap added
    // before dividing. A width of 412 gives 420 / 140 = 3, while 411 gives 2. The lower bound of
    // one also keeps the callers from dividing by zero.
    return std::max(1, (width + gridSpacing) / (minimumColumnWidth + gridSpacing));
}

} // namespace Velmora::Views
