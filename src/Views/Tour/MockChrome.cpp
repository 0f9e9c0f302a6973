/*
 * Builds the tour's still pictures of the toolbar, the view-mode menu, the sidebar and the
 * settings list. Each constructor creates its whole widget tree once from the lists it is given,
 * and keeps pointers to the shapes its accessors expose. The pictures nest: the view-mode menu
 * holds an emphasized toolbar, and the sidebar sets a keyword table beside its app list. Every
 * shape has a Qt parent that owns it, so the kept pointers last as long as the picture does.
 */
#include "Views/Tour/MockScreens.h"

#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/MockPrimitives.h"
#include "Views/Tour/TourWidgets.h"

namespace Velmora::Views {
namespace {

// A toolbar pill: an optional symbol and a title on a faint capsule.
FilledShape *pill(const QString &symbol, const QString &title, QWidget *parent)
{
    // The shape is both the background and the layout's owner, so the padding of 9 and 5 is what
    // gives the pill its size around the contents.
    auto *shape = new FilledShape({PaletteRole::primary, 0.06}, parent);
    auto *row = hstack(shape, 5, {9, 5, 9, 5});
    if (!symbol.isEmpty())
        row->addWidget(new SymbolMark(symbol, 9, PaletteRole::secondary, shape));
    row->addWidget(new TintedLabel(title, Typography::systemFont(10.5, QFont::Medium), PaletteRole::secondary, shape));
    return shape;
}

} // namespace

// The flag changes colours and opacities only. Texts, fonts and paddings are the same either way.
MockToolbar::MockToolbar(bool emphasizeViewMenu, QWidget *parent)
    : QWidget(parent)
{
    auto *row = hstack(this, 8);
    row->addWidget(pill(QStringLiteral("arrow.clockwise"), tr("Refresh"), this), 0, Qt::AlignVCenter);

    const PaletteRole tint = emphasizeViewMenu ? PaletteRole::accent : PaletteRole::primary;
    // Without emphasis this is the same primary tint at 0.06 that pill() uses, so the menu blends
    // in with its neighbours.
    FilledShape::Style menuStyle{tint, emphasizeViewMenu ? 0.12 : 0.06};
    menuStyle.stroke = PaletteRole::accent;
    // The outline is set up in both cases and hidden through an opacity of 0 when there is no
    // emphasis.
    menuStyle.strokeOpacity = emphasizeViewMenu ? 1.0 : 0.0;
    menuStyle.strokeWidth = 1.5;
    m_viewMenu = new FilledShape(menuStyle, this);
    auto *menuRow = hstack(m_viewMenu, 5, {9, 5, 9, 5});
    menuRow->addWidget(new TintedLabel(tr("Keywords"), Typography::systemFont(10.5, QFont::DemiBold), tint, m_viewMenu));
    menuRow->addWidget(new SymbolMark(QStringLiteral("chevron.down"), 7, tint, m_viewMenu));
    row->addWidget(m_viewMenu, 0, Qt::AlignVCenter);

    // An empty symbol makes pill() leave out the mark, so the flag at the start of the text serves
    // as the icon. The text is fixed sample data and is not translated.
    FilledShape *storefront = pill({}, QStringLiteral("\U0001F1FA\U0001F1F8 US"), this);
    row->addWidget(storefront, 0, Qt::AlignVCenter);
    row->addWidget(pill(QStringLiteral("arrow.up.arrow.down"), tr("Sort"), this), 0, Qt::AlignVCenter);
    // The stretch takes up the spare width and pushes the add button to the trailing edge.
    row->addStretch(1);

    m_add = new FilledShape({PaletteRole::accent, 1.0}, this);
    auto *addRow = hstack(m_add, 5, {10, 5, 10, 5});
    // White is a fixed colour here, not a palette role, because it has to stand out on the solid
    // accent fill.
    addRow->addWidget(new SymbolMark(QStringLiteral("plus"), 9, QColor(Qt::white), m_add));
    addRow->addWidget(
        new TintedLabel(tr("Add Keywords"), Typography::systemFont(10.5, QFont::DemiBold), QColor(Qt::white), m_add));
    row->addWidget(m_add, 0, Qt::AlignVCenter);
}

MockViewModeMenu::MockViewModeMenu(const QList<MockMode> &modes, QWidget *parent)
    : QWidget(parent)
    , m_toolbar(new MockToolbar(true, this))
{
    auto *column = vstack(this, 10);
    column->addWidget(m_toolbar);

    auto *hint = new QWidget(this);
    // The left paddings, 78 here and 62 for the menu below, are constants and are not measured
    // from the toolbar. Whoever changes the pills before the view menu has to check by eye that
    // the arrow and the menu still sit beneath it.
    auto *hintRow = hstack(hint, 5, {78, 0, 0, 0});
    hintRow->addWidget(new SymbolMark(QStringLiteral("arrow.turn.down.right"), 9, PaletteRole::accent, hint));
    hintRow->addWidget(new TintedLabel(tr("opens"), Typography::systemFont(9.5), PaletteRole::tertiary, hint));
    hintRow->addStretch(1);
    column->addWidget(hint);

    auto *indent = new QWidget(this);
    auto *indentRow = hstack(indent, 0, {62, 0, 0, 0});
    FilledShape::Style menuStyle{PaletteRole::primary, 0.03, 8};
    menuStyle.stroke = PaletteRole::accent;
    menuStyle.strokeOpacity = 0.45;
    menuStyle.strokeWidth = 1;
    auto *menu = new FilledShape(menuStyle, indent);
    // Rows sit inside the outline, so the highlight stays within its corners.
    auto *rows = vstack(menu, 0, {1, 1, 1, 1});
    for (qsizetype i = 0; i < modes.size(); ++i) {
        // The position alone decides which mode is current, since MockMode carries no such flag.
        // To show another mode as current, the caller puts it first in the list.
        const bool current = i == 0;
        // The first row is the current mode; the menu's own corners clip its highlight.
        auto *row = new FilledShape({PaletteRole::accent, current ? 0.1 : 0.0, 0}, menu);
        auto *cells = hstack(row, 9, {10, 6, 10, 6});
        cells->addWidget(new SymbolMark(modes[i].symbol, 11, current ? PaletteRole::accent : PaletteRole::secondary, row,
                                        16));
        cells->addWidget(new TintedLabel(modes[i].title,
                                         Typography::systemFont(11.5, current ? QFont::DemiBold : QFont::Normal),
                                         PaletteRole::primary, row));
        cells->addWidget(new TintedLabel(modes[i].subtitle, Typography::systemFont(10), PaletteRole::tertiary, row));
        cells->addStretch(1);
        if (current)
            cells->addWidget(new SymbolMark(QStringLiteral("checkmark"), 9, PaletteRole::accent, row));
        rows->addWidget(row);
        // Rows are stored in list order, so an index into modeRows() is also an index into the
        // given modes.
        m_rows << row;
        // Dividers go between rows and not after the last: three modes get them after positions 0
        // and 1, so the count ends at 2. An empty list gives no rows and a count of 0.
        if (hasDividerAfter(i, modes.size())) {
            rows->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity * 0.3, menu));
            ++m_dividers;
        }
    }
    indentRow->addWidget(menu, 1);
    column->addWidget(indent);
}

MockSidebar::MockSidebar(const QList<MockApp> &apps, const QList<MockKeyword> &keywords, QWidget *parent)
    : QWidget(parent)
{
    auto *row = hstack(this, 12);

    auto *sidebar = new QWidget(this);
    // The list keeps this width whatever the app names are, and the keyword table gets the rest of
    // the picture.
    sidebar->setFixedWidth(140);
    auto *column = vstack(sidebar, 4);
    auto *heading = new TintedLabel(tr("YOUR APPS"), Typography::systemFont(8.5, QFont::DemiBold),
                                    PaletteRole::tertiary, sidebar);
    heading->setContentsMargins(0, 0, 0, 2);
    column->addWidget(heading);
    for (const MockApp &app : apps) {
        // An unselected app gets the same shape at opacity 0, so its text lines up with the
        // selected row's and appRows() has one entry per app. The flag is read for each app
        // separately; nothing here limits it to one.
        auto *appRow = new FilledShape({PaletteRole::accent, app.selected ? 0.14 : 0.0, 6}, sidebar);
        auto *cells = hstack(appRow, 7, {6, 4, 6, 4});
        cells->addWidget(new MockIcon(app.iconColor, 16, appRow));
        cells->addWidget(new TintedLabel(app.name, Typography::systemFont(11, app.selected ? QFont::DemiBold : QFont::Normal),
                                         PaletteRole::primary, appRow));
        cells->addStretch(1);
        column->addWidget(appRow);
        m_rows << appRow;
    }
    auto *add = new QWidget(sidebar);
    auto *addRow = hstack(add, 6, {6, 2, 6, 0});
    addRow->addWidget(new SymbolMark(QStringLiteral("plus"), 9, PaletteRole::accent, add));
    addRow->addWidget(new TintedLabel(tr("Add App"), Typography::systemFont(10.5, QFont::Medium), PaletteRole::accent, add));
    addRow->addStretch(1);
    column->addWidget(add);
    // When the keyword table is taller than the app list, this stretch takes the extra height and
    // the rows stay together at the top.
    column->addStretch(1);

    row->addWidget(sidebar);
    row->addWidget(new HairlineDivider(Qt::Vertical, 0.08, this));
    // Aligned to the top, the table keeps its own height instead of spreading its rows over the
    // sidebar's.
    row->addWidget(new MockKeywordTable(keywords, this), 1, Qt::AlignTop);
}

MockSettingsList::MockSettingsList(const QList<MockTab> &tabs, QWidget *parent)
    : QWidget(parent)
{
    auto *column = vstack(this, 8);
    auto *strip = new QWidget(this);
    auto *stripRow = hstack(strip, 6);
    for (const MockTab &tab : tabs) {
        auto *shape = new FilledShape({PaletteRole::accent, tab.selected ? 0.1 : 0.0, 7}, strip);
        // The ignored width hint and the equal stretch below give each tab the same share of the
        // strip. Without them a longer title would make its tab wider.
        shape->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *stack = vstack(shape, 3, {0, 6, 0, 6});
        const PaletteRole tint = tab.selected ? PaletteRole::accent : PaletteRole::secondary;
        stack->addWidget(new SymbolMark(tab.symbol, 13, tint, shape), 0, Qt::AlignHCenter);
        stack->addWidget(new TintedLabel(tab.title, Typography::systemFont(9, tab.selected ? QFont::DemiBold : QFont::Normal),
                                         tint, shape),
                         0, Qt::AlignHCenter);
        stripRow->addWidget(shape, 1);
        m_tabs << shape;
    }
    column->addWidget(strip);
    column->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity * 0.4, this));
    // The labels are translated when the constructor runs, so a later language change does not
    // reach them.
    for (const QString &label : {tr("Automatically refresh stale keywords"), tr("Rebuild all market data weekly"),
                                 tr("Default storefront")}) {
        auto *row = new QWidget(this);
        auto *cells = hstack(row, 0, {0, 4, 0, 4});
        cells->addWidget(new TintedLabel(label, Typography::systemFont(11), PaletteRole::primary, row));
        cells->addStretch(1);
        // The toggle is a plain tinted shape with no state behind it, drawn alike in each row.
        auto *toggle = new FilledShape({PaletteRole::accent, 0.55}, row);
        toggle->setFixedSize(24, 13);
        cells->addWidget(toggle);
        column->addWidget(row);
    }
}

} // namespace Velmora::Views
