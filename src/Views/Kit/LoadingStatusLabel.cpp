/*
 * Paints one line of status text to the right of a MiniSpinner child. The spinner animates and
 * repaints itself, while setText asks for both a new size and a repaint, since a longer text needs
 * more room. sizeHint and paintEvent must keep using the same font and the same text start, or the
 * text is elided at its own preferred size.
 */
#include "Views/Kit/LoadingStatusLabel.h"

#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPaintEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr int spacing = 6;
constexpr int labelHeight = 16;

QFont textFont() { return Typography::systemFont(11, QFont::Medium); }

} // namespace

LoadingStatusLabel::LoadingStatusLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_spinner(new MiniSpinner(this))
{
    m_spinner->move(0, (labelHeight - m_spinner->height()) / 2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(labelHeight);
}

void LoadingStatusLabel::setText(const QString &text)
{
    m_text = text;
    updateGeometry();
    update();
}

void LoadingStatusLabel::setTurning(bool turning)
{
    m_spinner->setTurning(turning);
}

QSize LoadingStatusLabel::sizeHint() const
{
    // Rounded up with one pixel to spare, so the text fits whole at this size: beside a 12-wide
    // spinner, a text 50.3 wide asks for 12 + 6 + 51 + 1 = 70.
    return QSize(m_spinner->width() + spacing + qCeil(Typography::textWidth(textFont(), m_text)) + 1, labelHeight);
}

void LoadingStatusLabel::paintEvent(QPaintEvent *event)
{
    const qreal x = m_spinner->width() + spacing;
    // A frame of the turning spinner repaints only the spinner's rectangle: the text is not laid out again.
    if (!event->rect().intersects(QRectF(x, 0, width() - x, height()).toAlignedRect()))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(textFont());
    p.setPen(Palette::secondary(palette()));
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(textFont(), m_text, width() - x));
}

} // namespace Velmora::Views
