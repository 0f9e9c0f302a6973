/*
 * Maps a long list of ids to a few reusable row widgets. setRowIds and setSections store the order
 * and the scroll range; layoutRows then turns the scroll offset into a range of rows, returns the
 * widgets of rows outside it to the spare pool and binds pooled or new ones to the rows coming in.
 * Content positions count from the top of all rows and headers, and viewport positions are those
 * minus the scroll offset. A layout pass runs as soon as ids arrive, so the factory and binder
 * belong before them.
 */
#include "Views/Kit/LazyRowList.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"

#include <QEvent>
#include <QKeyEvent>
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
    setFocusPolicy(Qt::StrongFocus);
    // A child of the viewport, so it shares the rows' coordinates and can be stacked among them.
    m_ring = new FocusRingOverlay(viewport());
    Accessibility::installFactory();
}

LazyRowList::~LazyRowList() = default;

void LazyRowList::setOverscan(int rows)
{
    m_overscan = std::max(0, rows);
    layoutRows();
}

void LazyRowList::setRowIds(const QList<RowId> &ids)
{
    for (const PlacedSection &section : std::as_const(m_sections)) {
        if (section.header)
            section.header->hide();
    }
    // Sections and ids both feed contentHeight, so they are settled before the range, and the
    // range before the layout, which reads the offset the range may have clamped.
    m_sections.clear();
    assignIds(ids);
    updateScrollRange();
    layoutRows();
}

void LazyRowList::setSections(const QList<Section> &sections)
{
    QList<RowId> ids;
    QList<PlacedSection> placed;
    QSet<RowId> seen;
    for (const Section &section : sections) {
        if (!section.header)
            continue;
        PlacedSection entry;
        entry.header = section.header;
        // Counts the unique ids so far: sections with ids 1, 2 and 2, 3 start at rows 0 and 2, and
        // the second holds only row 3's id once the repeat is dropped.
        entry.firstRow = int(ids.size());
        entry.height = std::max(0, section.header->sizeHint().height());
        placed.append(entry);
        for (RowId id : section.ids) {
            if (!seen.contains(id)) {
                seen.insert(id);
                ids.append(id);
            }
        }
    }
    for (const PlacedSection &old : std::as_const(m_sections)) {
        const bool kept = std::any_of(placed.cbegin(), placed.cend(),
                                      [&](const PlacedSection &entry) { return entry.header == old.header; });
        if (old.header && !kept)
            old.header->hide();
    }
    m_sections = placed;
    for (const PlacedSection &section : std::as_const(m_sections)) {
        // Reparenting hides a widget, so headers already in place are left alone; layoutHeaders
        // shows those in view.
        if (section.header->parentWidget() != viewport())
            section.header->setParent(viewport());
    }
    assignIds(ids);
    updateScrollRange();
    layoutRows();
}

void LazyRowList::assignIds(const QList<RowId> &ids)
{
    // Read before the index is cleared, as the old place cannot be found afterwards.
    const int oldCurrent = currentIndex();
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
    // A current row that went hands its place to the row now there.
    if (m_current != -1 && !m_indexById.contains(m_current))
        m_current = m_ids.isEmpty() ? -1 : m_ids[std::clamp(oldCurrent < 0 ? m_currentIndexHint : oldCurrent, 0,
                                                            int(m_ids.size()) - 1)];
    m_currentIndexHint = currentIndex();
}

int LazyRowList::headerTop(int section) const
{
    // With rows 20 high, headers 30 high and a second section starting at row 3, its header sits
    // at 3 * 20 + 30 = 90.
    int top = m_sections[section].firstRow * m_rowHeight;
    for (int j = 0; j < section; ++j)
        top += m_sections[j].height;
    return top;
}

int LazyRowList::rowTop(int index) const
{
    int top = index * m_rowHeight;
    for (const PlacedSection &section : m_sections) {
        // A section that starts at this very row has its header above it and counts: row 3 of that
        // example starts at 60 + 30 + 30 = 120.
        if (section.firstRow > index)
            break;
        top += section.height;
    }
    return top;
}

int LazyRowList::contentHeight() const
{
    int height = rowCount() * m_rowHeight;
    for (const PlacedSection &section : m_sections)
        height += section.height;
    return height;
}

int LazyRowList::sectionAtContent(int y) const
{
    int found = -1;
    for (int s = 0; s < m_sections.size(); ++s) {
        // Header positions never decrease, so the search can stop here. In the example, 89 is
        // still in section 0 and 90 is in section 1.
        if (headerTop(s) > y)
            break;
        found = s;
    }
    return found;
}

int LazyRowList::rowIndexAtContent(int y) const
{
    const int section = sectionAtContent(y);
    if (section < 0)
        return std::clamp(y / m_rowHeight, 0, rowCount());
    const int rowsTop = headerTop(section) + m_sections[section].height;
    const int firstRow = m_sections[section].firstRow;
    // A position on a header gives the first row beneath it: 100 gives row 3, as does 125 by way
    // of 3 + 5 / 20.
    if (y < rowsTop)
        return std::min(firstRow, rowCount());
    return std::clamp(firstRow + (y - rowsTop) / m_rowHeight, 0, rowCount());
}

QWidget *LazyRowList::pinnedHeader() const
{
    const int section = sectionAtContent(scrollOffset());
    return section < 0 ? nullptr : m_sections[section].header.data();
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
    const int top = rowTop(index);
    const int bottom = top + m_rowHeight;
    const int height = viewport()->height();
    // A row is in view below its section's header, which stays pinned over the rows.
    int covered = 0;
    for (const PlacedSection &section : m_sections) {
        if (section.firstRow > index)
            break;
        // Overwritten rather than summed, since only the row's own section header is pinned over
        // it.
        covered = section.height;
    }
    int offset = scrollOffset();
    // Row 3 at 120 under a header of 30 needs an offset of at most 90, or the header would cover
    // it. This test comes first, so the row's top wins when the view is too short for both.
    if (top - covered < offset)
        offset = top - covered;
    else if (bottom > offset + height)
        offset = bottom - height;
    setScrollOffset(std::max(0, offset));
}

int LazyRowList::rowAt(int viewportY) const
{
    if (viewportY < 0)
        return -1;
    // A pinned or half-pushed header lies over rows that scrolled beneath it, so the headers'
    // actual geometry is asked first.
    for (const PlacedSection &section : m_sections) {
        if (section.header && section.header->isVisible() && section.header->geometry().contains(0, viewportY))
            return -1;
    }
    const int y = viewportY + scrollOffset();
    const int section = sectionAtContent(y);
    // A header's own slot in the content is no row either, even if its widget has been destroyed.
    if (section >= 0 && y < headerTop(section) + m_sections[section].height)
        return -1;
    const int index = rowIndexAtContent(y);
    return index >= rowCount() ? -1 : index;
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
    const int content = contentHeight();
    const int height = viewport()->height();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(std::max(1, height));
    // Content 500 high in a view of 200 scrolls from 0 to 300. If the range shrinks below the
    // current offset, the bar moves the offset and scrollContentsBy lays out again.
    bar->setRange(0, std::max(0, content - height));
}

void LazyRowList::release(RowId id, QWidget *widget)
{
    // Called while the widget still carries the old row and before it enters the pool for reuse.
    if (m_unbinder)
        m_unbinder(widget, id);
    widget->hide();
    m_spare.append(widget);
    emit rowHidden(id);
}

void LazyRowList::layoutRows()
{
    // Callbacks and signals below can lead back here, for instance by scrolling; a nested call
    // returns at once instead of changing m_live under the running loops.
    if (m_layingOut)
        return;
    m_layingOut = true;

    const int offset = scrollOffset();
    const int height = viewport()->height();
    const int width = viewport()->width();
    int first = 0;
    int last = 0;
    if (rowCount() > 0 && height > 0) {
        first = rowIndexAtContent(offset);
        // The end is exclusive. Without headers, rows of 20 at offset 30 in a view 50 high give
        // first = 1 and, from the bottom pixel 79, last = 3 + 1 = 4; an overscan of 2 widens this
        // to rows 0 to 5.
        last = std::clamp(rowIndexAtContent(offset + height - 1) + 1, first, rowCount());
    }
    const int builtFirst = std::max(0, first - m_overscan);
    const int builtLast = std::min(rowCount(), last + m_overscan);

    // Hand back the widgets of rows that left the built range (or the list).
    QSet<RowId> wanted;
    for (int i = builtFirst; i < builtLast; ++i)
        wanted.insert(m_ids[i]);
    // Leaving rows go first, so their widgets are in the pool when the next loop needs some.
    for (auto it = m_live.begin(); it != m_live.end();) {
        if (!wanted.contains(it.key())) {
            QWidget *widget = it.value();
            const RowId id = it.key();
            // Erased before release, so the unbinder and rowHidden already find the row without a
            // widget.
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
            // With no spare and no factory, or a factory that returns null, the row stays unbuilt
            // and is tried again on the next pass.
            if (!widget)
                continue;
            if (widget->parentWidget() != viewport())
                widget->setParent(viewport());
            m_live.insert(id, widget);
        }
        // Kept widgets are moved too, as the offset, the order or the width may have changed.
        widget->setGeometry(0, rowTop(i) - offset, width, m_rowHeight);
        if (isNew) {
            // Bound before it is shown, so a reused widget does not appear with its former row.
            if (m_binder)
                m_binder(widget, id);
            widget->show();
            emit rowShown(id);
        }
    }

    layoutHeaders(offset, width);
    placeCurrentRing();
    // Cleared, and the new range stored, before the signal, so a slot that scrolls gets a full
    // layout.
    m_layingOut = false;
    const QPair<int, int> visible{first, last};
    if (visible != m_visible) {
        m_visible = visible;
        emit visibleRangeChanged(first, last);
    }
}

void LazyRowList::layoutHeaders(int offset, int width)
{
    const int pinned = sectionAtContent(offset);
    const int height = viewport()->height();
    for (int s = 0; s < m_sections.size(); ++s) {
        QWidget *header = m_sections[s].header;
        if (!header)
            continue;
        const int h = m_sections[s].height;
        int y = headerTop(s) - offset;
        if (s == pinned) {
            // Stays at the top until the next header reaches it, then leaves with it.
            y = 0;
            // With the offset at 80, this header 30 high and the next at 90, y is min(0, 90 - 80 -
            // 30) = -20: the next header has pushed it 20 pixels out.
            if (s + 1 < m_sections.size())
                y = std::min(0, headerTop(s + 1) - offset - h);
        }
        header->setGeometry(0, y, width, h);
        const bool inView = h > 0 && y + h > 0 && y < height;
        header->setVisible(inView);
        if (inView)
            header->raise();
    }
}

void LazyRowList::setCurrentId(RowId id)
{
    // An unknown id leaves the current row as it was, while -1 clears it and so cannot serve as a
    // row's id. No currentMoved follows; that signal is for keys.
    if (id != -1 && !m_indexById.contains(id))
        return;
    m_current = id;
    m_currentIndexHint = currentIndex();
    placeCurrentRing();
}

void LazyRowList::setCellTexts(std::function<QStringList(RowId)> texts, QStringList headers)
{
    m_cellTexts = std::move(texts);
    m_columnHeaders = std::move(headers);
}

QStringList LazyRowList::cellTexts(RowId id) const
{
    if (m_cellTexts)
        return m_cellTexts(id);
    const QWidget *widget = rowWidget(id);
    return widget && !widget->accessibleName().isEmpty() ? QStringList{widget->accessibleName()} : QStringList{};
}

void LazyRowList::placeCurrentRing()
{
    const int index = currentIndex();
    if (index < 0 || !hasFocus()) {
        m_ring->hide();
        return;
    }
    // Worked out from the row's place, not its widget, so it holds for a row that is not built;
    // the ring then lies outside the visible part.
    m_ring->setGeometry(2, rowTop(index) - scrollOffset() + 1, std::max(0, viewport()->width() - 4), m_rowHeight - 2);
    m_ring->show();
    m_ring->raise();
    // The pinned headers stay above the ring as they do above the rows.
    for (const PlacedSection &section : std::as_const(m_sections)) {
        if (section.header && section.header->isVisible())
            section.header->raise();
    }
    m_ring->update();
}

void LazyRowList::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // Arriving without a current row picks the first one in view, so the keyboard starts from what
    // is on screen.
    if (currentIndex() < 0 && rowCount() > 0)
        m_current = m_ids[std::clamp(m_visible.first, 0, rowCount() - 1)];
    placeCurrentRing();
}

void LazyRowList::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    placeCurrentRing();
}

void LazyRowList::keyPressEvent(QKeyEvent *event)
{
    // Arrow and Enter keys on the number pad carry this modifier and should count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plainOrShift = (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
    const int current = currentIndex();
    // One row less than fits, so a page keeps a row of context: 200 / 20 - 1 = 9. A very low view
    // still moves by one.
    const int pageRows = std::max(1, viewport()->height() / m_rowHeight - 1);
    // -2 means no move. -1 cannot, because Up on the first row yields it and is then clamped to 0.
    int target = -2;
    switch (event->key()) {
    case Qt::Key_Up: target = current < 0 ? 0 : current - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : current + 1; break;
    case Qt::Key_PageUp: target = current < 0 ? 0 : current - pageRows; break;
    case Qt::Key_PageDown: target = current < 0 ? 0 : current + pageRows; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_End: target = rowCount() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With a modifier, no current row or no activator, Return falls through and is ignored
        // like other keys.
        if (modifiers == Qt::NoModifier && current >= 0 && m_activator) {
            m_activator(m_current);
            event->accept();
            return;
        }
        break;
    default: break;
    }
    if (target == -2 || !plainOrShift || rowCount() == 0) {
        // Not a move: the parent may want it (Space, Delete, copy and the like).
        event->ignore();
        return;
    }
    event->accept();
    target = std::clamp(target, 0, rowCount() - 1);
    const RowId previous = m_current;
    m_current = m_ids[target];
    m_currentIndexHint = target;
    scrollToRow(target);
    placeCurrentRing();
    // Up on the first row is still accepted and scrolls it into view, but reports no move.
    if (previous == m_current)
        return;
    // A screen reader follows the current row as it follows focus.
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *list = QAccessible::queryAccessibleInterface(this)) {
            // Relies on the accessible child's index being the row's index.
            if (QAccessibleInterface *row = list->child(target)) {
                QAccessibleEvent focus(row, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        }
    }
    // Comes last, so a slot finds the current row, scroll position and ring already updated.
    emit currentMoved(previous, m_current, modifiers);
}

} // namespace Velmora::Views
