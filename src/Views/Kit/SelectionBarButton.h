#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QAbstractButton>
#include <optional>

namespace Velmora::Views {

// A borderless button of the selection bar: a symbol and an optional title on one line at their
// natural width.
class SelectionBarButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionBarButton)

public:
    SelectionBarButton(const QString &symbol, const QString &title, QWidget *parent = nullptr);
    // Draws symbol and title in this colour instead of the primary one.
    void setTint(ThemeColor tint) { m_tint = tint; update(); }
    void setSymbolSize(qreal side, QFont::Weight weight);
    QString symbol() const { return m_symbol; }
    // The colour symbol and title are drawn in: the tint (or the primary colour) made readable on the
    // window and the base the bar floats over, fainter while hovered or pressed.
    QColor shownColour() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_symbol;
    std::optional<ThemeColor> m_tint;
    qreal m_symbolSide = 12;
    bool m_hovered = false;
};

} // namespace Velmora::Views
