/*
 * Keeps chosen palette roles of a widget tied to theme colours. The first binding gives the widget
 * a child object that holds an entry for each bound role and filters the widget's events; later
 * bindings find that child and add or replace entries. Every binding, and every palette, parent or
 * style change the filter sees, runs apply, which resolves all entries against the inherited
 * palette and writes the differences into the widget's own.
 */
#include "Views/Kit/ThemeBinding.h"

#include "Views/Kit/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <vector>

namespace Velmora::Views {
namespace {

// Lives as a child of its widget and watches its palette.
class ColourBinding final : public QObject
{
public:
    // As a child it is deleted with the widget, so m_widget needs no guard.
    explicit ColourBinding(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        setObjectName(QStringLiteral("colourBinding"));
        widget->installEventFilter(this);
    }

    static ColourBinding *of(QWidget *widget)
    {
        // The class has no Q_OBJECT, so qobject_cast could not tell it from other children;
        // dynamic_cast can.
        for (QObject *child : widget->children())
            if (auto *binding = dynamic_cast<ColourBinding *>(child))
                return binding;
        return new ColourBinding(widget);
    }

    void set(QPalette::ColorRole role, ThemeColor colour, bool alsoDisabled, TextColourRule rule = {})
    {
        // A role has one entry at most, so the last binding wins and entries never compete for the
        // same role in apply.
        for (auto &entry : m_roles) {
            if (entry.role == role) {
                entry.colour = colour;
                entry.rule = std::move(rule);
                entry.alsoDisabled = alsoDisabled;
                apply();
                return;
            }
        }
        m_roles.push_back({role, colour, std::move(rule), alsoDisabled});
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // setPalette inside apply sends this widget a PaletteChange at once; the flag keeps that
        // from starting apply again.
        if (watched == m_widget && !m_applying) {
            switch (event->type()) {
            case QEvent::PaletteChange:
            case QEvent::ApplicationPaletteChange:
            case QEvent::ParentChange:
            case QEvent::StyleChange:
                apply();
                break;
            default:
                break;
            }
        }
        // The event is only observed, so the widget still handles it itself.
        return false;
    }

private:
    struct Entry {
        QPalette::ColorRole role;
        ThemeColor colour;
        TextColourRule rule; // when set, it gives the colour instead
        bool alsoDisabled;
    };

    void apply()
    {
        m_applying = true;
        // Colours are resolved against the inherited palette because the widget's own already
        // holds earlier results: a rule reading it would work from its own output.
        const QPalette base = inheritedPalette(m_widget);
        QPalette own = m_widget->palette();
        bool changed = false;
        for (const Entry &entry : m_roles) {
            const bool text = entry.role == QPalette::WindowText || entry.role == QPalette::Text
                              || entry.role == QPalette::ButtonText;
            // A rule comes first, then the readable variant for the three text roles, then the
            // plain colour for fills and the rest.
            const QColor colour = entry.rule ? entry.rule(base)
                                  : text     ? entry.colour.resolveText(base)
                                             : entry.colour.resolve(base);
            for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                if (group == QPalette::Disabled && !entry.alsoDisabled) {
                    // Such an entry leaves the disabled group alone unless it has a colour of its
                    // own that departs from the inherited one, for example after an earlier
                    // binding with alsoDisabled; then it is put back.
                    if (own.isBrushSet(group, entry.role) && own.color(group, entry.role) != base.color(group, entry.role)) {
                        own.setColor(group, entry.role, base.color(group, entry.role));
                        changed = true;
                    }
                    continue;
                }
                // A colour that matches but is not set on the widget is still written, so that the
                // widget holds it itself.
                if (own.color(group, entry.role) != colour || !own.isBrushSet(group, entry.role)) {
                    own.setColor(group, entry.role, colour);
                    changed = true;
                }
            }
        }
        if (changed)
            m_widget->setPalette(own);
        m_applying = false;
    }

    QWidget *m_widget;
    std::vector<Entry> m_roles;
    bool m_applying = false;
};

} // namespace

QPalette inheritedPalette(const QWidget *widget)
{
    // A window does not take its palette from its parent widget, so a dialog with a parent also
    // resolves against the application's.
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    return parent ? parent->palette() : QApplication::palette(widget);
}

void bindColour(QWidget *widget, QPalette::ColorRole role, ThemeColor colour, bool alsoDisabled)
{
    ColourBinding::of(widget)->set(role, colour, alsoDisabled);
}

void bindTextColour(QWidget *widget, ThemeColor colour)
{
    ColourBinding *binding = ColourBinding::of(widget);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        binding->set(role, colour, true);
}

void bindTextColour(QWidget *widget, TextColourRule rule)
{
    ColourBinding *binding = ColourBinding::of(widget);
    // The entry needs some colour; primary only fills the place, since apply asks the rule first.
    // Each role keeps its own copy of the rule.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        binding->set(role, PaletteRole::primary, true, rule);
}

ThemeColor themeColourOf(const QColor &colour, const QPalette &palette)
{
    // Most specific first: primary before the roles drawn at an opacity of it.
    for (const PaletteRole role : {PaletteRole::primary, PaletteRole::secondary, PaletteRole::tertiary,
                                   PaletteRole::mutedText, PaletteRole::accent, PaletteRole::subtleFill,
                                   PaletteRole::track}) {
        // The match is exact, alpha included, so primary at reduced opacity is not taken for
        // primary.
        if (Palette::color(role, palette) == colour)
            return role;
    }
    // With no match this becomes a fixed ThemeColor, which stays the same when the appearance
    // switches.
    return colour;
}

} // namespace Velmora::Views
