#pragma once

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace Velmora::Views {

// Items in order, left to right, wrapping onto a new line when the next one would pass the right
// edge (a line may end exactly at the edge); one spacing between items and between lines. An item
// wider than the line gets a line of its own. The reported width is always the whole line.
class FlowLayoutASA final : public QLayout
{
public:
    explicit FlowLayoutASA(qreal spacing, QWidget *parent = nullptr);
    ~FlowLayoutASA() override;

    // The size for a proposed width (none: 400), from the items' ideal sizes.
    static QSizeF measure(const QList<QSizeF> &sizes, std::optional<qreal> width, qreal spacing);
    // Where each item goes inside bounds.
    static QList<QRectF> place(const QList<QSizeF> &sizes, const QRectF &bounds, qreal spacing);

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect &rect) override;

private:
    QList<QSizeF> itemSizes() const;

    qreal m_spacing;
    QList<QLayoutItem *> m_items;
};

} // namespace Velmora::Views
