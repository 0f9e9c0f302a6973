/*
 * Walks a live widget tree and its accessibility interfaces and reports what a screen reader could
 * not name or reach. One check goes through the widgets and asks each for its interface; the other
 * goes through the interfaces below root, which may include items that have no widget of their
 * own. Both return findings that carry the object path of the widget concerned.
 */
#include "Views/Kit/audit/AccessibilityAudit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTextEdit>
#include <QWidget>

namespace Velmora::Views::ScreenAudit {
namespace {

bool takesInput(const QWidget *widget)
{
    if (qobject_cast<const QScrollBar *>(widget))
        return false; // a scroll bar is named by what it scrolls
    // The type tests catch controls that are left out of the Tab order but still answer the mouse,
    // such as a button with no focus policy.
    return (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractButton *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QAbstractSpinBox *>(widget);
}

// The names of the cells and list items under the interface, at most depth levels down.
void collectItemNames(QAccessibleInterface *iface, int depth, QSet<QString> &names)
{
    // The depth limit ends the recursion on very deep trees. A null interface adds nothing, so a
    // root without one makes every text count as unreachable.
    if (!iface || depth < 0)
        return;
    const QAccessible::Role role = iface->role();
    if (role == QAccessible::Cell || role == QAccessible::ListItem)
        names.insert(iface->text(QAccessible::Name));
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i)
        collectItemNames(iface->child(i), depth - 1, names);
}

} // namespace

QList<Finding> unnamedControls(QWidget *root, const QString &screen)
{
    QList<Finding> found;
    QList<QWidget *> widgets{root};
    widgets += root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        // The window test leaves out the contents of dialogs that are children of root but
        // separate windows.
        if (!widget->isVisible() || !widget->isEnabled() || widget->window() != root->window() || !takesInput(widget))
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface)
            continue;
        const QString name = iface->text(QAccessible::Name).trimmed();
        const QString tip = widget->toolTip();
        // The name was trimmed, so one made of spaces counts as missing; the tool tip goes into
        // the finding to help tell which control it is.
        if (name.isEmpty())
            found.append({QStringLiteral("unnamed control"), screen, objectPath(widget), tip, QStringLiteral("no name")});
        else if ((widget->focusPolicy() & Qt::TabFocus) && iface->role() == QAccessible::Client && iface->childCount() == 0)
            found.append({QStringLiteral("unnamed control"), screen, objectPath(widget), name,
                          QStringLiteral("no role: read as a bare panel")});
    }
    return found;
}

QList<Finding> unreachableTexts(QWidget *root, const QStringList &texts, const QString &screen)
{
    QSet<QString> names;
    collectItemNames(QAccessible::queryAccessibleInterface(root), 64, names);
    QList<Finding> found;
    for (const QString &text : texts) {
        // The match is exact: case, spaces and line breaks have to agree with the accessible name.
        if (!names.contains(text))
            found.append({QStringLiteral("unreachable text"), screen, objectPath(root), text,
                          QStringLiteral("no cell or list item carries it")});
    }
    return found;
}

} // namespace Velmora::Views::ScreenAudit
