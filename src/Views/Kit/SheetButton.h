#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QFont>
#include <QPushButton>
#include <optional>

namespace Velmora::Views {

// A push button drawn in one of the two looks: bordered (the plain default button) or
// prominent (filled with a tint, white text). Made flat, it is borderless: its title alone, in the
// tint. An optional symbol sits before the title. Buttons that open a form of their own build on it.
class SheetButton : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetButton)

public:
    enum class Look { bordered, prominent };

    SheetButton(const QString &title, Look look, ThemeColor tint = PaletteRole::accent, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    ThemeColor tint() const { return m_tint; }
    void setTint(ThemeColor tint) { m_tint = tint; update(); }
    // A flat button on a row tinted in the button's own hue at this opacity (a chosen row): its
    // title is made to read on the tint as well. Without one it is drawn in the tint as it is.
    void setRowTint(std::optional<qreal> opacity) { m_rowTint = opacity; update(); }
    // The colour of the title.
    QColor inkColour() const;
    void setSymbol(const QString &symbolName) { m_symbol = symbolName; updateGeometry(); update(); }
    QString symbol() const { return m_symbol; }
    void setLabelFont(const QFont &font);
    QFont labelFont() const { return m_font; }
    // Extra space above and below the label (the default control height when 0).
    void setVerticalPadding(int padding) { m_verticalPadding = padding; updateGeometry(); }
    // Stretches to its layout's width instead of hugging its title.
    void setFillsWidth(bool fills);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    Look m_look;
    ThemeColor m_tint;
    std::optional<qreal> m_rowTint;
    QString m_symbol;
    QFont m_font;
    int m_verticalPadding = 0;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
