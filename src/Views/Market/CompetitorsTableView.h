#pragma once

#include "Research/Competitor.h"
#include "Store/Workspace.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class CompetitorColumnTitles;
class CompetitorRow;
class LazyRowList;
class LoadingStatusLabel;
class SheetButton;
class TextCell;

// "Competitors": the apps that rank alongside one tracked app across its terms, as the competitor
// store finds them. Starts the app's competitor load when shown and again when the app's key (its
// storefront) changes; "Regenerate" runs it anew while the rows already found stay on screen. A
// row's "Keywords" hands its competitor to `onExtract` (the window opens the gap sheet); its "+"
// tracks the competitor. The list lives in the store under the app's key; the view keeps none.
class CompetitorsTableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorsTableView)

public:
    using Extract = std::function<void(const Research::Competitor &)>;
    enum class Content { waiting, empty, table };

    CompetitorsTableView(Store::Workspace &workspace, Model::TrackedApp *app, Extract onExtract,
                         QWidget *parent = nullptr);
    ~CompetitorsTableView() override;

    // Waiting while a list is still to come (none held, and loading or not tried yet), the table
    // for a list of one competitor or more, else the empty state.
    static Content content(bool due, const std::optional<QList<Research::Competitor>> &list);
    // The status bar's sentence for the number of the app's keywords in its own storefront.
    static QString explanation(int keywordCount);

    // The app key the view reads under (empty once the app is gone).
    QString appKey() const { return m_key; }
    Content shownContent() const { return m_shown; }
    TextCell *explanationLabel() const { return m_explanation; }
    LoadingStatusLabel *statusLabel() const { return m_status; }
    SheetButton *regenerateButton() const { return m_regenerate; }
    CompetitorColumnTitles *columnTitles() const { return m_titles; }
    LazyRowList *list() const { return m_list; }
    // Scrolls the titles and rows sideways when the page is narrower than the table.
    QScrollArea *horizontalScroller() const { return m_scroller; }
    // The row showing the competitor, or null while it is not built.
    CompetitorRow *rowFor(qint64 trackId) const;

    // Computes the competitors anew; the rows shown stay until the first new list arrives.
    void regenerate();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    void rekey();
    void startTask(bool force);
    int keywordsInStorefront() const;

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    Extract m_onExtract;
    QString m_key;
    Content m_shown = Content::waiting;
    QList<Research::Competitor> m_competitors;
    int m_termsUsed = 0;

    TextCell *m_explanation;
    LoadingStatusLabel *m_status;
    SheetButton *m_regenerate;
    QStackedWidget *m_stack;
    QWidget *m_waiting;
    QWidget *m_empty;
    QWidget *m_table;
    QScrollArea *m_scroller;
    CompetitorColumnTitles *m_titles;
    LazyRowList *m_list;
};

} // namespace Velmora::Views
