/*
 * Draws a rounded pill with a symbol, a title and a down chevron, and works out the size it needs.
 * The size hint and the painting add up the same spacing constants and measure with the same title
 * font, so a change to the drawn row has to be matched in both.
 */
#include "Views/Kit/WorkspaceMenuLabel.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 11;
constexpr qreal spacing = 7;
constexpr qreal symbol = 12;
constexpr qreal chevron = 8;
constexpr int labelHeight = 30;

QFont titleFont() { return Typography::systemFont(12, QFont::DemiBold); }

} // namespace

WorkspaceMenuLabel::WorkspaceMenuLabel(const QString &title, const QString &systemImage, QWidget *parent)
    : QWidget(parent), m_title(title), m_systemImage(systemImage)
{
    setFixedHeight(labelHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void WorkspaceMenuLabel::setTitle(const QString &title)
{
    m_title = title;
    updateGeometry();
    update();
}

QSize WorkspaceMenuLabel::sizeHint() const
{
    const qreal w = 2 * hPadding + symbol + spacing + Typography::textWidth(titleFont(), m_title) + spacing + chevron;
    // Rounding up and adding one pixel keeps a title at its hinted width from being shortened for
    // a fraction of a pixel.
    return QSize(qCeil(w) + 1, labelHeight);
}

QSize WorkspaceMenuLabel::minimumSizeHint() const
{
    return QSize(qCeil(2 * hPadding + symbol + 2 * spacing + chevron + 24), labelHeight);
}

void WorkspaceMenuLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF r(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(Palette::primary(pal), 0.055));
    p.drawRoundedRect(r, 7, 7);
    p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.09), 0.5));
    p.setBrush(Qt::NoBrush);
    // The 0.5 px stroke is centred on its path, so moving it in by 0.25 px keeps it within the
    // fill.
    p.drawRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), 6.75, 6.75);

    qreal x = hPadding;
    Symbols::draw(p, QRectF(x, 0, symbol, height()), m_systemImage, symbol, Palette::primary(pal));
    x += symbol + spacing;
    // At a width of 200, x is 30 here and the title gets 200 - 11 - 8 - 7 - 30 = 144 px.
    const qreal titleRoom = width() - hPadding - chevron - spacing - x;
    p.setFont(titleFont());
    p.setPen(Palette::primary(pal));
    const QString shown = Typography::elided(titleFont(), m_title, titleRoom);
    p.drawText(QRectF(x, 0, titleRoom, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The chevron follows the drawn text, not the right edge, so a short title in a wide label
    // keeps it close.
    x += std::min(titleRoom, Typography::textWidth(titleFont(), shown)) + spacing;
    Symbols::draw(p, QRectF(x, 0, chevron, height()), QStringLiteral("chevron.down"), chevron, Palette::secondary(pal));
}

} // namespace Velmora::Views
