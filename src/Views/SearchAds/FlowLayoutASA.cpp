/*
 * Wraps items by one greedy line walk written twice: measure() runs it over sizes alone to find
 * the height, and place() runs it inside a rectangle to find positions. The Qt overrides feed both
 * from itemSizes(), so for the same width the height promised by heightForWidth() fits what
 * setGeometry() lays out. A change to the wrap rule or the spacing in one walk must be made in the
 * other too.
 */
#include "Views/SearchAds/FlowLayoutASA.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

FlowLayoutASA::FlowLayoutASA(qreal spacing, QWidget *parent) : QLayout(parent), m_spacing(spacing)
{
    // Neither walk takes margins into account, so they have to be zero.
    setContentsMargins(0, 0, 0, 0);
}

FlowLayoutASA::~FlowLayoutASA()
{
    // The layout owns its items but not the widgets in them, so only the items are deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

QSizeF FlowLayoutASA::measure(const QList<QSizeF> &sizes, std::optional<qreal> width, qreal spacing)
{
    const qreal lineWidth = width.value_or(400);
    qreal x = 0;
    qreal y = 0;
    qreal h = 0;
    for (const QSizeF &size : sizes) {
        // x already holds the gap after the previous item. With width 100 and spacing 6, two items
        // of 47 share a line (53 + 47 = 100), while a second one of 48 wraps. The test x > 0 keeps
        // an item that is too wide from leaving an empty line above itself.
        if (x > 0 && x + size.width() > lineWidth) {
            y += h + spacing;
            x = 0;
            h = 0;
        }
        x += size.width() + spacing;
        h = std::max(h, size.height());
    }
    // The last line adds its height without spacing: two lines of 20 with spacing 6 give 26 + 20 =
    // 46. No items give height 0.
    return QSizeF(lineWidth, y + h);
}

QList<QRectF> FlowLayoutASA::place(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing)
{
    QList<QRectF> rects;
    qreal x = bounds.left();
    qreal y = bounds.top();
    qreal h = 0;
    for (const QSizeF &size : sizes) {
        if (x + size.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += h + spacing;
            h = 0;
        }
        rects.append(QRectF(QPointF(x, y), size));
        x += size.width() + spacing;
        h = std::max(h, size.height());
    }
    return rects;
}

void FlowLayoutASA::addItem(QLayoutItem *item)
{
    m_items.append(item);
    // A widget's own geometry may not change with its items, so nothing else lays them out again.
    invalidate();
}

int FlowLayoutASA::count() const
{
    return int(m_items.size());
}

QLayoutItem *FlowLayoutASA::itemAt(int index) const
{
    // Null past the end is how Qt, walking a layout, knows to stop.
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *FlowLayoutASA::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    invalidate();
    return m_items.takeAt(index);
}

QList<QSizeF> FlowLayoutASA::itemSizes() const
{
    QList<QSizeF> sizes;
    for (const QLayoutItem *item : m_items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

QSize FlowLayoutASA::sizeHint() const
{
    const QSizeF size = measure(itemSizes(), std::nullopt, m_spacing);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QSize FlowLayoutASA::minimumSize() const
{
    // Width and height grow separately: minimums of 80×10 and 30×20 give 80×20, room for either
    // item alone.
    QSize widest;
    for (const QLayoutItem *item : m_items)
        widest = widest.expandedTo(item->minimumSize());
    return widest;
}

int FlowLayoutASA::heightForWidth(int width) const
{
    // Rounded up, so a fractional height never cuts the last line.
    return int(std::ceil(measure(itemSizes(), qreal(width), m_spacing).height()));
}

void FlowLayoutASA::setGeometry(const QRect &rect)
{
    // The base class stores the rectangle that geometry() returns.
    QLayout::setGeometry(rect);
    const QList<QRectF> rects = place(itemSizes(), QRectF(rect), m_spacing);
    for (int i = 0; i < m_items.size(); ++i)
        m_items.at(i)->setGeometry(rects.at(i).toRect());
}

} // namespace Velmora::Views
