/*
 * Turns a ThemeColor into a QColor: a fixed colour ignores the palette, a role is looked up in it.
 */
#include "Views/Kit/ThemeColor.h"

#include "Views/Kit/Palette.h"

namespace Velmora::Views {

QColor ThemeColor::resolve(const QPalette &palette) const
{
    return m_isFixed ? m_fixed : Palette::color(m_role, palette);
}

QColor ThemeColor::resolveText(const QPalette &palette) const
{
    return m_isFixed ? m_fixed : Palette::text(m_role, palette);
}

} // namespace Velmora::Views
