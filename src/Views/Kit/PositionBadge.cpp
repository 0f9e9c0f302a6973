/*
 * Paints a place as a medal symbol with its number, or as "#" with its number, in a widget exactly
 * as wide as that content. medal() decides the form both when measuring in contentWidth() and when
 * drawing in paintEvent(), so the two agree. Both entry points store the position and threshold
 * before sizing, because sizeHint() reads them.
 */
#include "Views/Kit/PositionBadge.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 5;
constexpr qreal symbolSide = 13;
constexpr int badgeHeight = 18;

// The fonts are shared by measuring and drawing; a font changed in only one of them would cut the
// number or leave a gap.
QFont hashFont() { return Typography::systemFont(13); }
QFont plainNumberFont() { return Typography::systemFont(13, QFont::Medium); }
QFont medalNumberFont() { return Typography::systemFont(13, QFont::DemiBold); }

} // namespace

PositionBadge::PositionBadge(int position, int medalThreshold, QWidget *parent)
    : QWidget(parent), m_position(position), m_medalThreshold(medalThreshold)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(sizeHint());
}

void PositionBadge::setPosition(int position, int medalThreshold)
{
    m_position = position;
    m_medalThreshold = medalThreshold;
    setFixedSize(sizeHint());
    // Needed besides the resize: a new position may have the same width, and then no resize would
    // bring a repaint.
    update();
}

std::optional<PositionBadge::Medal> PositionBadge::medal(int position, int medalThreshold)
{
    // The threshold can only take medals away: 1 leaves second place without one, and 10 still
    // gives fourth place none.
    if (position < 1 || position > medalThreshold)
        return std::nullopt;
    switch (position) {
    case 1: return Medal{QStringLiteral("trophy.fill"), PaletteRole::gold};
    case 2: return Medal{QStringLiteral("medal.fill"), PaletteRole::silver};
    case 3: return Medal{QStringLiteral("rosette"), PaletteRole::bronze};
    default: return std::nullopt;
    }
}

QString PositionBadge::numberText(int position)
{
    return position < 1 ? QStringLiteral("—") : QString::number(position);
}

// Mirrors the layout of paintEvent(), so a change to either must be made in both.
qreal PositionBadge::contentWidth() const
{
    if (medal(m_position, m_medalThreshold))
        return symbolSide + spacing + Typography::textWidth(medalNumberFont(), numberText(m_position), true);
    return Typography::textWidth(hashFont(), QStringLiteral("#")) + spacing
           + Typography::textWidth(plainNumberFont(), numberText(m_position), true);
}

QSize PositionBadge::sizeHint() const
{
    // Rounded up with a pixel to spare: content 30.2 wide gets 32.
    return QSize(qCeil(contentWidth()) + 1, badgeHeight);
}

void PositionBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF row(0, 0, width(), height());
    if (const auto m = medal(m_position, m_medalThreshold)) {
        Symbols::draw(p, QRectF(0, 0, symbolSide, height()), m->symbol, symbolSide, Palette::color(m->color, pal));
        p.setFont(medalNumberFont());
        p.setPen(Palette::primary(pal));
        // The number starts at 13 + 5 = 18, the offset that contentWidth() counted.
        Typography::drawText(p, row.adjusted(symbolSide + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             numberText(m_position), true);
        return;
    }
    p.setFont(hashFont());
    p.setPen(Palette::secondary(pal));
    const qreal hash = Typography::textWidth(hashFont(), QStringLiteral("#"));
    // The rectangle is a unit wider than the measured sign, but the number is placed from the
    // measured width.
    p.drawText(QRectF(0, 0, hash + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("#"));
    p.setFont(plainNumberFont());
    // A place below 1 is drawn as a dash, in the same fainter colour as the sign.
    p.setPen(m_position < 1 ? Palette::secondary(pal) : Palette::primary(pal));
    Typography::drawText(p, row.adjusted(hash + spacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         numberText(m_position), true);
}

} // namespace Velmora::Views
