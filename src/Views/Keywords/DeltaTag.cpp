/*
 * Paints a small capsule with an arrow and a number for a signed change. The sign picks the arrow
 * and colour, the magnitude becomes the text, and sizeHint() and paintEvent() share the same
 * constants and font so that the capsule fits what is drawn.
 */
#include "Views/Keywords/DeltaTag.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdlib>

namespace Velmora::Views {

namespace {
constexpr qreal symbolSide = 8;
constexpr qreal spacing = 1;
constexpr qreal hPadding = 5;
constexpr qreal vPadding = 1;

QFont numberFont()
{
    return Typography::systemFont(10, QFont::DemiBold);
}
} // namespace

DeltaTag::DeltaTag(int delta, QWidget *parent) : QWidget(parent), m_delta(delta)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

// The fixed size has to be set again because the number's width may change, as from 9 to 10.
void DeltaTag::setDelta(int delta)
{
    if (delta == m_delta)
        return;
    m_delta = delta;
    setFixedSize(sizeHint());
    update();
}

QString DeltaTag::symbolName(int delta)
{
    return delta > 0 ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
}

PaletteRole DeltaTag::colorRole(int delta)
{
    return delta > 0 ? PaletteRole::good : PaletteRole::poor;
}

QString DeltaTag::numberText(int delta)
{
    // Widened to 64 bits before taking the magnitude, because the lowest int, -2147483648, has no
    // positive counterpart in 32 bits.
    return QString::number(std::llabs(qint64(delta)));
}

// The fixed parts add up to 5 + 8 + 1 + 5 = 19, so a number 6.3 wide gives 25.3, rounded up to 26.
QSize DeltaTag::sizeHint() const
{
    const qreal text = Typography::textWidth(numberFont(), numberText(m_delta), true);
    const qreal h = QFontMetricsF(numberFont()).height() + 2 * vPadding;
    return QSize(qCeil(2 * hPadding + symbolSide + spacing + text), qCeil(h));
}

void DeltaTag::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = Palette::color(colorRole(m_delta), palette());
    const QRectF r = rect();
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    p.fillPath(capsule, Palette::withOpacity(colour, 0.12));
    Symbols::draw(p, QRectF(hPadding, (r.height() - symbolSide) / 2, symbolSide, symbolSide), symbolName(m_delta),
                  symbolSide, colour);
    p.setPen(Palette::textOnTint(colour, 0.12, palette()));
    p.setFont(numberFont());
    // The number starts at 5 + 8 + 1 = 14. The last argument must match the one in sizeHint(), or
    // the measured and drawn widths could differ.
    Typography::drawText(p, QRectF(hPadding + symbolSide + spacing, 0, r.width(), r.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, numberText(m_delta), true);
}

} // namespace Velmora::Views
