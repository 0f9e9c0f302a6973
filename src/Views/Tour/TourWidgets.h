#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

namespace Velmora::Views {

// The small painted parts the first-run screens are built from. Each resolves its colour against
// its own palette when it paints, so a change of appearance redraws it in the new colours.

// A label in one of the kit's colours, made `opacity` opaque; rich text when asked.
class TintedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TintedLabel)

public:
    TintedLabel(const QString &text, const QFont &font, ThemeColor colour, QWidget *parent = nullptr,
                qreal opacity = 1.0);

    ThemeColor colour() const { return m_colour; }
    void setColour(ThemeColor colour, qreal opacity = 1.0);
    // The colour the label draws with under its current palette.
    QColor resolvedColour() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColour();

    ThemeColor m_colour;
    qreal m_opacity;
};

// A rounded rectangle (a capsule when radius is negative) behind whatever its layout holds, with an
// optional line along the inside of its edge.
class FilledShape final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FilledShape)

public:
    struct Style
    {
        ThemeColor fill = PaletteRole::primary;
        qreal fillOpacity = 0.0;
        qreal radius = -1.0;
        ThemeColor stroke = PaletteRole::primary;
        qreal strokeOpacity = 0.0;
        qreal strokeWidth = 0.0;
    };

    explicit FilledShape(Style style, QWidget *parent = nullptr);

    const Style &style() const { return m_style; }
    bool isFilled() const { return m_style.fillOpacity > 0.0; }
    bool isOutlined() const { return m_style.strokeOpacity > 0.0 && m_style.strokeWidth > 0.0; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Style m_style;
};

// A system symbol centred in a box of its own, tinted in a kit colour.
class SymbolMark final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SymbolMark)

public:
    // boxWidth 0: the box is as wide as the symbol.
    SymbolMark(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent = nullptr, qreal boxWidth = 0);

    QString symbol() const { return m_symbol; }
    ThemeColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_colour;
};

// Wraps the label's text at exactly `width`, and keeps the height all its lines need, which a
// layout would otherwise guess from a narrower width.
void wrapAt(QLabel *label, int width);

// The separator's own opacity in the primary colour; a divider "at opacity x" scales it.
inline constexpr qreal dividerOpacity = 0.12;

} // namespace Velmora::Views
