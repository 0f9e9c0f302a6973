/*
 * Paints the suggestions button and keeps its width in step with its content. The count, loading
 * and compact flags decide what is shown, and widthFor() and paintEvent() must add up the same
 * parts. The setters that change the width fix the new size themselves, and the spinner timer runs
 * only while loading and turning both hold.
 */
#include "Views/Chrome/SuggestionsButton.h"

#include "Views/Chrome/SpinnerStep.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal hPadding = 10;
constexpr qreal spacing = 6;
constexpr qreal iconSide = 12;
constexpr qreal buttonHeight = 30;

QFont titleFont() { return Typography::systemFont(13, QFont::Medium); }
QFont badgeFont() { return Typography::systemFont(11, QFont::DemiBold); }

QString title() { return SuggestionsButton::tr("Suggestions"); }

} // namespace

SuggestionsButton::SuggestionsButton(QWidget *parent) : QAbstractButton(parent), m_spinner(new SpinnerStep(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus); // a click leaves no ring
    setToolTip(helpText(0));
    // The description is a function that reads the tooltip when called, so it follows the count
    // set by setState().
    Accessibility::describe(this, QAccessible::Button, [this] { return toolTip(); });
}

std::optional<QString> SuggestionsButton::badgeText(qsizetype count, bool loading)
{
    // Loading hides the badge even when a count is known, so the button narrows while the spinner
    // shows.
    if (count < 1 || loading)
        return std::nullopt;
    return formatGroupedCount(count);
}

QString SuggestionsButton::helpText(qsizetype count)
{
    if (count != 0)
        return tr("%1 keyword suggestions for this app").arg(formatGroupedCount(count));
    return tr("Keyword suggestions for this app");
}

void SuggestionsButton::setState(qsizetype count, bool loading)
{
    setToolTip(helpText(count));
    if (m_count == count && m_loading == loading)
        return;
    m_count = count;
    m_loading = loading;
    // A loading button that is not turning still draws the spinner, held at its current step.
    m_spinner->setRunning(m_loading && m_turning);
    updateGeometry();
    // The fixed size pins both minimum and maximum, so it must be set again whenever the hint
    // changes.
    setFixedSize(sizeHint());
    update();
}

void SuggestionsButton::setTurning(bool turning)
{
    if (m_turning == turning)
        return;
    m_turning = turning;
    // No repaint is needed: the spinner shows either way and its step stays where it is.
    m_spinner->setRunning(m_loading && m_turning);
}

bool SuggestionsButton::isAnimating() const
{
    return m_spinner->isAnimating();
}

void SuggestionsButton::setCompact(bool compact)
{
    if (m_compact == compact)
        return;
    m_compact = compact;
    updateGeometry();
    setFixedSize(sizeHint());
    update();
}

// Takes the mode as a parameter so that fullWidth() can measure the titled form while the button
// is compact.
int SuggestionsButton::widthFor(bool compact) const
{
    qreal w = 2 * hPadding + iconSide;
    if (!compact)
        w += spacing + Typography::textWidth(titleFont(), title());
    // The extra 12 is the badge's padding, 6 on each side. In compact form with a count 20 wide
    // the sum is 20 + 12 + 6 + 12 + 20 = 70.
    if (const auto badge = badgeText(m_count, m_loading))
        w += spacing + 12 + Typography::textWidth(badgeFont(), *badge, true);
    return qCeil(w);
}

QSize SuggestionsButton::sizeHint() const
{
    return QSize(widthFor(m_compact), int(buttonHeight));
}

void SuggestionsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (!isEnabled())
        p.setOpacity(0.45);
    const QRectF capsule(rect());
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::withOpacity(Palette::primary(pal), isDown() ? 0.1 : 0.06));
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);

    const QColor ink = Palette::primary(pal);
    qreal x = hPadding;
    const QRectF iconRect(x, (height() - iconSide) / 2, iconSide, iconSide);
    if (m_loading)
        paintSpinner(p, iconRect, Palette::secondary(pal), m_spinner->step());
    else
        Symbols::draw(p, iconRect, QStringLiteral("lightbulb"), iconSide, ink);
    // The gap is added even when nothing follows; in compact form it is the one before the badge,
    // matching widthFor().
    x += iconSide + spacing;
    if (!m_compact) {
        const qreal titleWidth = Typography::textWidth(titleFont(), title());
        p.setFont(titleFont());
        p.setPen(ink);
        // The box is 1 wider than the measured title to leave room for rounding, but x moves on by
        // the measured width alone.
        p.drawText(QRectF(x, 0, titleWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, title());
        x += titleWidth + spacing;
    }
    if (const auto badge = badgeText(m_count, m_loading)) {
        const QColor accent = Palette::accent(pal);
        const qreal badgeHeight = QFontMetricsF(badgeFont()).height() + 2;
        const QRectF box(x, (height() - badgeHeight) / 2, 12 + Typography::textWidth(badgeFont(), *badge, true),
                         badgeHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::withOpacity(accent, 0.12));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setFont(badgeFont());
        p.setPen(Palette::textOnTint(accent, 0.12, pal));
        Typography::drawText(p, box, Qt::AlignCenter, *badge, true);
    }
    if (hasFocus())
        FocusRing::draw(p, capsule, capsule.height() / 2, pal);
}

} // namespace Velmora::Views
