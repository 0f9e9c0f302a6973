#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <functional>

namespace Velmora::Views {

// A vertically scrolling list of fixed-height rows of which only those in view (plus a small
// margin) exist as widgets. Row widgets are keyed by the row's id: a row that stays in view keeps
// its widget (and so its hover, focus and open popovers) through re-orders and updates; a row that
// leaves the view hands its widget back to a spare pool for the next row that comes in.
class LazyRowList final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LazyRowList)

public:
    using RowId = qint64;
    // Makes an empty row widget; the list parents it to its viewport.
    using Factory = std::function<QWidget *(QWidget *parent)>;
    // Gives a row widget the row it now shows (called when a widget takes on another id).
    using Binder = std::function<void(QWidget *row, RowId id)>;
    // Tells a row widget it no longer shows its row (it went out of view or was removed).
    using Unbinder = std::function<void(QWidget *row, RowId id)>;

    explicit LazyRowList(int rowHeight, QWidget *parent = nullptr);
    ~LazyRowList() override;

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    void setBinder(Binder binder) { m_binder = std::move(binder); }
    void setUnbinder(Unbinder unbinder) { m_unbinder = std::move(unbinder); }
    // Rows kept built above and below the view, so a short scroll shows finished rows.
    void setOverscan(int rows);

    // The rows in order. Ids must be unique; a repeated id keeps its first place only.
    void setRowIds(const QList<RowId> &ids);
    const QList<RowId> &rowIds() const { return m_ids; }
    int rowCount() const { return int(m_ids.size()); }
    int rowHeight() const { return m_rowHeight; }
    int indexOf(RowId id) const { return m_indexById.value(id, -1); }

    // The widget showing the row, or null while the row is not built.
    QWidget *rowWidget(RowId id) const { return m_live.value(id); }
    QList<QWidget *> liveWidgets() const { return m_live.values(); }
    // Widgets that exist at all: those showing rows plus the spare pool.
    int builtWidgetCount() const { return int(m_live.size() + m_spare.size()); }
    int liveWidgetCount() const { return int(m_live.size()); }
    // Rows at least partly in view: [first, last), empty when there are none.
    QPair<int, int> visibleRange() const { return m_visible; }

    void scrollToRow(int index);
    int scrollOffset() const;
    void setScrollOffset(int offset);

    // The row under a point of the viewport, or -1.
    int rowAt(int viewportY) const;

signals:
    void visibleRangeChanged(int first, int last);
    void rowShown(qint64 id);
    void rowHidden(qint64 id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateScrollRange();
    void layoutRows();
    void release(RowId id, QWidget *widget);

    int m_rowHeight;
    int m_overscan = 2;
    QList<RowId> m_ids;
    QHash<RowId, int> m_indexById;
    QHash<RowId, QWidget *> m_live;
    QList<QWidget *> m_spare;
    QPair<int, int> m_visible{0, 0};
    Factory m_factory;
    Binder m_binder;
    Unbinder m_unbinder;
    bool m_layingOut = false;
};

} // namespace Velmora::Views
