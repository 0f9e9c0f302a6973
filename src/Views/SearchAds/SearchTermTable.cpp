/*
 * Shows the search terms as a painted title row above a list of painted rows. Both take their cell
 * positions from cellRects and have the same width, which keeps titles and figures aligned.
 * setTerms fills the model, then the count, then fixes the list's height to all its rows, so the
 * list itself never scrolls. Hovering goes through the view: viewportEvent stores the row and
 * repaints, and the delegate reads it back while painting.
 */
#include "Views/SearchAds/SearchTermTable.h"

#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/SearchTermTableModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

using namespace SearchTermColumns;

// The column titles, laid out as the rows are.
class ColumnTitles final : public QWidget
{
public:
    explicit ColumnTitles(QWidget *parent) : QWidget(parent) { setFixedHeight(int(headerHeight)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(Typography::systemFont(10, QFont::DemiBold));
        painter.setPen(Palette::secondary(palette()));
        const QList<QRectF> rects = cellRects(width(), 0, height());
        const QStringList names = titles();
        // titles() must give at least count entries, in the column order the rows use.
        for (int column = 0; column < count; ++column)
            painter.drawText(rects.at(column), int(alignment(column)), names.at(column));
    }
};

// Paints a whole row from the model's row struct instead of going through data(). It is a child of
// the view it points to, so the pointer lasts as long as the delegate is in use.
class TermRowDelegate final : public QStyledItemDelegate
{
public:
    explicit TermRowDelegate(SearchTermRowsView *view) : QStyledItemDelegate(view), m_view(view)
    {
        // The badge is never placed in the view; it is only rendered into rows as a stamp, and
        // this keeps it from opening as a window.
        m_badge.setAttribute(Qt::WA_DontShowOnScreen);
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The height matters: fitHeight multiplies the same constant, so the two must stay equal.
        // The width is nominal, as list rows stretch to the viewport.
        return QSize(100, int(rowHeight));
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Holds only while the view is set directly on a SearchTermTableModel; with a proxy model
        // in between this cast would be invalid.
        const auto *model = static_cast<const SearchTermTableModel *>(index.model());
        const SearchAdTermRow &row = model->row(index.row());
        const QPalette &pal = option.palette;
        const QRectF rect = option.rect;
        painter->save();
        if (m_view->hoveredRow() == index.row())
            painter->fillRect(rect, Palette::withOpacity(Palette::primary(pal), 0.035));
        painter->fillRect(QRectF(rect.left(), rect.bottom() + 1 - 0.5, rect.width(), 0.5), Palette::subtleFill(pal));
        const QStringList texts = row.cellTexts();
        const QList<QRectF> rects = cellRects(rect.width(), rect.top(), rect.height());
        for (int column = 0; column < count; ++column) {
            // cellRects counts x from the row's own left edge, so each cell is moved to where the
            // row starts.
            QRectF cell = rects.at(column).translated(rect.left(), 0);
            QFont font = Typography::systemFont(12);
            QColor colour = Palette::secondary(pal);
            // Numbers follow titles(): 0 term, 1 rank, 4 TTR, 5 installs, 6 spend. Impressions,
            // taps and CPI keep the defaults above.
            switch (column) {
            case 0:
                font = Typography::systemFont(12.5, QFont::Medium);
                colour = Palette::primary(pal);
                break;
            case 1:
                colour = Palette::tertiary(pal);
                break;
            case 4:
                font = Typography::systemFont(11);
                break;
            case 5:
                // The green darkened on a light page until it reads on it.
                colour = row.installsInGood() ? Palette::readableOn(Palette::good(), pal.color(QPalette::Window))
                                              : Palette::secondary(pal);
                break;
            case 6:
                font = Typography::systemFont(12, QFont::Medium);
                colour = Palette::primary(pal);
                break;
            default:
                break;
            }
            // A term without a rank falls through and gets the dash from cellTexts, which leaves
            // the text empty when there is a badge to draw.
            if (column == 1 && row.organicRank >= 1) {
                m_badge.setPosition(row.organicRank, 3);
                // The badge has no parent to inherit colours from, so it is given the row's
                // palette before each drawing.
                m_badge.setPalette(pal);
                const QSize size = m_badge.size();
                // Centres the badge on whole pixels: one 30 wide in the 46 wide rank column starts
                // 8 from the cell's left edge.
                const QPoint at(int(cell.center().x() - size.width() / 2.0), int(cell.center().y() - size.height() / 2.0));
                painter->save();
                painter->translate(at);
                // DrawChildren without the window background flag leaves the hover tint visible
                // around the badge. The inner save and restore undo the move before the next cell.
                m_badge.render(painter, QPoint(), QRegion(), QWidget::DrawChildren);
                painter->restore();
                continue;
            }
            painter->setFont(font);
            painter->setPen(colour);
            // Only the term can be of any length in a column that shrinks with the page, so it
            // alone is elided.
            const QString text = column == 0 ? Typography::elided(font, texts.at(column), cell.width()) : texts.at(column);
            Typography::drawText(*painter, cell, int(alignment(column)), text, column >= 2);
        }
        painter->restore();
    }

private:
    SearchTermRowsView *m_view;
    // One badge serves all rows. It is mutable because paint is const, and its position must be
    // set before each rendering.
    mutable PositionBadge m_badge{0, 3};
};

} // namespace

SearchTermRowsView::SearchTermRowsView(QWidget *parent) : QListView(parent)
{
    // True because sizeHint gives the same size for every row; the list can then measure one
    // instead of all.
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    // The list is as tall as its rows, and a bar would narrow them against the column titles.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held, and hovering would not
    // work.
    setMouseTracking(true);
    setItemDelegate(new TermRowDelegate(this));
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

SearchTermRowsView::~SearchTermRowsView() = default;

// Nothing calls this when the model changes, so it must follow each refill. No model or no rows
// gives height 0.
void SearchTermRowsView::fitHeight()
{
    const int rows = model() ? model()->rowCount() : 0;
    setFixedHeight(int(rows * rowHeight));
}

void SearchTermRowsView::paintEvent(QPaintEvent *event)
{
    // The rows go first so that the border lies on top of them and of the hover tint.
    QListView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Palette::subtleFill(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    // A pen 1 wide is centred on its path, so the inset of 0.5 makes the line cover 0 to 1 and
    // stay inside the viewport.
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

bool SearchTermRowsView::viewportEvent(QEvent *event)
{
    // Repaints only when the row changes, not on each mouse move. The whole viewport is updated
    // because both the row left and the row entered change.
    const auto setHovered = [this](int row) {
        if (row == m_hoveredRow)
            return;
        m_hoveredRow = row;
        viewport()->update();
    };
    if (event->type() == QEvent::MouseMove)
        setHovered(indexAt(static_cast<QMouseEvent *>(event)->position().toPoint()).row());
    else if (event->type() == QEvent::Leave)
        setHovered(-1);
    return QListView::viewportEvent(event);
}

SearchTermTable::SearchTermTable(QWidget *parent)
    : QWidget(parent), m_model(new SearchTermTableModel(this)), m_rows(new SearchTermRowsView(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleLine = new QWidget(this);
    auto *titleRow = new QHBoxLayout(titleLine);
    titleRow->setContentsMargins(0, 0, 0, 8);
    titleRow->addWidget(adsLabel(tr("Search terms"), Typography::systemFont(13, QFont::DemiBold),
                                 Palette::primary(palette()), titleLine));
    m_count = adsLabel(QString(), Typography::systemFont(11), Palette::tertiary(palette()), titleLine);
    titleRow->addWidget(m_count);
    titleRow->addStretch(1);
    column->addWidget(titleLine);
    column->addWidget(new ColumnTitles(this));
    m_rows->setModel(m_model);
    column->addWidget(m_rows);
}

SearchTermTable::~SearchTermTable() = default;

void SearchTermTable::setTerms(const QList<SearchAds::SearchAdsTermPerf> &terms, const QString &currency,
                               const SearchAdsReport::TrackedByTerm &tracked, SearchAdsReport::Sort sort)
{
    m_model->setTerms(terms, currency, tracked, sort);
    m_count->setText(formatGroupedCount(terms.size()));
    // Comes after the model is filled, because it reads the new row count.
    m_rows->fitHeight();
}

QString SearchTermTable::countText() const
{
    return m_count->text();
}

} // namespace Velmora::Views
