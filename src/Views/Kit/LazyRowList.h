#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <functional>

namespace Velmora::Views {

// A vertically scrolling list of fixed-height rows of which only those in view (plus a small
// margin) exist as widgets. Row widgets are keyed by the row's id: a row that stays in view keeps
// its widget (and so its hover, focus and open popovers) through re-orders and updates; a row that
// leaves the view hands its widget back to a spare pool for the next row that comes in.
// Rows may come in sections, each under a header that stays pinned at the top while its rows scroll
// beneath it, until the next section's header pushes it out.
// The list is one stop of the Tab chain with a current row, ringed while the list has the keyboard:
// Up/Down, Page Up/Down, Home and End move it (and scroll it into view), Return activates it. Other
// keys go on to the parent, which reads currentId() for them.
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

    // The rows in order, without sections. Ids must be unique; a repeated id keeps its first place only.
    void setRowIds(const QList<RowId> &ids);

    // A header (a widget the list places over its viewport at the header's size hint height, the
    // viewport's width) and the rows under it.
    struct Section
    {
        QWidget *header = nullptr;
        QList<RowId> ids;
    };
    // The rows in sections, in order; ids unique across all of them (a repeat keeps its first place).
    // The list parents the headers to its viewport; a header of an earlier call that is not in this
    // one is hidden, not deleted. A section without a header is left out.
    void setSections(const QList<Section> &sections);
    // The header pinned at the top of the view (the section the top of the view is in), or null.
    QWidget *pinnedHeader() const;
    // Where the row starts in the scrolled content (headers above it included).
    int rowTop(int index) const;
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

    // The row under a point of the viewport, or -1 (also over a section header).
    int rowAt(int viewportY) const;

    // The current row, or -1 for none. Kept through setRowIds while its id stays; a current row
    // that goes is followed by the one that takes its place.
    RowId currentId() const { return m_current; }
    int currentIndex() const { return indexOf(m_current); }
    void setCurrentId(RowId id);
    // What Return does to the current row; without one Return goes on to the parent.
    void setActivator(std::function<void(RowId id)> activator) { m_activator = std::move(activator); }
    // The texts a screen reader reads for a row, one per cell; without them rows are read by
    // their widgets' names. The headers name the columns.
    void setCellTexts(std::function<QStringList(RowId id)> texts, QStringList headers = {});
    QStringList cellTexts(RowId id) const;
    const QStringList &columnHeaders() const { return m_columnHeaders; }

signals:
    void visibleRangeChanged(int first, int last);
    void rowShown(qint64 id);
    void rowHidden(qint64 id);
    // The current row moved by a key (modifiers held), from previous (-1 for none) to current.
    void currentMoved(qint64 previous, qint64 current, Qt::KeyboardModifiers modifiers);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateScrollRange();
    void layoutRows();
    void release(RowId id, QWidget *widget);
    void assignIds(const QList<RowId> &ids);
    void layoutHeaders(int offset, int width);
    // The index of the first row that ends below the content position y (rowCount() past the end).
    int rowIndexAtContent(int y) const;
    int contentHeight() const;
    // The index of the section whose header is at or above the content position y, or -1.
    int sectionAtContent(int y) const;
    int headerTop(int section) const;
    void placeCurrentRing();

    struct PlacedSection
    {
        QPointer<QWidget> header;
        int firstRow = 0;
        int height = 0;
    };
    QList<PlacedSection> m_sections;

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
    RowId m_current = -1;
    int m_currentIndexHint = -1;
    QWidget *m_ring = nullptr;
    std::function<void(RowId)> m_activator;
    std::function<QStringList(RowId)> m_cellTexts;
    QStringList m_columnHeaders;
};

} // namespace Velmora::Views
