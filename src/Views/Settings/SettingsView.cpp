/*
 * Fills a tab widget of fixed size with the pages from the four tab makers and labels them from a
 * static table of titles and symbols. Page, title and icon are matched by position alone, so the
 * table and the list of pages must keep the same order. The icons are images drawn in a palette
 * colour, so they are drawn again when the palette changes.
 */
#include "Views/Settings/SettingsView.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Settings/SettingsTabs.h"

#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

// The list is built on the first call and kept, so titles stay in the language that was active
// then.
const QList<SettingsView::Tab> &SettingsView::tabs()
{
    static const QList<Tab> list{
        {tr("General"), QStringLiteral("gearshape")},
        {tr("Intelligence"), QStringLiteral("sparkles")},
        {tr("Connections"), QStringLiteral("app.connected.to.app.below.fill")},
        {tr("Apple Search Ads"), QStringLiteral("chart.bar.doc.horizontal")},
    };
    return list;
}

namespace {

// Centres the tab bar. A style of the tab widget and its bar alone: a style sheet here would put every page
// under the style-sheet style, whose palettes no longer follow a change of appearance.
class CentredTabsStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_TabBar_Alignment)
            return Qt::AlignCenter;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QWidget *makeEmptySettingsTab(QWidget *parent)
{
    return new QWidget(parent);
}

SettingsView::SettingsView(const SettingsContext &context, QWidget *parent) : QWidget(parent)
{
    setFixedSize(viewWidth, viewHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setAccessibleName(tr("Settings"));
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);
    m_tabs->tabBar()->setExpanding(false);
    auto *centred = new CentredTabsStyle(QStringLiteral("Fusion"));
    // setStyle() does not take ownership; as a child of the tab widget, the style is deleted with
    // it.
    centred->setParent(m_tabs);
    m_tabs->setStyle(centred);
    // A style set on a widget does not pass to its children, so the bar needs its own call.
    m_tabs->tabBar()->setStyle(centred);
    column->addWidget(m_tabs);
    const QList<QWidget *> pages{makeGeneralSettingsTab(context, m_tabs), makeIntelligenceSettingsTab(context, m_tabs),
                                 makeConnectionsSettingsTab(context, m_tabs), makeASASettingsTab(context, m_tabs)};
    for (qsizetype at = 0; at < pages.size(); ++at)
        m_tabs->addTab(pages[at], tabs()[at].title);
    m_tabs->setCurrentIndex(0);
    // Must follow the loop above, as applyIcons() only reaches tabs already added.
    applyIcons();
}

// An index outside the tabs gives null, as QTabWidget::widget() does.
QWidget *SettingsView::page(int index) const
{
    return m_tabs->widget(index);
}

void SettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyIcons();
}

void SettingsView::applyIcons()
{
    const qreal dpr = devicePixelRatioF();
    const QColor colour = Palette::secondary(palette());
    for (qsizetype at = 0; at < tabs().size() && at < m_tabs->count(); ++at)
        m_tabs->setTabIcon(int(at), QIcon(QPixmap::fromImage(Symbols::image(tabs()[at].symbol, 16, colour, dpr))));
}

} // namespace Velmora::Views
