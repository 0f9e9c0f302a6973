#pragma once

#include "Research/TrendingKeyword.h"
#include "Store/Workspace.h"
#include "Views/Rankings/TermRankingSheet.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class KeywordClipboard;
}

namespace Velmora::Views {

class LazyRowList;
class LoadingStatusLabel;
class SheetButton;
class TrendingKeywordRow;

// "Trending": the searches related to one tracked app's keywords, with their demand, live signal,
// niche relevance and confidence. Starts the app's trending analysis when shown and again when the
// app's key (its storefront) changes; "Regenerate" runs it again while the list already found
// stays on screen. A click on a term opens the apps ranking for it. The list itself lives in the
// trending store under the app's key; the view keeps none.
class TrendingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendingView)

public:
    enum class Content { loading, empty, table };

    TrendingView(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                 Model::TrackedApp *app, QWidget *parent = nullptr);
    ~TrendingView() override;

    // Loading while a list is still to come (none held, and running or not tried yet), the table
    // for a list of one term or more, else the empty state.
    static Content content(bool due, const std::optional<QList<Research::TrendingKeyword>> &list);

    // The task's identity: the app's key (empty once the app is gone).
    QString appKey() const { return m_key; }
    Content shownContent() const { return m_shown; }
    LoadingStatusLabel *statusLabel() const { return m_status; }
    SheetButton *regenerateButton() const { return m_regenerate; }
    LazyRowList *list() const { return m_list; }
    // The row showing the term, or null while it is not built.
    TrendingKeywordRow *rowFor(const QString &term) const;
    // The term ranking sheet while it is open.
    TermRankingSheet *rankingSheet() const { return m_sheet; }

    // Runs the analysis again even when a list is held.
    void regenerate();
    void openRanking(const QString &term);
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rekey();
    void startTask(bool force);

    Store::Workspace &m_workspace;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    QPointer<Model::TrackedApp> m_app;
    QString m_key;
    Content m_shown = Content::loading;
    QList<Research::TrendingKeyword> m_terms;

    LoadingStatusLabel *m_status;
    SheetButton *m_regenerate;
    QStackedWidget *m_stack;
    QWidget *m_loading;
    QWidget *m_empty;
    QWidget *m_table;
    LazyRowList *m_list;
    QPointer<TermRankingSheet> m_sheet;
};

} // namespace Velmora::Views
