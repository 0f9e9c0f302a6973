#include "Views/Kit/Accessibility.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/audit/AccessibilityAudit.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <numeric>

using namespace Velmora::Views;

namespace {

QStringList textsOf(const QList<ScreenAudit::Finding> &findings)
{
    QStringList texts;
    for (const ScreenAudit::Finding &finding : findings)
        texts.append(finding.text + QStringLiteral(": ") + finding.detail);
    return texts;
}

// A painted control: a button without text, and a focusable panel of its own.
class SymbolButton final : public QAbstractButton
{
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent *) override {}
};

// A control that paints its choices itself, known to the toolkit only as a widget of its own class.
class PaintedPicker final : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;
};

TEST(AccessibilityAudit, FindsControlsAReaderCannotNameAndPassesThemOnceDescribed)
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *named = new QPushButton(QStringLiteral("Export"), &window);
    auto *symbol = new SymbolButton(&window);
    symbol->setToolTip(QStringLiteral("Refresh rankings"));
    auto *panel = new QWidget(&window);
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setAccessibleName(QStringLiteral("Appearance"));
    auto *hidden = new SymbolButton(&window);
    auto *label = new QLabel(QStringLiteral("Not a control"), &window);
    for (QWidget *widget : {static_cast<QWidget *>(named), static_cast<QWidget *>(symbol), panel,
                            static_cast<QWidget *>(hidden), static_cast<QWidget *>(label)})
        column->addWidget(widget);
    window.show();
    hidden->hide();

    EXPECT_EQ(textsOf(ScreenAudit::unnamedControls(&window, QStringLiteral("fixture"))),
              (QStringList{"Refresh rankings: no name", "Appearance: no role: read as a bare panel"}))
        << "a tooltip is not a name; a name without a role is a bare panel";

    // Described before their interfaces are first asked for, as the controls do in their constructors.
    SymbolButton described(&window);
    Accessibility::describe(&described, QAccessible::Button, [&] { return described.toolTip(); });
    described.setToolTip(QStringLiteral("Sort keywords"));
    PaintedPicker picker(&window);
    picker.setFocusPolicy(Qt::StrongFocus);
    picker.setAccessibleName(QStringLiteral("Appearance"));
    Accessibility::describe(&picker, QAccessible::ComboBox, {}, [] { return QStringLiteral("Dark"); });
    column->addWidget(&described);
    column->addWidget(&picker);
    described.show();
    picker.show();
    symbol->hide();
    panel->hide();
    EXPECT_EQ(textsOf(ScreenAudit::unnamedControls(&window, QStringLiteral("fixture"))), QStringList{});

    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(&described);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Sort keywords")) << "read when asked";
    EXPECT_EQ(button->role(), QAccessible::Button);
    int clicks = 0;
    QObject::connect(&described, &QAbstractButton::clicked, [&] { ++clicks; });
    ASSERT_NE(button->actionInterface(), nullptr);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 1) << "a described button can still be pressed by a reader";
    QAccessibleInterface *choice = QAccessible::queryAccessibleInterface(&picker);
    EXPECT_EQ(choice->text(QAccessible::Value), QStringLiteral("Dark"));
}

TEST(AccessibilityAudit, EveryRowOfALazyListIsACellARowOrAnItemBuiltOrNot)
{
    LazyRowList list(40);
    list.setFactory([](QWidget *parent) { return new QLabel(parent); });
    QList<qint64> ids(5000);
    std::iota(ids.begin(), ids.end(), 1);
    list.setRowIds(ids);
    list.resize(300, 400);
    list.show();
    const auto phrase = [](qint64 id) { return QStringLiteral("phrase %1").arg(id); };

    // Without cell texts the rows are list items; with column headers the list is a table.
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    list.setCellTexts([&](qint64 id) { return QStringList{phrase(id), QString::number(id * 2)}; },
                      {QStringLiteral("Keyword"), QStringLiteral("Demand")});
    EXPECT_EQ(iface->role(), QAccessible::Table);
    ASSERT_EQ(iface->childCount(), 5000);
    EXPECT_LT(list.liveWidgetCount(), 30) << "reading the rows builds none";

    QAccessibleInterface *row = iface->child(4321);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->role(), QAccessible::Row);
    EXPECT_EQ(row->parent(), iface);
    EXPECT_EQ(iface->indexOfChild(row), 4321);
    ASSERT_EQ(row->childCount(), 2);
    QAccessibleInterface *cell = row->child(0);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(cell->text(QAccessible::Name), phrase(4322));
    EXPECT_EQ(cell->parent(), row);
    EXPECT_EQ(row->child(1)->text(QAccessible::Description), QStringLiteral("Demand"));
    EXPECT_TRUE(row->state().invisible) << "far out of view";
    EXPECT_FALSE(iface->child(0)->state().invisible);

    QStringList wanted{phrase(1), phrase(2500), phrase(5000)};
    EXPECT_EQ(ScreenAudit::unreachableTexts(&list, wanted, QStringLiteral("fixture")).size(), 0);
    wanted.append(QStringLiteral("never added"));
    EXPECT_EQ(textsOf(ScreenAudit::unreachableTexts(&list, wanted, QStringLiteral("fixture"))),
              QStringList{"never added: no cell or list item carries it"});

    // Rows that leave the list are no longer valid; the interface follows the new rows.
    list.setRowIds({7, 8});
    EXPECT_FALSE(row->isValid());
    EXPECT_EQ(iface->childCount(), 2);
    EXPECT_EQ(iface->child(1)->child(0)->text(QAccessible::Name), phrase(8));
}

} // namespace

#include "AccessibilityAuditTest.moc"
