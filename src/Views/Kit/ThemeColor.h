#pragma once

#include <QColor>
#include <QPalette>

namespace Velmora::Views {

// The named colours of the kit. Roles that depend on the appearance are
// resolved against the widget's palette at paint time, never cached.
enum class PaletteRole {
    accent,
    attention,
    good,
    fair,
    poor,
    track,
    subtleFill,
    mutedText,
    gold,
    silver,
    bronze,
    primary,
    secondary,
    tertiary,
};

// A colour handed to a component: either a palette role or a fixed colour.
class ThemeColor final
{
public:
    ThemeColor(PaletteRole role) : m_role(role) {} // NOLINT: implicit by design
    ThemeColor(const QColor &fixed) : m_fixed(fixed), m_isFixed(true) {} // NOLINT

    QColor resolve(const QPalette &palette) const;
    // As a text's colour: a role made readable on the appearance's text backgrounds
    // (Palette::text); a fixed colour as it stands, its caller having chosen it for its fill.
    QColor resolveText(const QPalette &palette) const;
    bool isRole(PaletteRole role) const { return !m_isFixed && m_role == role; }
    bool isFixed() const { return m_isFixed; }

    bool operator==(const ThemeColor &other) const = default;

private:
    PaletteRole m_role = PaletteRole::primary;
    QColor m_fixed;
    bool m_isFixed = false;
};

} // namespace Velmora::Views
