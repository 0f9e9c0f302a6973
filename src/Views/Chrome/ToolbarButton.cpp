/*
 * Paints a flat toolbar button showing a symbol or a text label, either of which gives way to a
 * spinner, and optionally opens a menu. The menu object is made once, but its entries are built
 * afresh by the stored builder each time menu() is called, whether by a click or by outside code.
 */
#include "Views/Chrome/ToolbarButton.h"

#include "Views/Chrome/SpinnerStep.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QMenu>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spinnerSide = 14;
constexpr qreal controlHeight = 28;
constexpr qreal textPadding = 8;
constexpr qreal chevronSide = 8;

QFont labelFont() { return Typography::systemFont(13, QFont::DemiBold); }

} // namespace

ToolbarButton::ToolbarButton(Label kind, const QString &label, QWidget *parent)
    : HoverButton(parent), m_kind(kind), m_label(label), m_spinner(new SpinnerStep(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // A symbol is read by the tooltip that explains it.
    Accessibility::describe(this, QAccessible::Button,
                            [this] { return m_kind == Label::text ? m_label : toolTip(); });
}

void ToolbarButton::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    updateGeometry();
    update();
}

void ToolbarButton::setSymbolSide(qreal side)
{
    m_symbolSide = side;
    // A repaint is enough, because the size hint does not depend on the symbol's side.
    update();
}

void ToolbarButton::setSpinning(bool spinning)
{
    if (m_spinning == spinning)
        return;
    m_spinning = spinning;
    m_spinner->setRunning(spinning);
    // The spinner is drawn within the existing bounds, so the button keeps its width and its
    // neighbours do not move.
    update();
}

void ToolbarButton::setMenuBuilder(std::function<void(QMenu &)> build)
{
    m_build = std::move(build);
    // A later builder replaces only the function; connecting again would open the menu twice per
    // click.
    if (!m_menu) {
        m_menu = new QMenu(this);
        connect(this, &QAbstractButton::clicked, this, &ToolbarButton::openMenu);
    }
    // Having a menu widens the button, by 2 for a symbol and by 12 for text with its chevron.
    updateGeometry();
}

QMenu *ToolbarButton::menu()
{
    if (!m_menu)
        return nullptr;
    // Clearing deletes the actions the menu owns, so callers must not keep action pointers from an
    // earlier call.
    m_menu->clear();
    if (m_build)
        m_build(*m_menu);
    return m_menu;
}

void ToolbarButton::openMenu()
{
    if (QMenu *built = menu())
        built->popup(mapToGlobal(QPoint(0, height() + 2)));
}

QSize ToolbarButton::sizeHint() const
{
    qreal w = 0;
    // With a menu, a label 50 wide gives 16 + 50 + 8 + 4 = 78.
    if (m_kind == Label::text)
        w = 2 * textPadding + Typography::textWidth(labelFont(), m_label);
    else
        w = controlHeight + (m_menu ? 2 : 0);
    if (m_menu && m_kind == Label::text)
        w += chevronSide + 4;
    return QSize(qCeil(w), int(controlHeight));
}

void ToolbarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (isEnabled())
        paintHoverBackground(p);
    const QColor ink = isEnabled() ? Palette::withOpacity(Palette::primary(pal), 0.8) : Palette::tertiary(pal);
    if (m_spinning) {
        const QRectF r((width() - spinnerSide) / 2, (height() - spinnerSide) / 2, spinnerSide, spinnerSide);
        paintSpinner(p, r, Palette::secondary(pal), m_spinner->step());
        // While spinning, neither the label nor the chevron is drawn.
        return;
    }
    if (m_kind == Label::symbol) {
        Symbols::draw(p, QRectF(rect()), m_label, m_symbolSide, ink);
        return;
    }
    p.setFont(labelFont());
    p.setPen(isEnabled() ? Palette::primary(pal) : Palette::tertiary(pal));
    const qreal textWidth = Typography::textWidth(labelFont(), m_label);
    p.drawText(QRectF(textPadding, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    if (m_menu)
        Symbols::draw(p, QRectF(textPadding + textWidth + 4, 0, chevronSide, height()), QStringLiteral("chevron.down"),
                      chevronSide, Palette::secondary(pal));
}

} // namespace Velmora::Views
