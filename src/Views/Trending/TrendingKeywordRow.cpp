/*
 * Shows trending search terms as a table: a header of column titles and rows that are refilled
 * with new terms while the list scrolls. Header and row lay out their columns from the same
 * widths, margins and spacing, so the two must change together. A term enters through setKeyword,
 * which hands its figures to the bars, the live signal tag, the confidence dot and the track
 * button. The signal's score, word, symbol and colour are worked out in one place, and the tag
 * only measures and paints the result. In the other direction, a left press and release on the row
 * end in the callback given at construction, with the term as its argument.
 */
#include "Views/Trending/TrendingKeywordRow.h"

#include "Model/DemandSource.h"
#include "Model/NumberLocale.h"
#include "Services/MetricRounding.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/ConfidenceDot.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankingRow.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {

namespace {

// Both sizeHint and paintEvent of the tag use these, so the space asked for and the space drawn in
// stay equal.
constexpr qreal signalFontSize = 11;
constexpr qreal signalSymbolSize = 11;
constexpr int signalGap = 4;

// A column of fixed width holding one control, aligned within it.
QWidget *column(QWidget *content, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setFixedWidth(width);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // Null content leaves an empty frame that still holds its width: a placeholder in the header,
    // or a cell that replaceBar fills later. Adding content to the layout also makes the frame its
    // parent, whatever parent it was created with.
    if (content)
        layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return frame;
}

// Opens its own painter on the widget, so it must be called from a paint event and after any other
// painter on that widget has ended.
void paintBottomLine(QWidget *widget)
{
    QPainter p(widget);
    p.fillRect(QRectF(0, widget->height() - 0.5, widget->width(), 0.5), Palette::subtleFill(widget->palette()));
}

} // namespace

// Demand 40 and relevance 60 give 26 + 21 = 47, which is "Strong" with the bolt in the fair
// colour; demand 80 and relevance 60 give 52 + 21 = 73, "Hot" in the good colour. The tests run
// from the highest bound down, so each branch relies on the ones before it having failed.
LiveSignal LiveSignal::of(int demand, int relevance)
{
    LiveSignal signal;
    signal.score = Services::roundHalfAwayFromZero(0.65 * demand + 0.35 * relevance);
    if (signal.score >= 70) {
        signal.word = QObject::tr("Hot");
        signal.symbol = QStringLiteral("flame.fill");
    } else if (signal.score >= 45) {
        signal.word = QObject::tr("Strong");
        signal.symbol = QStringLiteral("bolt.fill");
    } else if (signal.score >= 25) {
        signal.word = QObject::tr("Focused");
        signal.symbol = QStringLiteral("scope");
    } else {
        signal.word = QObject::tr("Weak");
        signal.symbol = QStringLiteral("scope");
    }
    signal.colour = signal.score <= 19 ? PaletteRole::poor : signal.score <= 49 ? PaletteRole::fair : PaletteRole::good;
    return signal;
}

QString LiveSignal::helpText()
{
    return QObject::tr("Current signal from measured demand and niche relevance; this is not a time-series trend.");
}

LiveSignalTag::LiveSignalTag(QWidget *parent) : QWidget(parent)
{
    setToolTip(LiveSignal::helpText());
    // Gives the tag a word and symbol from the start, so it has a proper size before the first
    // real figures arrive.
    setFigures(0, 0);
}

void LiveSignalTag::setFigures(int demand, int relevance)
{
    m_signal = LiveSignal::of(demand, relevance);
    // The words differ in width and the tag is laid out at its size hint, so the layout has to ask
    // again; a repaint alone could cut off a longer word.
    updateGeometry();
    update();
}

QSize LiveSignalTag::sizeHint() const
{
    const QFontMetrics metrics(Typography::systemFont(signalFontSize, QFont::Medium));
    // Symbol, gap and word side by side, with one spare pixel so that rounding in the text width
    // does not clip the last letter.
    return QSize(int(signalSymbolSize) + signalGap + metrics.horizontalAdvance(m_signal.word) + 1,
                 std::max(int(signalSymbolSize), metrics.height()));
}

void LiveSignalTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Palette::color(m_signal.colour, palette());
    const QRectF symbolRect(0, (height() - signalSymbolSize) / 2, signalSymbolSize, signalSymbolSize);
    Symbols::draw(p, symbolRect, m_signal.symbol, signalSymbolSize, colour);
    p.setFont(Typography::systemFont(signalFontSize, QFont::Medium));
    p.setPen(Palette::text(m_signal.colour, palette()));
    const QRectF textRect(signalSymbolSize + signalGap, 0, width() - signalSymbolSize - signalGap, height());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_signal.word);
}

TrendingColumnTitles::TrendingColumnTitles(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(TrendingColumns::headerHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(TrendingColumns::spacing);
    // The optional third argument is the long form of a shortened title; only "Conf" passes one.
    auto title = [this](const QString &text, const QString &help, std::optional<QString> full = std::nullopt) {
        return new InfoLabel(text, std::move(full), help, InfoLabel::SortState::none, this);
    };
    row->addWidget(title(tr("Keyword"), tr("A real search term Apple suggests for this app's niche.")), 0,
                   Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(column(title(tr("Demand"), tr("Estimated current search interest for this term, sharpened by "
                                                 "your Apple Ads data when connected.")),
                          TrendingColumns::demand, Qt::AlignLeft, this));
    row->addWidget(column(title(tr("Live Signal"), tr("A quick read combining this term's current demand and how "
                                                      "relevant it is to your niche.")),
                          TrendingColumns::signal, Qt::AlignLeft, this));
    row->addWidget(column(title(tr("Relevance"), tr("How consistently this term shows up across your app's niche.")),
                          TrendingColumns::relevance, Qt::AlignLeft, this));
    row->addWidget(column(title(tr("Conf"),
                                tr("How much evidence backs this estimate, from live search signals, rankings, and "
                                   "your Apple Ads data."),
                                tr("Confidence")),
                          TrendingColumns::confidence, Qt::AlignHCenter, this));
    // No title stands over the track buttons, but the width must be kept. With it, the demand
    // column starts 510 pixels from the right edge in header and row alike: 446 of columns, 48 of
    // spacing and 16 of margin.
    row->addWidget(column(nullptr, TrendingColumns::track, Qt::AlignHCenter, this));
}

void TrendingColumnTitles::paintEvent(QPaintEvent *)
{
    // The material goes first so that the line lies on top of it.
    paintBarMaterial(this);
    paintBottomLine(this);
}

TrendingKeywordRow::TrendingKeywordRow(Store::AppStore &store, OpenRanking onOpenRanking, QWidget *parent)
    : QWidget(parent), m_store(store), m_onOpenRanking(std::move(onOpenRanking))
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(TrendingColumns::rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(TrendingColumns::spacing);

    auto *flame = new SymbolGlyph(QStringLiteral("flame.fill"), 11, PaletteRole::attention, this);
    // The flame and the term let mouse events through, so hovering and clicking on them count as
    // hovering and clicking on the row.
    flame->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(flame, 0, Qt::AlignVCenter);
    m_text = new ThemedLabel(QString(), 13, QFont::Medium, PaletteRole::primary, this);
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_text, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // Both bar cells start empty; demandBar() and relevanceBar() return null until the first
    // setKeyword.
    m_demandCell = column(nullptr, TrendingColumns::demand, Qt::AlignLeft, this);
    row->addWidget(m_demandCell);
    m_signal = new LiveSignalTag(this);
    row->addWidget(column(m_signal, TrendingColumns::signal, Qt::AlignLeft, this));
    m_relevanceCell = column(nullptr, TrendingColumns::relevance, Qt::AlignLeft, this);
    row->addWidget(m_relevanceCell);
    m_confidence = new ConfidenceDot(0, 7, this);
    row->addWidget(column(m_confidence, TrendingColumns::confidence, Qt::AlignHCenter, this));
    m_track = new TrackTermButton(store, QString(), nullptr, TrackTermButton::Style::icon, this);
    m_track->setControlWidth(TrendingColumns::track);
    row->addWidget(column(m_track, TrendingColumns::track, Qt::AlignHCenter, this));
}

// Puts a new bar in the cell of the old one, read before the old one is deleted. Without an old
// bar the cell depends on m_demand: still null means the demand cell, set means the relevance
// cell.
MetricBar *TrendingKeywordRow::replaceBar(MetricBar *old, int value, ThemeColor colour)
{
    // A bar keeps the colour it was made with; a reused row shows another band.
    QWidget *cell = old ? old->parentWidget() : (m_demand ? m_relevanceCell : m_demandCell);
    delete old;
    auto *bar = new MetricBar(value, colour, TrendingColumns::barWidth, true, cell);
    // The cast holds because both cells come from column(), which gives its frame a QHBoxLayout.
    static_cast<QHBoxLayout *>(cell->layout())->addWidget(bar, 0, Qt::AlignLeft | Qt::AlignVCenter);
    return bar;
}

void TrendingKeywordRow::setKeyword(const Research::TrendingKeyword &keyword, Model::TrackedApp *app)
{
    m_keyword = keyword;
    m_text->setText(keyword.text);
    if (!m_demand) {
        // Demand must be assigned before relevance is built, since replaceBar picks the cell by
        // whether m_demand is set. In the other order both bars would land in the wrong cells.
        m_demand = replaceBar(nullptr, keyword.demand, ScoreBands::demand(keyword.demand));
        m_relevance = replaceBar(nullptr, keyword.relevance, ScoreBands::popularity(keyword.relevance));
    } else {
        m_demand = replaceBar(m_demand, keyword.demand, ScoreBands::demand(keyword.demand));
        m_relevance = replaceBar(m_relevance, keyword.relevance, ScoreBands::popularity(keyword.relevance));
    }
    // The bars are new on every call, so their tooltips have to be set again after the
    // replacement.
    m_demand->setToolTip(sourceHelp(keyword));
    m_relevance->setToolTip(relevanceHelp());
    m_signal->setFigures(keyword.demand, keyword.relevance);
    m_confidence->setLevel(keyword.confidence);
    m_track->setTerm(keyword.text, app, std::nullopt);
    setToolTip(rowHelp(keyword.text));
}

QString TrendingKeywordRow::sourceHelp(const Research::TrendingKeyword &keyword)
{
    QString help = tr("Source: %1.").arg(Model::demandSourceLabel(keyword.source));
    // Below one impression the sentence is left out and the help names the source alone.
    if (keyword.adsImpressions >= 1)
        help += tr(" Includes %1 exact-term Apple Ads impressions from the last 30 days.")
                    .arg(Model::numberLocale().toString(keyword.adsImpressions));
    return help;
}

QString TrendingKeywordRow::rowHelp(const QString &term)
{
    return tr("See the apps ranking for \u201c%1\u201d").arg(term);
}

QString TrendingKeywordRow::relevanceHelp()
{
    return tr("Niche relevance from seed coverage and how prominently the term surfaces in search.");
}

void TrendingKeywordRow::setHovering(bool hovering)
{
    // Nothing is repainted or passed to the track button unless the state really changes.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_track->setHovering(hovering);
    update();
}

void TrendingKeywordRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void TrendingKeywordRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
    // A press is forgotten once the pointer leaves, so a later release cannot complete it.
    m_pressed = false;
}

// The button sits inside a column frame, so its position is mapped to the row's coordinates before
// the test. Presses that do not arm a click are accepted too, which keeps them from passing on to
// the parent widget.
void TrendingKeywordRow::mousePressEvent(QMouseEvent *event)
{
    // The track button's column is its own, also in its tracked look (which takes no clicks).
    const QRect track(m_track->mapTo(this, QPoint(0, 0)), m_track->size());
    m_pressed = event->button() == Qt::LeftButton && !track.contains(event->position().toPoint());
    event->accept();
}

void TrendingKeywordRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs an armed press, the left button again and a release inside the row; dragging
    // out before letting go cancels it.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    // A row that has no term yet stays silent. The callback gets a reference to the row's own
    // string, which the next setKeyword overwrites, so a handler that keeps the term must copy it.
    if (click && m_onOpenRanking && !m_keyword.text.isEmpty())
        m_onOpenRanking(m_keyword.text);
}

void TrendingKeywordRow::paintEvent(QPaintEvent *)
{
    // The painter lives only in this block, so it has ended before paintBottomLine opens another
    // on the same widget.
    if (m_hovering) {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.035));
    }
    paintBottomLine(this);
}

} // namespace Velmora::Views
