/*
 * Declares the tour's miniatures and the plain structs that feed them. A caller fills a list of
 * structs and passes it to the matching widget, which builds its children in the constructor; the
 * accessors then expose the parts for inspection. MockKeywordDetail takes no list and holds its
 * own samples. There are no setters, so showing other data means creating a new widget.
 */
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

namespace Velmora::Views {

class FilledShape;
class MockTable;

// Miniatures of the workspace window's parts, drawn from fixed sample data for the tour. They read
// nothing of the workspace and react to nothing.

struct MockApp
{
    QString name;
    QColor iconColor;
    // Tints the sidebar row and makes its name bolder. The ranking rows in MockKeywordDetail reuse
    // this struct without reading the flag.
    bool selected = false;
};

struct MockKeyword
{
    QString keyword;
    // Demand and difficulty run from 0 to 100: the ring prints the number and sweeps that
    // percentage of the circle.
    int demand = 0;
    int difficulty = 0;
    int rank = 0;
    // Shown as written, and its first character picks the colour, so a gain needs its plus sign.
    // An empty text counts as a loss.
    QString change;
};

// No field marks the current mode; MockViewModeMenu treats the first entry as current.
struct MockMode
{
    QString symbol;
    QString title;
    QString subtitle;
};

struct MockCompetitor
{
    QString name;
    QColor iconColor;
    // A percentage from 0 to 100, divided by 100 for the bar, unlike the fractions in MockTrend
    // and MockCategory.
    int overlap = 0;
    QString sharedTerms;
};

struct MockTrend
{
    QString term;
    // A fraction from 0 to 1, handed to the bar as it is.
    double score = 0;
};

struct MockCategory
{
    QString category;
    int demand = 0;
    // Also a fraction from 0 to 1, while demand beside it is a whole number up to 100.
    double compared = 0;
    // Text already formatted for display; nothing computes with it.
    QString revenue;
};

struct MockTab
{
    QString symbol;
    QString title;
    bool selected = false;
};

class MockKeywordTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockKeywordTable)

public:
    explicit MockKeywordTable(const QList<MockKeyword> &rows, QWidget *parent = nullptr);
    MockTable *table() const { return m_table; }
    // A change that begins with "+" is a gain; everything else reads as a loss.
    static bool isGain(const QString &change) { return change.startsWith(QLatin1Char('+')); }

private:
    MockTable *m_table;
};

class MockSidebar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockSidebar)

public:
    MockSidebar(const QList<MockApp> &apps, const QList<MockKeyword> &keywords, QWidget *parent = nullptr);
    // The highlight behind each app's row, in order; unselected rows have an empty one.
    QList<FilledShape *> appRows() const { return m_rows; }

private:
    // Not owned by the list: the shapes belong to their Qt parents and go when the sidebar does.
    QList<FilledShape *> m_rows;
};

class MockToolbar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockToolbar)

public:
    explicit MockToolbar(bool emphasizeViewMenu, QWidget *parent = nullptr);
    FilledShape *viewMenuPill() const { return m_viewMenu; }
    FilledShape *addButton() const { return m_add; }

private:
    FilledShape *m_viewMenu;
    FilledShape *m_add;
};

class MockViewModeMenu final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockViewModeMenu)

public:
    explicit MockViewModeMenu(const QList<MockMode> &modes, QWidget *parent = nullptr);
    MockToolbar *toolbar() const { return m_toolbar; }
    // Each mode's row, in order.
    QList<FilledShape *> modeRows() const { return m_rows; }
    int dividerCount() const { return m_dividers; }
    // A divider follows the row at this position.
    static bool hasDividerAfter(qsizetype position, qsizetype count) { return position < count - 1; }

private:
    MockToolbar *m_toolbar;
    QList<FilledShape *> m_rows;
    // One less than the number of modes, or 0 when there are none.
    int m_dividers = 0;
};

class MockKeywordDetail final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockKeywordDetail)

public:
    explicit MockKeywordDetail(QWidget *parent = nullptr);
    // The rating a ranking row at this position shows.
    static QString ratingText(int position);
};

class MockCompetitorTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockCompetitorTable)

public:
    explicit MockCompetitorTable(const QList<MockCompetitor> &rows, QWidget *parent = nullptr);
    MockTable *table() const { return m_table; }

private:
    MockTable *m_table;
};

class MockTrendingList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockTrendingList)

public:
    explicit MockTrendingList(const QList<MockTrend> &rows, QWidget *parent = nullptr);
    // This table has no header, so its header() is null.
    MockTable *table() const { return m_table; }

private:
    MockTable *m_table;
};

class MockCategoryTable final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockCategoryTable)

public:
    explicit MockCategoryTable(const QList<MockCategory> &rows, QWidget *parent = nullptr);
    MockTable *table() const { return m_table; }

private:
    MockTable *m_table;
};

class MockSettingsList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MockSettingsList)

public:
    explicit MockSettingsList(const QList<MockTab> &tabs, QWidget *parent = nullptr);
    QList<FilledShape *> tabs() const { return m_tabs; }

private:
    QList<FilledShape *> m_tabs;
};

} // namespace Velmora::Views
