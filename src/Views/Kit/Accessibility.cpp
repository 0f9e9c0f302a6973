/*
 * Gives assistive tools an interface for custom widgets that the toolkit cannot describe by
 * itself. A factory registered with QAccessible serves two kinds: widgets with a stored
 * description, whose texts come from callbacks, and lazy row lists, read as a tree of rows and
 * cells. That tree is made on demand: a parent registers a child when first asked for it, keeps
 * its id and deletes it in its own destructor. Rows are known by row id, not position, so the
 * current index is looked up anew for each request.
 */
#include "Views/Kit/Accessibility.h"

#include "Views/Kit/LazyRowList.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>

namespace Velmora::Views {
namespace {

const char *const descriptionProperty = "velmoraAccessibleDescription";

// Being a QObject lets a widget property hold it, a QPointer watch it and the widget own it as its
// parent. It declares no Q_OBJECT macro, so it is recognised by dynamic_cast and not by
// qobject_cast.
class Description final : public QObject
{
public:
    Description(QAccessible::Role role, std::function<QString()> name, std::function<QString()> value, QObject *parent)
        : QObject(parent), role(role), name(std::move(name)), value(std::move(value))
    {}

    QAccessible::Role role;
    std::function<QString()> name;
    std::function<QString()> value;
};

// Takes its role once, at construction, but calls the name and value callbacks on each request, so
// the texts follow the widget's current state.
class DescribedAccessible final : public QAccessibleWidget
{
public:
    DescribedAccessible(QWidget *widget, const Description &description)
        : QAccessibleWidget(widget, description.role), m_description(&description)
    {}

    // A described button stays one a reader can press.
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (button())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &action) override
    {
        // Goes through click(), so a press from a reader emits the same signals as a real one and
        // does nothing on a disabled button.
        if (action == pressAction() && button())
            button()->click();
        else
            QAccessibleWidget::doAction(action);
    }

    QString text(QAccessible::Text t) const override
    {
        // A name set on the widget itself wins; the callback is used only while that name is
        // empty.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty() && m_description && m_description->name)
            return m_description->name();
        if (t == QAccessible::Value && m_description && m_description->value)
            return m_description->value();
        return QAccessibleWidget::text(t);
    }

private:
    QAbstractButton *button() const { return qobject_cast<QAbstractButton *>(widget()); }

    // Becomes null when the description is deleted, which is why text() tests it before each use
    // and otherwise falls back to the toolkit's answer.
    QPointer<const Description> m_description;
};

// A lazy row list is read as a table when its columns have headers, else as a list; every row is
// there, built or not, and carries its texts as cells.
bool isTable(const LazyRowList &list)
{
    return !list.columnHeaders().isEmpty();
}

// A part of a lazy row list that has no widget of its own: a row or one of its cells.
class ListPartAccessible : public QAccessibleInterface
{
public:
    ListPartAccessible(LazyRowList *list, qint64 row) : m_list(list), m_row(row) {}

    qint64 rowId() const { return m_row; }
    // A part outlives its row: once the list is gone or no longer holds the id, the interface
    // still exists but reports itself invalid, and the methods below then give empty answers.
    bool isValid() const override { return m_list && m_list->indexOf(m_row) >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QVector<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation = QAccessible::AllRelations) const override
    {
        return {};
    }
    void setText(QAccessible::Text, const QString &) override {}

protected:
    QPointer<LazyRowList> m_list;
    qint64 m_row;
};

class CellAccessible final : public ListPartAccessible
{
public:
    CellAccessible(LazyRowList *list, qint64 row, int column) : ListPartAccessible(list, row), m_column(column) {}

    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name) {
            // A row may have fewer texts than the column asked for, and the cell's name is then
            // empty. The column's header serves as its description.
            const QStringList texts = m_list->cellTexts(m_row);
            return m_column < texts.size() ? texts[m_column] : QString();
        }
        if (t == QAccessible::Description && m_column < m_list->columnHeaders().size())
            return m_list->columnHeaders()[m_column];
        return {};
    }
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        // A row without a built widget is reported as invisible, yet its cells still give their
        // texts, because those come from the list and not from the widget.
        state.invisible = !isValid() || !m_list->rowWidget(m_row);
        return state;
    }

private:
    int m_column;
};

class RowAccessible final : public ListPartAccessible
{
public:
    using ListPartAccessible::ListPartAccessible;
    // Cells have no QObject whose destruction would make the toolkit drop them, so the row that
    // registered them must delete them.
    ~RowAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessibleInterface *parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface *child(int index) const override
    {
        if (!isValid() || !isTable(*m_list) || index < 0 || index >= childCount())
            return nullptr;
        // Slots are added up to the index asked for, and 0 marks a cell not made yet. Asking for
        // cell 3 first gives four slots, the first three still 0.
        if (index >= m_cells.size())
            m_cells.resize(index + 1, 0);
        if (!m_cells[index])
            m_cells[index] = QAccessible::registerAccessibleInterface(new CellAccessible(m_list, m_row, index));
        return QAccessible::accessibleInterface(m_cells[index]);
    }
    int childCount() const override
    {
        return isValid() && isTable(*m_list) ? int(m_list->cellTexts(m_row).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Compares only with cells already made, since a caller can hold no others; anything else
        // gives -1.
        for (int i = 0; i < m_cells.size(); ++i) {
            if (m_cells[i] && QAccessible::accessibleInterface(m_cells[i]) == child)
                return i;
        }
        return -1;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        QStringList texts = m_list->cellTexts(m_row);
        // Empty texts are dropped so that the reader hears no stray separators: "pomodoro", "" and
        // "7" become "pomodoro, 7".
        texts.removeAll(QString());
        return texts.join(QStringLiteral(", "));
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const int index = m_list->indexOf(m_row);
        QWidget *viewport = m_list->viewport();
        // Worked out from the list's geometry, so a row without a widget has a place too. A row
        // top of 520 with a scroll offset of 100 gives 420 in the viewport, and the result may lie
        // outside the visible part.
        const QRect local(0, m_list->rowTop(index) - m_list->scrollOffset(), viewport->width(), m_list->rowHeight());
        return QRect(viewport->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() && isTable(*m_list) ? QAccessible::Row : QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.selectable = true;
        state.focusable = true;
        state.invisible = !isValid() || !m_list->rowWidget(m_row);
        // Keyboard focus stays on the list widget, so the current row is reported as the focused
        // one while the list has it.
        state.focused = isValid() && m_list->hasFocus() && m_list->currentId() == m_row;
        state.active = state.focused;
        return state;
    }

private:
    mutable QVector<QAccessible::Id> m_cells;
};

QAccessibleInterface *CellAccessible::parent() const
{
    if (!m_list)
        return nullptr;
    // Asks the list's interface for the row, which returns the registered one, so that parent and
    // child agree on the same object.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(m_list.data());
    const int index = m_list->indexOf(m_row);
    return list && index >= 0 ? list->child(index) : nullptr;
}

QRect CellAccessible::rect() const
{
    // A cell has no geometry of its own here and reports the rectangle of its whole row, or an
    // empty one if the row is gone.
    const QAccessibleInterface *row = parent();
    return row ? row->rect() : QRect();
}

class LazyRowListAccessible final : public QAccessibleWidget
{
public:
    explicit LazyRowListAccessible(LazyRowList *list)
        : QAccessibleWidget(list, isTable(*list) ? QAccessible::Table : QAccessible::List)
    {}
    ~LazyRowListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    LazyRowList *list() const { return static_cast<LazyRowList *>(widget()); }

    // Decided on each call, so headers set after the interface was made still turn a list into a
    // table.
    QAccessible::Role role() const override { return isTable(*list()) ? QAccessible::Table : QAccessible::List; }
    int childCount() const override { return list()->rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= list()->rowCount())
            return nullptr;
        const qint64 id = list()->rowIds()[index];
        // Keyed by row id, so a row keeps its interface when sorting or filtering moves it. A new
        // id starts at 0, and the reference writes the registered id straight into the hash.
        QAccessible::Id &cached = m_rows[id];
        if (!cached)
            cached = QAccessible::registerAccessibleInterface(new RowAccessible(list(), id));
        return QAccessible::accessibleInterface(cached);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (const auto *row = dynamic_cast<const RowAccessible *>(child))
            return list()->indexOf(row->rowId());
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint local = list()->viewport()->mapFromGlobal(QPoint(x, y));
        const int index = list()->rowAt(local.y());
        // The row is found from the height alone, so the viewport check is needed to reject points
        // beside it.
        return index >= 0 && list()->viewport()->rect().contains(local) ? child(index) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int index = list()->currentIndex();
        return list()->hasFocus() && index >= 0 ? child(index) : nullptr;
    }

private:
    mutable QHash<qint64, QAccessible::Id> m_rows;
};

// The toolkit calls this with the object's class name and then those of its base classes, until
// some factory answers; null passes the request on. Matching the list's name therefore also serves
// its subclasses, while a description is accepted only for the widget's own class, the first one
// tried.
QAccessibleInterface *factory(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(LazyRowList::staticMetaObject.className()))
        return new LazyRowListAccessible(static_cast<LazyRowList *>(widget));
    const auto *description = dynamic_cast<const Description *>(widget->property(descriptionProperty).value<QObject *>());
    if (description && className == QLatin1String(widget->metaObject()->className()))
        return new DescribedAccessible(widget, *description);
    return nullptr;
}

} // namespace

void Accessibility::installFactory()
{
    // A static local is initialised only once, so repeated calls, such as one for each described
    // widget, register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void Accessibility::describe(QWidget *widget, QAccessible::Role role, std::function<QString()> name,
                             std::function<QString()> value)
{
    // Has to come before the interface query below, which would otherwise make the toolkit's
    // standard interface for the widget.
    installFactory();
    delete widget->property(descriptionProperty).value<QObject *>();
    // The widget is the parent and so deletes the description with itself; callers have nothing to
    // free. Anything the callbacks capture must last as long as the widget.
    auto *description = new Description(role, std::move(name), std::move(value), widget);
    widget->setProperty(descriptionProperty, QVariant::fromValue<QObject *>(description));
    // A name or text set earlier may have made the toolkit's interface already: it gives way.
    QAccessibleInterface *existing = QAccessible::queryAccessibleInterface(widget);
    if (existing && !dynamic_cast<DescribedAccessible *>(existing))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

} // namespace Velmora::Views
