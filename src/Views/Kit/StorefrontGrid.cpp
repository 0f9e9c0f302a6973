/*
 * Filters a fixed set of storefront cards by a search text and keeps one of them marked. The cards
 * are built once; each text change, typed or set by code, runs refresh(), which hides the cards
 * that do not match, lays out the rest and swaps in a message page when none is left. The query
 * lives in the search field alone, and the choice lives in m_selection, mirrored onto the cards by
 * setSelection. A click updates that choice first and then emits selectionChanged.
 */
#include "Views/Kit/StorefrontGrid.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/StorefrontCell.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

constexpr int minCellWidth = 168;
constexpr int gap = 10;
// Margin between the cards and the container's edges, counted on both sides in the width and
// height sums below.
constexpr int gridPadding = 2;


// The rounded field behind the search text; its border shows the focus.
class SearchRow final : public QWidget
{
public:
    explicit SearchRow(QWidget *parent) : QWidget(parent) { setFixedHeight(32); }
    void setFocused(bool focused)
    {
        m_focused = focused;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QRectF r(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(Palette::primary(pal), 0.05));
        p.drawRoundedRect(r, 8, 8);
        const qreal w = m_focused ? 1.5 : 1.0;
        p.setPen(QPen(m_focused ? Palette::withOpacity(Palette::accent(pal), 0.8)
                                : Palette::withOpacity(Palette::primary(pal), 0.1),
                      w));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(w / 2, w / 2, -w / 2, -w / 2), 8 - w / 2, 8 - w / 2);
        // The magnifier is painted, not laid out: it covers x from 11 to 23, and the grid's row
        // layout must leave that space free.
        Symbols::draw(p, QRectF(11, 0, 12, height()), QStringLiteral("magnifyingglass"), 12, Palette::secondary(pal));
    }

private:
    bool m_focused = false;
};

// A small cross that runs the given action when the left button is released over it. The action
// may hide the button, but must not delete it while its handler is running.
class ClearButton final : public QWidget
{
public:
    ClearButton(QWidget *parent, std::function<void()> action) : QWidget(parent), m_action(std::move(action))
    {
        setFixedSize(14, 14);
        setToolTip(tr("Clear search"));
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(p, QRectF(rect()), QStringLiteral("xmark.circle.fill"), 12, Palette::tertiary(palette()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

// Adaptive columns: as many cards of at least 168 as fit, sharing the width.
class CellsContainer final : public QWidget
{
public:
    explicit CellsContainer(QWidget *parent) : QWidget(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // The list holds plain pointers; the cards belong to their Qt parent. Order in the list is
    // order in the grid.
    void setCells(QList<StorefrontCell *> cells)
    {
        m_cells = std::move(cells);
        relayout();
    }
    bool hasHeightForWidth() const override { return true; }
    // Counts just the cards left by the search. Seven cards in three columns need (7 + 2) / 3 = 3
    // rows, so 3 * 46 + 2 * 10 + 4 = 162; with no cards the padding alone remains.
    int heightForWidth(int width) const override
    {
        const int shown = int(visible().size());
        const int columns = columnsFor(width);
        const int rows = (shown + columns - 1) / columns;
        return rows == 0 ? 2 * gridPadding
                         : rows * StorefrontCell::cellHeight + (rows - 1) * gap + 2 * gridPadding;
    }
    QSize sizeHint() const override { return QSize(minCellWidth * 3 + 2 * gap, heightForWidth(minCellWidth * 3 + 2 * gap)); }
    // Places the shown cards row by row, closing the holes left by hidden ones. It must run again
    // whenever the width or a card's visibility changes; the resize event covers the first case
    // and refresh() the second.
    void relayout()
    {
        const int columns = columnsFor(width());
        const qreal cellWidth = (width() - 2 * gridPadding - (columns - 1) * gap) / qreal(columns);
        int index = 0;
        for (StorefrontCell *cell : visible()) {
            const int row = index / columns, column = index % columns;
            const int x = gridPadding + qRound(column * (cellWidth + gap));
            // The right edge comes from the next column's rounded start, so gaps stay exactly 10
            // and rounding errors do not add up. At width 560 three columns of 178.67 become 179,
            // 178 and 179 pixels wide, ending at 558.
            const int nextX = gridPadding + qRound((column + 1) * (cellWidth + gap)) - gap;
            cell->setGeometry(x, gridPadding + row * (StorefrontCell::cellHeight + gap), nextX - x,
                              StorefrontCell::cellHeight);
            ++index;
        }
        // Keeps the container as tall as its rows when the viewport is shorter, so that the cards
        // scroll. The height depends on the width alone, so a resize caused by this call settles.
        setMinimumHeight(heightForWidth(width()));
        updateGeometry();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        relayout();
    }

private:
    static int columnsFor(int width)
    {
        // n columns need n * 168 + (n - 1) * 10 + 4 pixels, which solves to this division: 528
        // gives 3 and 527 gives 2. The minimum of 1 also protects the divisions by the column
        // count before the widget has a width.
        return std::max(1, (width - 2 * gridPadding + gap) / (minCellWidth + gap));
    }
    QList<StorefrontCell *> visible() const
    {
        QList<StorefrontCell *> out;
        // isHidden() tells whether the card itself was hidden. isVisible() would be false for each
        // card until the window is shown, and the first layout would find none.
        for (StorefrontCell *cell : m_cells)
            if (!cell->isHidden())
                out << cell;
        return out;
    }

    QList<StorefrontCell *> m_cells;
};

// Centres a globe with a line of text below it as one block: 22 for the symbol, 6 for the gap and
// then the text height.
class EmptyResult final : public QWidget
{
public:
    explicit EmptyResult(QWidget *parent) : QWidget(parent) {}
    void setText(const QString &text)
    {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QFont font = Typography::systemFont(12);
        const qreal textHeight = QFontMetricsF(font).height();
        const qreal top = (height() - 22 - 6 - textHeight) / 2;
        Symbols::draw(p, QRectF(0, top, width(), 22), QStringLiteral("globe"), 22, Palette::tertiary(pal));
        p.setFont(font);
        p.setPen(Palette::secondary(pal));
        p.drawText(QRectF(0, top + 22 + 6, width(), textHeight), Qt::AlignHCenter | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

StorefrontGrid::StorefrontGrid(Model::Country selection, qreal visibleHeight, QWidget *parent)
    : QWidget(parent), m_selection(std::move(selection)), m_visibleHeight(visibleHeight)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto *searchRow = new SearchRow(this);
    m_searchRow = searchRow;
    auto *rowLayout = new QHBoxLayout(searchRow);
    // The left margin is the painted magnifier's offset and width plus a gap of 7, so the text
    // starts at 30.
    rowLayout->setContentsMargins(11 + 12 + 7, 0, 11, 0);
    rowLayout->setSpacing(7);
    m_field = new QLineEdit(searchRow);
    m_field->setFrame(false);
    m_field->setPlaceholderText(tr("Search storefronts"));
    m_field->setFont(Typography::systemFont(13));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    rowLayout->addWidget(m_field, 1);
    m_clearButton = new ClearButton(searchRow, [this] { clearSearch(); });
    rowLayout->addWidget(m_clearButton);
    layout->addWidget(searchRow);
    // textChanged also fires for setText and clear, so setQuery and clearSearch need no refresh of
    // their own.
    connect(m_field, &QLineEdit::textChanged, this, [this] { refresh(); });
    // The field's focus look follows the field's own focus.
    struct FocusWatcher final : QObject {
        SearchRow *row;
        FocusWatcher(QObject *parent, SearchRow *r) : QObject(parent), row(r) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::FocusIn)
                row->setFocused(true);
            else if (event->type() == QEvent::FocusOut)
                row->setFocused(false);
            // The watcher just observes: returning false lets the field handle its focus event as
            // usual.
            return false;
        }
    };
    m_field->installEventFilter(new FocusWatcher(this, searchRow));

    m_results = new QStackedWidget(this);
    // A fixed height keeps the widget from changing size as the number of matches changes or the
    // message page appears.
    m_results->setFixedHeight(qRound(visibleHeight));
    m_scroll = new QScrollArea(m_results);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *container = new CellsContainer(m_scroll);
    container->setAutoFillBackground(false);
    for (const Model::Country &country : Model::Country::all()) {
        auto *cell = new StorefrontCell(country, country == m_selection, container);
        // The cards are marked before the signal goes out, so a receiver that asks for selection()
        // already gets the new storefront.
        connect(cell, &StorefrontCell::clicked, this, [this](const Model::Country &picked) {
            setSelection(picked);
            emit selectionChanged(picked);
        });
        m_cells << cell;
    }
    container->setCells(m_cells);
    m_grid = container;
    m_scroll->setWidget(container);
    m_results->addWidget(m_scroll);
    m_empty = new EmptyResult(m_results);
    m_results->addWidget(m_empty);
    layout->addWidget(m_results);
    styleScrollBar();
    // Comes last because it uses the field, button, cards and both pages. With the empty query it
    // shows each card and hides the clear button.
    refresh();
}

// The scroll bar's colour is written into its style sheet as numbers, so it does not follow the
// palette by itself.
void StorefrontGrid::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        styleScrollBar();
}

// A slim scroll indicator in the text colour rather than the style's boxed bar.
void StorefrontGrid::styleScrollBar()
{
    const QColor handle = Palette::withOpacity(Palette::primary(palette()), 0.25);
    m_scroll->verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 24px;"
                       " margin: 0 1px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(QStringLiteral("rgba(%1, %2, %3, %4)").arg(handle.red()).arg(handle.green()).arg(handle.blue()).arg(handle.alpha())));
}

QList<Model::Country> StorefrontGrid::filteredStorefronts(const QString &query)
{
    // A blank query returns the whole table. Otherwise "de" finds codes starting with de as well
    // as a name such as Sweden; a storefront that matches both ways is listed once.
    const QString q = query.trimmed().toLower();
    const QList<Model::Country> &all = Model::Country::all();
    if (q.isEmpty())
        return all;
    QList<Model::Country> out;
    for (const Model::Country &country : all)
        if (country.name.toLower().contains(q) || country.code.toLower().startsWith(q))
            out << country;
    return out;
}

QList<Model::Country> StorefrontGrid::filteredStorefronts() const
{
    return filteredStorefronts(query());
}

QString StorefrontGrid::query() const
{
    return m_field->text();
}

void StorefrontGrid::setQuery(const QString &query)
{
    m_field->setText(query);
}

// Compares each card, so the former choice loses its mark in the same pass. A country without a
// card leaves none marked.
void StorefrontGrid::setSelection(const Model::Country &country)
{
    m_selection = country;
    for (StorefrontCell *cell : m_cells)
        cell->setSelected(cell->country() == country);
}

bool StorefrontGrid::isShowingEmptyResult() const
{
    return m_results->currentWidget() == m_empty;
}

bool StorefrontGrid::isClearButtonShown() const
{
    // Asks for the button's own hidden flag, so the answer also holds before the window is shown.
    return !m_clearButton->isHidden();
}

QString StorefrontGrid::emptyResultText() const
{
    // The cast relies on the constructor, which stores an EmptyResult in m_empty.
    return static_cast<EmptyResult *>(m_empty)->text();
}

void StorefrontGrid::clearSearch()
{
    // Clearing a non-empty field runs refresh(), which also hides the clear button.
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
}

void StorefrontGrid::refresh()
{
    const QString typed = query();
    // Uses the text as typed: a single space shows the button although the trimmed query still
    // matches each storefront.
    m_clearButton->setVisible(!typed.isEmpty());
    const QList<Model::Country> matching = filteredStorefronts(typed);
    for (StorefrontCell *cell : m_cells)
        cell->setVisible(matching.contains(cell->country()));
    // Must follow the visibility changes above, since the layout skips hidden cards.
    static_cast<CellsContainer *>(m_grid)->relayout();
    static_cast<EmptyResult *>(m_empty)->setText(tr("No storefront matches “") + typed + QStringLiteral("”"));
    m_results->setCurrentWidget(matching.isEmpty() ? m_empty : static_cast<QWidget *>(m_scroll));
}

} // namespace Velmora::Views
