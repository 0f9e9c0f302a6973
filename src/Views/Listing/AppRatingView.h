#pragma once

#include "Listing/AppRatingReport.h"
#include "Listing/ListingTrend.h"
#include "Services/LLMTypes.h"
#include "Store/Workspace.h"
#include "Views/Listing/AppRatingHistoryView.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class AppRatingComponents;
class AppRatingFindings;
class AppRatingHeadline;
class AppRatingKeywordsView;
class BalanceNote;
class MiniSpinner;
class SheetButton;
class ThemedLabel;

// "App Rating": the listing report of one tracked app in its storefront. Measures the app's product
// page and its place in its category (through the listing store, which builds, caches and saves
// the report), then shows the score with its band, its history, its components, the app's standing
// on its keywords, a written verdict from the language model on request, and the listing checks.
// Loads when shown and again when the app's report key (its storefront) changes; a load or an
// analysis that ends after the key changed, or after the page has gone, writes nothing here.
class AppRatingView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingView)

public:
    // A cached verdict is shown while younger than this, in seconds (30 days).
    static constexpr double verdictMaxAge = 2592000;

    AppRatingView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent = nullptr);
    ~AppRatingView() override;

    // The report key the page loads for: the app's id and storefront (empty once the app is gone).
    QString reportKey() const { return m_key; }
    const std::optional<Listing::AppRatingReport> &report() const { return m_report; }
    const QList<RatingReading> &history() const { return m_history; }
    const std::optional<Listing::ARTrend> &trend() const { return m_trend; }
    const std::optional<Listing::ARKeywordStanding> &standing() const { return m_standing; }
    const std::optional<Services::ListingVerdict> &verdict() const { return m_verdict; }
    bool isReviewing() const { return m_reviewing; }
    bool isRebuilding() const { return m_rebuilding; }

    // What the analysis area shows.
    enum class AnalysisArea { nothing, progress, verdict, prompt };
    AnalysisArea analysisArea() const { return m_area; }
    static AnalysisArea analysisAreaFor(bool reviewing, const std::optional<Services::ListingVerdict> &verdict,
                                        const QString &engineStatus);

    // The verdict cache key of a report: its app, its storefront and its score.
    static QString verdictKey(const Listing::AppRatingReport &report);

    // Runs the load (with the rebuild flag: measured afresh) / the analysis; each ends on its own.
    void load(bool rebuild);
    void analyse();
    // Takes the workspace to the keyword table of the same app.
    void openKeywords();

    // Parts, for tests and the gallery.
    SheetButton *remeasureButton() const { return m_remeasure; }
    bool showsReading() const;
    QString subtitleText() const;
    QString readingTextShown() const;
    AppRatingHeadline *headline() const { return m_headline; }
    BalanceNote *balanceNote() const { return m_balance; }
    AppRatingHistoryView *historyView() const { return m_historyView; }
    AppRatingComponents *components() const { return m_components; }
    AppRatingKeywordsView *keywordsView() const { return m_keywords; }
    AppRatingFindings *findings() const { return m_findings; }
    QWidget *analysisWidget() const { return m_analysis; }
    QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<void> runLoad(QPointer<AppRatingView> view, bool rebuild);
    static QCoro::Task<void> runAnalysis(QPointer<AppRatingView> view);
    // Steps after the build: the report and everything read from it, without awaiting.
    void takeReport(const std::optional<Listing::AppRatingReport> &report);
    void rekey();
    void refresh();
    void refreshAnalysis();

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    QString m_key;
    bool m_shownOnce = false;
    int m_loadsRunning = 0;

    std::optional<Listing::AppRatingReport> m_report;
    QList<RatingReading> m_history;
    std::optional<Listing::ARTrend> m_trend;
    std::optional<Listing::ARKeywordStanding> m_standing;
    std::optional<Services::ListingVerdict> m_verdict;
    bool m_reviewing = false;
    bool m_rebuilding = false;
    AnalysisArea m_area = AnalysisArea::nothing;

    ThemedLabel *m_name;
    ThemedLabel *m_subtitle;
    SheetButton *m_remeasure;
    MiniSpinner *m_remeasureSpinner;
    QStackedWidget *m_stack;
    QWidget *m_reading;
    QLabel *m_readingText;
    QScrollArea *m_scroll;
    AppRatingHeadline *m_headline;
    BalanceNote *m_balance;
    AppRatingHistoryView *m_historyView;
    AppRatingComponents *m_components;
    AppRatingKeywordsView *m_keywords;
    QWidget *m_analysis;
    QVBoxLayout *m_analysisLayout;
    AppRatingFindings *m_findings;
};

} // namespace Velmora::Views
