#include "Views/Kit/LazyRowList.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <algorithm>

namespace Velmora::Views {

LazyRowList::LazyRowList(int rowHeight, QWidget *parent)
    : QAbstractScrollArea(parent), m_rowHeight(std::max(1, rowHeight))
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(std::max(1, m_rowHeight / 2));
}

LazyRowList::~LazyRowList() = default;

void LazyRowList::setOverscan(int rows)
{
    m_overscan = std::max(0, rows);
    layoutRows();
}

void LazyRowList::setRowIds(const QList<RowId> &ids)
{
    m_ids.clear();
    m_ids.reserve(ids.size());
    m_indexById.clear();
    m_indexById.reserve(ids.size());
    for (RowId id : ids) {
        if (m_indexById.contains(id))
            continue;
        m_indexById.insert(id, int(m_ids.size()));
        m_ids.append(id);
    }
    updateScrollRange();
    layoutRows();
}

int LazyRowList::scrollOffset() const
{
    return verticalScrollBar()->value();
}

void LazyRowList::setScrollOffset(int offset)
{
    verticalScrollBar()->setValue(offset);
    layoutRows();
}

void LazyRowList::scrollToRow(int index)
{
    if (index < 0 || index >= rowCount())
        return;
    const int top = index * m_rowHeight;
    const int bottom = top + m_rowHeight;
    const int height = viewport()->height();
    int offset = scrollOffset();
    if (top < offset)
        offset = top;
    else if (bottom > offset + height)
        offset = bottom - height;
    setScrollOffset(offset);
}

int LazyRowList::rowAt(int viewportY) const
{
    const int index = (viewportY + scrollOffset()) / m_rowHeight;
    return viewportY < 0 || index >= rowCount() ? -1 : index;
}

void LazyRowList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    layoutRows();
}

void LazyRowList::scrollContentsBy(int, int)
{
    // Rows are placed from the offset, never scrolled as pixels.
    layoutRows();
}

bool LazyRowList::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Resize)
        layoutRows();
    return QAbstractScrollArea::viewportEvent(event);
}

void LazyRowList::updateScrollRange()
{
    const int content = rowCount() * m_rowHeight;
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(1, height));
    bar->setRange(0, std::max(0, content - height));
}

void LazyRowList::release(RowId id, QWidget *widget)
{
    if (m_unbinder)
        m_unbinder(widget, id);
    widget->hide();
    m_spare.append(widget);
    emit rowHidden(id);
}

void LazyRowList::layoutRows()
{
    if (m_layingOut)
        return;
    m_layingOut = true;

    const int offset = scrollOffset();
    const int height = viewport()->height();
    const int width = viewport()->width();
    int first = 0;
    int last = 0;
    if (rowCount() > 0 && height > 0) {
        first = std::clamp(offset / m_rowHeight, 0, rowCount());
        last = std::clamp((offset + height + m_rowHeight - 1) / m_rowHeight, first, rowCount());
    }
    const int builtFirst = std::max(0, first - m_overscan);
    const int builtLast = std::min(rowCount(), last + m_overscan);

    // Hand back the widgets of rows that left the built range (or the list).
    QSet<RowId> wanted;
    for (int i = builtFirst; i < builtLast; ++i)
        wanted.insert(m_ids[i]);
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (!wanted.contains(it.key())) {
            QWidget *widget = it.value();
            const RowId id = it.key();
            it = m_live.erase(it);
            release(id, widget);
        } else {
            ++it;
        }
    }

    for (int i = builtFirst; i < builtLast; ++i) {
        const RowId id = m_ids[i];
        QWidget *widget = m_live.value(id);
        const bool isNew = widget == nullptr;
        if (isNew) {
            if (!m_spare.isEmpty())
                widget = m_spare.takeLast();
            else if (m_factory)
                widget = m_factory(viewport());
            if (!widget)
                continue;
            if (widget->parentWidget() != viewport())
                widget->setParent(viewport());
            m_live.insert(id, widget);
        }
        widget->setGeometry(0, i * m_rowHeight - offset, width, m_rowHeight);
        if (isNew) {
            if (m_binder)
                m_binder(widget, id);
            widget->show();
            emit rowShown(id);
        }
    }

    m_layingOut = false;
    const QPair<int, int> visible{first, last};
    if (visible != m_visible) {
        m_visible = visible;
        emit visibleRangeChanged(first, last);
    }
}

} // namespace Velmora::Views
