/*
 * Paints a capsule button with an icon or spinner and a title, and runs the action it was given on
 * each click. The tint is resolved against the palette at paint time, so a theme or enabled change
 * needs only a repaint. sizeHint() and paintEvent() measure the icon and title the same way, so a
 * change to one layout must be made in both.
 */
#include "Views/Chrome/PillButton.h"

#include "Views/Chrome/SpinnerStep.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 14;
constexpr qreal spacing = 6;
constexpr qreal iconSide = 12;
constexpr qreal spinnerSide = 14;

QFont titleFont() { return Typography::systemFont(13, QFont::DemiBold); }

} // namespace

PillButton::PillButton(const QString &title, const QString &systemImage, ThemeColor tint, bool showsSpinner,
                       std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_tint(tint)
    , m_showsSpinner(showsSpinner)
    , m_action(std::move(action))
    , m_spinner(new SpinnerStep(this))
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // a click leaves no ring
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The initial state is passed on here because setShowsSpinner() returns early when the flag
    // already matches.
    m_spinner->setRunning(showsSpinner);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void PillButton::setShowsSpinner(bool showsSpinner)
{
    if (m_showsSpinner == showsSpinner)
        return;
    m_showsSpinner = showsSpinner;
    m_spinner->setRunning(showsSpinner);
    // The spinner is 2 wider than the symbol, so the hint changes with the flag and the layout
    // must ask again.
    updateGeometry();
    update();
}

void PillButton::setTint(ThemeColor tint)
{
    m_tint = tint;
    update();
}

QSize PillButton::sizeHint() const
{
    const qreal icon = m_showsSpinner ? spinnerSide : iconSide;
    // A title 80.4 wide beside a symbol gives 28 + 12 + 6 + 80.4 = 126.4, rounded up to 127 so the
    // text is not cut.
    const qreal w = 2 * hPadding + icon + spacing + Typography::textWidth(titleFont(), text());
    return QSize(qCeil(w), int(pillHeight));
}

void PillButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::PaletteChange)
        update();
    QAbstractButton::changeEvent(event);
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A plain button dims its whole label while disabled, and darkens it a little while pressed.
    if (!isEnabled())
        p.setOpacity(0.45);
    else if (isDown())
        p.setOpacity(0.8);

    // The inset is half the 0.5 pen, which keeps the whole outline inside the widget; at height 30
    // the capsule is 29.5 high with radius 14.75.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    const qreal radius = capsule.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::fillForWhiteLabel(m_tint.resolve(palette())));
    p.drawRoundedRect(capsule, radius, radius);
    p.setPen(QPen(Palette::withOpacity(Qt::white, 0.15), 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(capsule, radius, radius);

    const qreal icon = m_showsSpinner ? spinnerSide : iconSide;
    const qreal contentWidth = icon + spacing + Typography::textWidth(titleFont(), text());
    qreal x = (width() - contentWidth) / 2;
    const QRectF iconRect(x, (height() - icon) / 2, icon, icon);
    if (m_showsSpinner)
        paintSpinner(p, iconRect, Qt::white, m_spinner->step());
    else
        Symbols::draw(p, iconRect, m_systemImage, iconSide, Qt::white);
    x += icon + spacing;
    p.setFont(titleFont());
    p.setPen(Qt::white);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus()) {
        // Undoes the pressed dimming so the focus ring is drawn at full strength.
        p.setOpacity(1);
        FocusRing::draw(p, capsule.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, palette(), true);
    }
}

} // namespace Velmora::Views
