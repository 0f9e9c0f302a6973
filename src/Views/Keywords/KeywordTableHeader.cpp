/*
 * Shows the band above the keyword table: group captions, dividers and the bottom line are
 * painted, while the column titles with their help are child labels. One static list of columns
 * drives both, and its order is tied to the indexes used for spans and alignment. A new column
 * layout or a resize places the labels again, and painting derives its positions from the same
 * layout and width. Placing and painting each work out the vertical position of the caption and
 * label block, so the two calculations must stay in step.
 */
#include "Views/Keywords/KeywordTableHeader.h"

#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {

namespace {

constexpr int dividerHeight = 30;
// The gap between a caption and the label below it; both relayout() and paintEvent() count it when
// they centre the block.
constexpr int captionSpacing = 2;

// Shared by measuring and painting, so that the room relayout() leaves above the labels fits the
// captions as drawn.
QFont captionFont()
{
    QFont font = Typography::systemFont(10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.9);
    return font;
}

} // namespace

// Entries can't be reordered on their own: columnSpan(), relayout() and paintEvent() pick spans
// and alignment by position in this list, and relayout() expects three labels in the third entry
// and two in the fourth.
const QList<KeywordTableHeader::Column> &KeywordTableHeader::columns()
{
    // Built once, at the first call, so the texts keep the language in force at that moment;
    // translators have to be installed before the first header is created.
    static const QList<Column> all = {
        {tr("Rank"),
         {{tr("You"), tr("Your Position"),
           tr("Your app's live rank for this term. Gold, silver and bronze mark the top three, and the chip below "
              "shows how many places you have moved in the last 7 days.")}}},
        {tr("Keyword"),
         {{tr("Term"), tr("Keyword"),
           tr("The search term you are tracking, with its tags on the first line. The second line shows when it was "
              "last measured and holds your private note: click it to write one.")}}},
        {tr("Signals"),
         {{tr("Dem"), tr("Demand"),
           tr("How much people search for this exact term, estimated 0 to 100 from how readily the App Store "
              "surfaces it in search. Connecting Apple Ads makes it sharper. It is an estimate, not a real search "
              "count.")},
          {tr("Pop"), tr("Popularity"),
           tr("How popular this term is within its own niche, on a 0 to 100 scale. Use it to compare related terms "
              "against each other.")},
          {tr("Diff"), tr("Difficulty"),
           tr("How hard it is to reach the top results for this term, 0 to 100. Higher means tougher competition "
              "from strong, established apps.")}}},
        {tr("Market"),
         {{tr("DL/Day"), tr("Top 50 Est. Downloads per Day"),
           tr("Top 50 estimated downloads per day. The combined modeled estimate for the unique top 50 apps ranking "
              "for this term, from how fast each gathers reviews, using that app's own category rate. Each app is "
              "counted once. Not the keyword's own downloads, and keyword figures are not meant to be added "
              "together: the same app ranks for many terms.")},
          {tr("MRR"), tr("Top 50 Est. New Revenue per Month"),
           tr("Top 50 estimated new revenue per month. New installs, times a conversion rate, times the app's real "
              "price, summed across the unique top 50 apps ranking for this term. For subscriptions it counts each "
              "new subscriber's first month only, never the existing base, so it sits far below what those apps "
              "actually earn. Apps whose price has not been read yet are excluded rather than guessed.")}}},
        {tr("Who ranks here"),
         {{tr("Top apps"), tr("Apps Competing"),
           tr("The apps holding the top places for this term, and how many the App Store returned for it. Apple caps "
              "a search at 200 results, so a term sitting at 200 has more than 200 competitors, not exactly 200. "
              "Charts are capped at 100, which is why a category never shows more.")}}},
    };
    return all;
}

KeywordTableHeader::KeywordTableHeader(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(headerHeight);
    // The labels of all columns go into one flat list, 1 + 1 + 3 + 2 + 1 = 8 in total, which
    // relayout() walks in the same order.
    for (const Column &column : columns()) {
        for (const Label &label : column.labels)
            m_labels.append(new InfoLabel(label.title, label.fullTitle, label.help, InfoLabel::SortState::none, this));
    }
    relayout();
}

void KeywordTableHeader::setColumnLayout(const KeywordLayout &layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    relayout();
    // Moving the labels does not redraw the captions and dividers, which are painted by the header
    // itself and shift with the layout too.
    update();
}

QSize KeywordTableHeader::sizeHint() const
{
    return QSize(int(KeywordLayout::minimumWidth), headerHeight);
}

void KeywordTableHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Gives the left edge and width of a column at the current header width. The first four widths
// come straight from the layout, while that of the apps column is worked out by columns(). The
// default branch serves index 4.
QPair<double, double> KeywordTableHeader::columnSpan(int index) const
{
    const KeywordColumns c = m_layout.columns(width());
    switch (index) {
    case 0: return {c.rankX, m_layout.rank};
    case 1: return {c.keywordX, m_layout.keyword};
    case 2: return {c.signalsX, m_layout.signalsWidth};
    case 3: return {c.marketX, m_layout.market};
    default: return {c.appsX, c.appsWidth};
    }
}

void KeywordTableHeader::relayout()
{
    const int captionHeight = QFontMetrics(captionFont()).height();
    // The tallest label sets the height for all, so the titles share one top edge.
    int labelHeight = 0;
    for (const InfoLabel *label : std::as_const(m_labels))
        labelHeight = std::max(labelHeight, label->sizeHint().height());
    // Centres caption, gap and label as one block. With a height of 60, a caption of 12 and a
    // label of 16, the block starts at (60 - 12 - 2 - 16) / 2 = 15 and the labels at 15 + 12 + 2 =
    // 29.
    const int labelTop = (height() - captionHeight - captionSpacing - labelHeight) / 2 + captionHeight + captionSpacing;

    // Runs on across the columns and is not reset for each, because the label list is flat.
    int next = 0;
    for (int column = 0; column < columns().size(); ++column) {
        const auto [x, w] = columnSpan(column);
        const int count = int(columns()[column].labels.size());
        for (int i = 0; i < count; ++i) {
            InfoLabel *label = m_labels[next++];
            const QSize hint = label->sizeHint();
            // Term and apps labels keep this left edge. In a signals column 200 wide with gauges
            // of 50, the group starts at 25 and the labels at 25, 75 and 125. In a market column
            // 180 wide with money cells of 80, the cells end at 90 and 170, so a label 30 wide
            // starts at 60 or 140.
            double lx = x;
            if (column == 0) // centred in the rank column
                lx = x + (w - hint.width()) / 2;
            else if (column == 2) // leading in its gauge cell; the group is centred
                lx = x + (w - 3 * m_layout.gauge) / 2 + i * m_layout.gauge;
            else if (column == 3) // trailing in its money cell; the group is centred
                lx = x + (w - 2 * m_layout.money) / 2 + (i + 1) * m_layout.money - hint.width();
            // Labels get the size they ask for and are not stretched to their cell; the fraction
            // of the horizontal position is cut off.
            label->setGeometry(int(lx), labelTop, hint.width(), hint.height());
        }
    }
}

void KeywordTableHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    // The bar material: the window colour, slightly translucent over the table.
    p.fillRect(rect(), Palette::withOpacity(pal.color(QPalette::Window), 0.92));
    const QColor hairline = Palette::subtleFill(pal);
    const KeywordColumns c = m_layout.columns(width());
    // Divided as a floating-point number, so an odd remainder keeps its half pixel.
    const qreal dividerTop = (height() - dividerHeight) / 2.0;
    for (double x : {c.firstDividerX, c.secondDividerX, c.thirdDividerX})
        p.fillRect(QRectF(x, dividerTop, 1, dividerHeight), hairline);
    p.fillRect(QRectF(0, height() - 1, width(), 1), hairline);

    const QFont font = captionFont();
    const int captionHeight = QFontMetrics(font).height();
    int labelHeight = 0;
    for (const InfoLabel *label : std::as_const(m_labels))
        labelHeight = std::max(labelHeight, label->sizeHint().height());
    // The same sum as in relayout(), without the caption and gap added, since this is the top of
    // the caption itself.
    const int top = (height() - captionHeight - captionSpacing - labelHeight) / 2;
    p.setFont(font);
    p.setPen(Palette::text(PaletteRole::mutedText, pal));
    for (int column = 0; column < columns().size(); ++column) {
        const auto [x, w] = columnSpan(column);
        // Matches the label placement: the term and apps captions start at the left edge like
        // their labels, and the others are centred over their group.
        const bool leading = column == 1 || column == 4;
        // Capitals are applied only when drawing, so the translated captions stay in normal case.
        p.drawText(QRectF(x, top, w, captionHeight), (leading ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter,
                   columns()[column].caption.toUpper());
    }
}

} // namespace Velmora::Views
