#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace Velmora::Views {

// The small building blocks the keyword detail, its sheets and the first-steps card share:
// push buttons in the two looks they use, labels coloured by palette role, hairline dividers.

// A push button drawn in one of the two looks: bordered (the plain default button) or
// prominent (filled with a tint, white text). Made flat, it is borderless: its title alone, in the
// tint. An optional symbol sits before the title.
class SheetButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetButton)

public:
    enum class Look { bordered, prominent };

    SheetButton(const QString &title, Look look, ThemeColor tint = PaletteRole::accent, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    ThemeColor tint() const { return m_tint; }
    void setSymbol(const QString &symbolName) { m_symbol = symbolName; updateGeometry(); update(); }
    QString symbol() const { return m_symbol; }
    void setLabelFont(const QFont &font);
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
    QString m_symbol;
    QFont m_font;
    int m_verticalPadding = 0;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

// A label whose text colour follows a palette role, also across appearance changes.
class ThemedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemedLabel)

public:
    ThemedLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ThemeColor color,
                QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    ThemeColor color() const { return m_color; }

private:
    ThemeColor m_color;
};

// A one-pixel line across its width (or down its height), in the separator tint.
class HairlineDivider final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HairlineDivider)

public:
    explicit HairlineDivider(QWidget *parent = nullptr, qreal opacity = 0.1);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_opacity;
};

} // namespace Velmora::Views
