#pragma once

#include "Model/AppKeywordRank.h"
#include "Research/RankingScanState.h"
#include "Store/Workspace.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QStackedWidget;

namespace Velmora::Model {
class Keyword;
class TrackedApp;
}

namespace Velmora::Views {

class EmptyRankingState;
class LazyRowList;
class LinearProgress;
class LoadingStatusLabel;
class RankSectionHeader;
class RankingRow;
class ScanningState;
class SheetButton;

// "Ranking For": the terms a tracked app already ranks for in live App Store search, and the
// probed ones it misses, as the app's ranking sweep finds them. Starts the sweep when shown (and
// again when the app's sweep key changes), shows its place in the queue and its progress, stops and
// rescans it, loads the money figures of every term it lists and tracks its findings: all found
// terms not tracked yet, or one term by a double click, which then opens the keyword.
//
// Everything reads the sweep's storefront (the app's own): the money cells, which found terms count
// as tracked, the double click's keyword and the subtitle's storefront name.
class RankingForView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingForView)

public:
    using OpenKeyword = std::function<void(Model::Keyword *)>;

    RankingForView(Store::Workspace &workspace, Model::TrackedApp *app, OpenKeyword onOpenKeyword,
                   QWidget *parent = nullptr);
    ~RankingForView() override;

    // What fills the area under the header, the first that holds: results (also before any sweep,
    // when only the column titles show), the scanning display, the failed display, nothing found.
    enum class MainArea { results, scanning, failed, nothingFound };
    static MainArea mainArea(const Research::RankingScanState &state);
    static bool hasResults(const Research::RankingScanState &state);
    // The found terms, in order, that the app has no keyword for in the storefront (exact text).
    static QList<Model::AppKeywordRank> untrackedFound(const Research::RankingScanState &state,
                                                       const Model::TrackedApp &app, const QString &countryCode);
    // "Next in line", "Waiting, 2 ahead"; none when not waiting.
    static std::optional<QString> queueText(int place);
    static QString titleText(const QString &appName);
    static QString subtitleText(const Research::RankingScanState &state, const QString &storefrontName,
                                int untrackedCount);
    // The header's status while running, and the footer's: the queue text, else the sweep's progress.
    static QString statusText(const Research::RankingScanState &state, const std::optional<QString> &queued);
    // The footer bar: checked of total, 0 while the total is unknown.
    static double footerProgress(const Research::RankingScanState &state);
    static QString nothingFoundMessage(const QString &appName, qint64 trackId);
    static QString failedTitle();
    static QString failedMessage();

    // The task's identity: the app's sweep key (none once the app is gone).
    QString sweepKey() const { return m_sweepKey; }
    // For tests and the gallery: what the screen shows.
    MainArea shownArea() const { return m_shownArea; }
    QString subtitle() const;
    QLabel *titleLabel() const { return m_title; }
    LoadingStatusLabel *statusLabel() const { return m_status; }
    QAbstractButton *stopButton() const;
    SheetButton *trackAllButton() const { return m_trackAll; }
    SheetButton *rescanButton() const { return m_rescan; }
    ScanningState *scanningState() const { return m_scanning; }
    EmptyRankingState *emptyState() const { return m_empty; }
    LazyRowList *list() const { return m_list; }
    RankSectionHeader *foundHeader() const { return m_foundHeader; }
    RankSectionHeader *missedHeader() const { return m_missedHeader; }
    QWidget *footer() const { return m_footer; }
    LinearProgress *footerBar() const { return m_footerBar; }
    QLabel *footerText() const { return m_footerText; }
    // The row showing the term (found terms first), or null while it is not built.
    RankingRow *rowFor(const QString &term) const;

    // "Track all": tracks the untracked found terms with their figures.
    void trackAll();
    // The double click of a row: tracks the term unless tracked, then opens its keyword.
    void openTerm(const Model::AppKeywordRank &rank);
    // Re-derives everything from the stores.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rekey();
    void startTask();
    void refreshRows(const Research::RankingScanState &state);
    QString countryCode() const;

    Store::Workspace &m_workspace;
    Store::AppStore &m_store;
    QPointer<Model::TrackedApp> m_app;
    OpenKeyword m_onOpenKeyword;
    QString m_sweepKey;
    MainArea m_shownArea = MainArea::results;

    QLabel *m_title;
    QLabel *m_subtitle;
    LoadingStatusLabel *m_status;
    QAbstractButton *m_stop;
    SheetButton *m_trackAll;
    SheetButton *m_rescan;
    QStackedWidget *m_stack;
    QWidget *m_results;
    ScanningState *m_scanning;
    EmptyRankingState *m_empty;
    LazyRowList *m_list;
    RankSectionHeader *m_foundHeader;
    RankSectionHeader *m_missedHeader;
    QWidget *m_footer;
    LinearProgress *m_footerBar;
    QLabel *m_footerText;
    // Row ids by term, found and missed apart, and what each id shows.
    QHash<QString, qint64> m_foundIds;
    QHash<QString, qint64> m_missedIds;
    QHash<qint64, Model::AppKeywordRank> m_ranks;
    qint64 m_nextId = 1;
};

} // namespace Velmora::Views
