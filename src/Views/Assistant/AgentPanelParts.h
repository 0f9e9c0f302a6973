#pragma once

#include "Views/Kit/HoverButton.h"

#include <QPainterPath>
#include <QPoint>
#include <QWidget>

namespace Velmora::Views {

// A small icon button of the panel header, tinted while hovered.
class HeaderButton final : public HoverButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeaderButton)

public:
    HeaderButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {22, 22}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

// Two nested corners pointing to the top-left of `rect`.
QPainterPath resizeGripPath(const QRectF &rect);

// The grip over the panel's top-left corner. A drag that has moved 10 or more reports the size
// change (left and up grow the panel); the release ends it.
class ResizeGrip final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResizeGrip)

public:
    static constexpr int startDistance = 10;

    explicit ResizeGrip(QWidget *parent = nullptr);

signals:
    void dragged(QSizeF change);
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointF m_pressedAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace Velmora::Views
