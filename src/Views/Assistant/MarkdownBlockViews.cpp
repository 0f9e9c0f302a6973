/*
 * Builds a widget for each Markdown block and, when the block changes, tries to alter that widget
 * rather than replace it. makeMarkdownBlockView picks the view by kind, and
 * updateMarkdownBlockView casts back to the same class, so the two switches have to agree. Lists
 * and tables take changed and added entries but refuse a new shape; false tells the caller that
 * the view doesn't fit the new block. Headings, paragraphs, list items and quotes show inline
 * marks through ReplyTextLabel, while code and table cells are plain labels inside a sideways
 * scroller.
 */
#include "Views/Assistant/MarkdownBlockViews.h"

#include "Views/Assistant/MarkdownInline.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The rounded box behind code and tables: a fill and an inner border in the primary colour.
void paintRoundedBox(QWidget &widget, qreal fillOpacity)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Palette::primary(widget.palette());
    // The half-pixel inset keeps the whole 1-pixel border inside the widget.
    const QRectF box = QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::withOpacity(primary, 0.07), 1));
    painter.setBrush(Palette::withOpacity(primary, fillOpacity));
    painter.drawRoundedRect(box, 8, 8);
}

class RoundedBox : public QWidget
{
public:
    explicit RoundedBox(qreal fillOpacity) : m_fillOpacity(fillOpacity) {}

protected:
    void paintEvent(QPaintEvent *) override { paintRoundedBox(*this, m_fillOpacity); }

private:
    qreal m_fillOpacity;
};

// A rule is 1 pixel high and takes the width it is given; a quote bar is 3 wide, painted 2.5 wide
// with round ends, and as tall as its row. Colours are read while painting, so they follow the
// palette.
class FilledStrip final : public QWidget
{
public:
    enum class Kind { rule, quoteBar };
    explicit FilledStrip(Kind kind) : m_kind(kind)
    {
        if (kind == Kind::rule)
            setFixedHeight(1);
        else
            setFixedWidth(3);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (m_kind == Kind::rule) {
            painter.fillRect(rect(), Palette::subtleFill(palette()));
        } else {
            painter.setBrush(Palette::withOpacity(Palette::accent(palette()), 0.55));
            painter.drawRoundedRect(QRectF(0, 0, 2.5, height()), 1.25, 1.25);
        }
    }

private:
    Kind m_kind;
};

// Content wider than the reply scrolls sideways instead of wrapping; the area is as tall as it.
class SidewaysScroller : public QScrollArea
{
public:
    // Both scroll bars are hidden, and the content keeps its natural width instead of being
    // squeezed to the area's. The scroller owns the content from here on, and the clear background
    // lets the box behind it show.
    SidewaysScroller(QWidget *content, const QString &name)
    {
        setAccessibleName(name);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(false);
        setWidget(content);
        setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        refit();
    }

    // After the content changed.
    void refit()
    {
        // The area doesn't resize its content by itself in this mode. The height is fixed from the
        // content's new hint, so skipping this after a change would cut off added lines.
        widget()->adjustSize();
        setFixedHeight(widget()->sizeHint().height());
    }
};

// One text of a list item, quote or paragraph.
ReplyTextLabel *textLabel(const QString &markdown, const QFont &font, const QColor &colour)
{
    return new ReplyTextLabel(inlineText(markdown), font, colour);
}

QWidget *headingView(const MarkdownBlock &block, const QColor &colour)
{
    // Indexed by level, so the block's level must be 1 to 4, the range the parser gives; level 2
    // takes 14.5.
    static constexpr qreal sizes[] = {16, 14.5, 13.5, 12.5};
    auto *label = textLabel(block.text, Typography::systemFont(sizes[block.level - 1], QFont::DemiBold), colour);
    label->setContentsMargins(0, 2, 0, 0);
    return label;
}

// One row per item, each a marker beside its text. The text labels are kept in item order, so a
// label's index is its item's index and also sets its number.
class ListView final : public QWidget
{
public:
    ListView(const MarkdownBlock &block, const QColor &colour, const QFont &font)
        : m_rows(new QVBoxLayout(this)), m_colour(colour), m_font(font), m_ordered(block.ordered), m_start(block.start)
    {
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(4);
        for (const QString &item : block.items)
            addItem(item);
    }

    // The old block must be the one now shown, since its items are compared by index with the
    // labels. "- a" growing to "- a" and "- b" leaves the first label alone and adds one row;
    // fewer items, or another start or sort of list, is refused before anything is touched.
    bool update(const MarkdownBlock &old, const MarkdownBlock &block)
    {
        if (block.ordered != m_ordered || block.start != m_start || block.items.size() < old.items.size())
            return false;
        for (qsizetype at = 0; at < block.items.size(); ++at) {
            if (at >= m_items.size())
                addItem(block.items.at(at));
            else if (block.items.at(at) != old.items.at(at))
                m_items.at(at)->setHtml(inlineText(block.items.at(at)));
        }
        return true;
    }

private:
    void addItem(const QString &item)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(7);
        QLabel *marker;
        if (m_ordered) {
            // Counted before this item joins the list: with a start of 3 and one item present, the
            // marker reads "4.".
            marker = new QLabel(QString::number(m_start + m_items.size()) + u'.');
            marker->setFont(Typography::systemFont(12, QFont::Medium));
            marker->setStyleSheet(QStringLiteral("color: %1").arg(Palette::withOpacity(m_colour, 0.65).name(QColor::HexArgb)));
            marker->setMinimumWidth(16);
        } else {
            marker = new QLabel(QStringLiteral("\u2022"));
            marker->setFont(Typography::systemFont(12, QFont::Bold));
            marker->setStyleSheet(QStringLiteral("color: %1").arg(Palette::accent(palette()).name()));
            marker->setMinimumWidth(8);
        }
        marker->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // Pinned to the top, so the marker stays beside the first line when the text wraps.
        row->addWidget(marker, 0, Qt::AlignTop);
        ReplyTextLabel *text = textLabel(item, m_font, m_colour);
        row->addWidget(text, 1);
        m_rows->addLayout(row);
        m_items.append(text);
    }

    QVBoxLayout *m_rows;
    QColor m_colour;
    QFont m_font;
    bool m_ordered;
    qint64 m_start;
    QList<ReplyTextLabel *> m_items;
};

// A quote has a single text, so any change to it can be made in place.
class QuoteView final : public QWidget
{
public:
    QuoteView(const MarkdownBlock &block, const QColor &colour, const QFont &font)
        : m_text(textLabel(block.text, font, Palette::withOpacity(colour, 0.85)))
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(9);
        row->addWidget(new FilledStrip(FilledStrip::Kind::quoteBar));
        row->addWidget(m_text, 1);
    }

    void update(const MarkdownBlock &block) { m_text->setHtml(inlineText(block.text)); }

private:
    ReplyTextLabel *m_text;
};

// Shows the text exactly as written, in a fixed-width font inside the rounded box; the block's
// language isn't shown. The box stays put while the code scrolls within it.
class CodeView final : public RoundedBox
{
public:
    CodeView(const MarkdownBlock &block, const QColor &colour) : RoundedBox(0.05), m_code(new QLabel(block.text))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_code->setTextFormat(Qt::PlainText);
        m_code->setFont(Typography::monoFont(11.5));
        m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_code->setStyleSheet(
            QStringLiteral("color: %1; padding: 9px; background: transparent").arg(colour.name(QColor::HexArgb)));
        m_scroller = new SidewaysScroller(m_code, QObject::tr("Code"));
        layout->addWidget(m_scroller);
    }

    void update(const MarkdownBlock &block)
    {
        m_code->setText(block.text);
        // The label may now be wider or taller, and the scroller's size still fits the old text.
        m_scroller->refit();
    }

private:
    QLabel *m_code;
    SidewaysScroller *m_scroller = nullptr;
};

Qt::Alignment cellAlignment(MarkdownBlock::Alignment alignment)
{
    switch (alignment) {
    case MarkdownBlock::Alignment::center:
        return Qt::AlignHCenter | Qt::AlignTop;
    case MarkdownBlock::Alignment::trailing:
        return Qt::AlignRight | Qt::AlignTop;
    // Leaves the switch for the shared return below, which also covers any value outside the enum.
    case MarkdownBlock::Alignment::leading:
        break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

// Rows may hold more cells than the header, so the widest line decides: two headers and a row of
// three give 3.
qsizetype columnCount(const MarkdownBlock &block)
{
    qsizetype columns = block.headers.size();
    for (const QStringList &row : block.rows)
        columns = std::max(columns, row.size());
    return columns;
}

// The cells of a table on one grid, so a column lines up down the rows and its alignment marker
// shows; 1 pt between rows holds the dividers, and every second body row is striped.
class TableContent final : public QWidget
{
public:
    // The column count and alignments must be set before the body runs, as addRow() reads both.
    TableContent(const MarkdownBlock &block, const QColor &colour)
        : m_grid(new QGridLayout(this)), m_colour(colour), m_columns(columnCount(block)), m_alignments(block.alignments)
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(0);
        m_grid->setVerticalSpacing(1);
        addRow(block.headers, true);
        for (const QStringList &row : block.rows)
            addRow(row, false);
        // This is the empty column after the last real one; it takes the spare width, so the cells
        // stay together on the left.
        m_grid->setColumnStretch(int(m_columns), 1);
    }

    // The column count, headers and alignments are built into the grid, so a change in any of them
    // is refused, as is a loss of rows. A new row with a third cell in a two-column table
    // therefore needs a new view, while a row that fits is added below.
    bool update(const MarkdownBlock &old, const MarkdownBlock &block)
    {
        if (columnCount(block) != m_columns || block.headers != old.headers || block.alignments != m_alignments
            || block.rows.size() < old.rows.size())
            return false;
        for (qsizetype r = 0; r < block.rows.size(); ++r) {
            if (r >= old.rows.size()) {
                addRow(block.rows.at(r), false);
                continue;
            }
            if (block.rows.at(r) == old.rows.at(r))
                continue;
            // The header is row 0 of the labels, so body row r sits at r + 1. A missing cell reads
            // as empty text, which clears what a longer row showed there before.
            for (qsizetype c = 0; c < m_columns; ++c)
                m_cells.at(r + 1).at(c)->setText(markdownTableCellText(block.rows.at(r).value(c)));
        }
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        paintRoundedBox(*this, 0.03);
        QPainter painter(this);
        const QColor stripe = Palette::withOpacity(Palette::primary(palette()), 0.02);
        const QColor divider = Palette::subtleFill(palette());
        // Starts at 1 because the header has no divider above it. Row 1 is the first body row, so
        // even numbers stripe the second, fourth and so on. The grid gives only top and height;
        // the width is the widget's own, less a pixel at each side for the border.
        for (int row = 1; row < m_cells.size(); ++row) {
            const QRect cells = m_grid->cellRect(row, 0);
            painter.fillRect(QRect(1, cells.top() - 1, width() - 2, 1), divider);
            if (row % 2 == 0)
                painter.fillRect(QRect(1, cells.top(), width() - 2, cells.height()), stripe);
        }
    }

private:
    // Fills every column, with empty labels where the row is short, so that update() can reach any
    // cell by index. The next grid row is the number of rows so far, which is why the labels are
    // stored only at the end.
    void addRow(const QStringList &cells, bool header)
    {
        const int row = int(m_cells.size());
        QList<QLabel *> labels;
        for (qsizetype c = 0; c < m_columns; ++c) {
            auto *cell = new QLabel(markdownTableCellText(cells.value(c)));
            cell->setTextFormat(Qt::PlainText);
            cell->setWordWrap(false);
            cell->setFont(Typography::systemFont(11.5, header ? QFont::DemiBold : QFont::Normal));
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            // The 18 is the two side margins of 9, which leaves at least 62 for the text.
            cell->setMinimumWidth(62 + 18);
            cell->setContentsMargins(9, header ? 7 : 6, 9, header ? 7 : 6);
            cell->setAlignment(cellAlignment(m_alignments.value(c, MarkdownBlock::Alignment::leading)));
            cell->setStyleSheet(QStringLiteral("color: %1; background: transparent")
                                    .arg(Palette::withOpacity(m_colour, header ? 0.7 : 1).name(QColor::HexArgb)));
            m_grid->addWidget(cell, row, int(c));
            labels.append(cell);
        }
        m_cells.append(labels);
    }

    QGridLayout *m_grid;
    QColor m_colour;
    qsizetype m_columns;
    QList<MarkdownBlock::Alignment> m_alignments;
    QList<QList<QLabel *>> m_cells; // the header row first
};

// Scrolls the whole table, box and dividers included, since the content paints them itself.
class TableView final : public SidewaysScroller
{
public:
    TableView(const MarkdownBlock &block, const QColor &colour) : SidewaysScroller(new TableContent(block, colour), QObject::tr("Table")) {}

    bool update(const MarkdownBlock &old, const MarkdownBlock &block)
    {
        // The cast holds because the constructor puts a TableContent there and nothing here
        // replaces it. Only a successful update needs the new fit.
        if (!static_cast<TableContent *>(widget())->update(old, block))
            return false;
        refit();
        return true;
    }
};

} // namespace

ReplyTextLabel::ReplyTextLabel(const QString &html, const QFont &font, const QColor &colour, QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::RichText);
    setFont(font);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label doesn't open links itself; they reach the handler below, which asks isOpenableLink
    // first.
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse);
    QPalette textPalette = palette();
    // Colours the plain text only; setHtml gives links their own colour.
    textPalette.setColor(QPalette::WindowText, colour);
    setPalette(textPalette);
    setHtml(html);
    // The label is exactly as tall as its text wrapped to the width it is given: a word-wrapped
    // label without height-for-width would be laid out at its narrow default width, taller than
    // its lines, and leave gaps below them.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setWordWrap(true);
    connect(this, &QLabel::linkActivated, this, [](const QString &link) {
        // Strict parsing doesn't repair a malformed address, so the check sees the link as it was
        // written.
        const QUrl url(link, QUrl::StrictMode);
        if (isOpenableLink(url))
            QDesktopServices::openUrl(url);
    });
}

// Wrapping rich text is slow to measure, and layouts ask for the same widths repeatedly, so a few
// results are kept. A new width overwrites the oldest entry in turn. Entries hold only for the
// present text and font, so whatever changes either must clear them.
int ReplyTextLabel::heightForWidth(int width) const
{
    for (const auto &[known, height] : m_heights)
        if (known == width)
            return height;
    const int height = QLabel::heightForWidth(width);
    m_heights[m_nextHeight] = {width, height};
    m_nextHeight = (m_nextHeight + 1) % int(m_heights.size());
    return height;
}

void ReplyTextLabel::changeEvent(QEvent *event)
{
    // Cleared before the base class reacts, so a height asked for during its handling is measured
    // anew. A width of -1 marks an empty entry.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_heights.fill({-1, 0});
    QLabel::changeEvent(event);
}

void ReplyTextLabel::setHtml(const QString &html)
{
    // Heights of the old text would give the new one too much or too little room.
    m_heights.fill({-1, 0});
    // Every "<a " in rendered inline text is a link it made itself: the reply's own text is escaped.
    QString coloured = html;
    // The accent is written into the link itself, so a later change of palette shows only after
    // the next call.
    coloured.replace(QStringLiteral("<a href="),
                     QStringLiteral("<a style=\"color: %1\" href=").arg(Palette::accent(palette()).name()));
    setText(coloured);
}

// Table cells are plain labels, so bold and code marks are removed rather than rendered:
// "**Total** `x`" becomes "Total x". Other marks stay as written.
QString markdownTableCellText(const QString &cell)
{
    QString text = cell;
    text.remove(QStringLiteral("**"));
    text.remove(u'`');
    return text;
}

// The returned view has no parent; the caller has to place it in a layout or delete it.
QWidget *makeMarkdownBlockView(const MarkdownBlock &block, const QColor &textColour, const QFont &font)
{
    switch (block.kind) {
    case MarkdownBlock::Kind::heading:
        return headingView(block, textColour);
    case MarkdownBlock::Kind::paragraph:
        return textLabel(block.text, font, textColour);
    case MarkdownBlock::Kind::list:
        return new ListView(block, textColour, font);
    case MarkdownBlock::Kind::quote:
        return new QuoteView(block, textColour, font);
    case MarkdownBlock::Kind::code:
        return new CodeView(block, textColour);
    case MarkdownBlock::Kind::table:
        return new TableView(block, textColour);
    // The strip has a fixed height of 1, so a holder around it supplies the 2 pixels of space
    // above and below.
    case MarkdownBlock::Kind::rule: {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->addWidget(new FilledStrip(FilledStrip::Kind::rule));
        return holder;
    }
    }
    return new QWidget;
}

// The view must come from makeMarkdownBlockView and now show the old block: the casts are
// unchecked, and lists and tables compare against it to find what changed.
bool updateMarkdownBlockView(QWidget *view, const MarkdownBlock &old, const MarkdownBlock &block)
{
    if (old.kind != block.kind)
        return false;
    switch (block.kind) {
    case MarkdownBlock::Kind::heading:
        // The level sets the font size when the label is built, and setHtml changes only the text,
        // so another level needs a new view.
        if (old.level != block.level)
            return false;
        // Headings and paragraphs are both a bare ReplyTextLabel, so the same cast serves them.
        [[fallthrough]];
    case MarkdownBlock::Kind::paragraph:
        static_cast<ReplyTextLabel *>(view)->setHtml(inlineText(block.text));
        return true;
    case MarkdownBlock::Kind::list:
        return static_cast<ListView *>(view)->update(old, block);
    case MarkdownBlock::Kind::quote:
        static_cast<QuoteView *>(view)->update(block);
        return true;
    case MarkdownBlock::Kind::code:
        static_cast<CodeView *>(view)->update(block);
        return true;
    case MarkdownBlock::Kind::table:
        return static_cast<TableView *>(view)->update(old, block);
    case MarkdownBlock::Kind::rule:
        // A rule has no content that could differ.
        return true;
    }
    return false;
}

} // namespace Velmora::Views
