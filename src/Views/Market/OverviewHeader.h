#pragma once

#include "Views/Market/OverviewLayout.h"

#include <QAbstractButton>
#include <QHash>
#include <QWidget>

class QHBoxLayout;

namespace Velmora::Views {

// A column title of the category overview that sorts by its column: the title and, in the sorted
// column only, an up or down chevron, both in the accent colour there and secondary elsewhere.
class OverviewSortButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewSortButton)

public:
    enum class State { none, ascending, descending };

    explicit OverviewSortButton(const QString &title, QWidget *parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state = State::none;
};

// The header row of the category overview: one title per column, sized as the rows' cells, with a
// help dot each; the figure columns sort the table.
class OverviewHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewHeader)

public:
    explicit OverviewHeader(QWidget *parent = nullptr);

    // Lays the titles out for the widths and marks the sorted column (a SortKey as a number).
    void arrange(const OverviewLayout &layout, int sortKey, bool ascending);
    // Room kept free at the trailing end, over the rows' scroll bar.
    void setTrailingInset(int inset);
    OverviewSortButton *sortButton(int sortKey) const { return m_buttons.value(sortKey); }

signals:
    void sortClicked(int sortKey);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addSortable(int key, const QString &title, int width, bool rightSide, const QString &dotTitle,
                     const QString &help, int sortKey, bool ascending);
    void addPlain(const QString &title, int width, const QString &dotTitle, const QString &help, bool stretches);

    QHBoxLayout *m_row = nullptr;
    QHash<int, OverviewSortButton *> m_buttons;
    int m_inset = 0;
};

} // namespace Velmora::Views
