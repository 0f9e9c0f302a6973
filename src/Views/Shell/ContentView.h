#pragma once

#include "Store/Workspace.h"
#include "Store/AppStore.h"
#include "Views/Shell/KeywordDetailOverlay.h"
#include "Views/Shell/WorkspaceSheet.h"

#include "Model/Keyword.h"
#include "Research/Competitor.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QSplitter;
class QVBoxLayout;

namespace Velmora::Model {
class TrackedApp;
class UserDefaults;
struct Country;
}

namespace Velmora::Views {

// The content of the workspace window: the sidebar beside the page the store's global page names
// (or the selected app's keyword workspace), the one workspace sheet on screen, the keyword detail
// card, and the first-run choice between the guided setup, the tour and the plain workspace.
// It keeps presentation state only; the workspace itself is read from the store.
class ContentView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)

public:
    static inline const QString onboardingCompletedKey = QStringLiteral("onboarding.completed");
    static inline const QString tutorialSeenKey = QStringLiteral("tutorial.seen");
    static constexpr std::chrono::milliseconds tutorialDelay{450};
    static constexpr std::chrono::milliseconds addAppDelay{180};
    static constexpr int sidebarMinimumWidth = 240;
    static constexpr int sidebarIdealWidth = 270;
    static constexpr int sidebarMaximumWidth = 340;

    struct SidebarActions
    {
        std::function<void()> onAddApp;
        std::function<void()> onCreateTestApp;
        std::function<void()> onIdeaLab;
    };
    // An action is empty while its sheet has no view; its controls are then disabled.
    struct WorkspaceActions
    {
        std::function<void()> onAddKeywords;
        std::function<void()> onShowSuggestions;
        std::function<void(Model::Keyword *)> onOpenKeyword;
        std::function<void()> onShowASAReport;
        std::function<void()> onExplore;
        // Opens the keyword gaps against a competitor of the selected app.
        std::function<void(const Research::Competitor &)> onExtractCompetitor;
    };
    using SidebarFactory = std::function<QWidget *(const SidebarActions &, QWidget *parent)>;
    using WorkspaceFactory = std::function<QWidget *(const WorkspaceActions &, QWidget *parent)>;
    using PageFactory = std::function<QWidget *(QWidget *parent)>;
    // Builds a sheet; `app` is the selected app for the sheets that need one (never null then).
    using SheetFactory = std::function<QDialog *(Model::TrackedApp *app, QWidget *parent)>;
    using GuidedSetupFactory = std::function<QDialog *(const Model::Country &storefront, std::function<void()> onFinish,
                                                       QWidget *parent)>;
    using TutorialFactory = std::function<QDialog *(QWidget *parent)>;
    // Builds the keyword gap sheet of the app (never null) against the competitor.
    using CompetitorSheetFactory =
        std::function<QDialog *(Model::TrackedApp *app, const Research::Competitor &competitor, QWidget *parent)>;
    // Runs `step` after `delay` on the main thread.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, std::function<void()> step)>;

    // What the frame places. A part left empty shows nothing (its view comes later).
    struct Parts
    {
        SidebarFactory sidebar;
        WorkspaceFactory keywordWorkspace;
        // The toolbar row above the keyword workspace.
        WorkspaceFactory toolbar;
        std::map<Store::AppStore::GlobalPage, PageFactory> pages;
        std::map<WorkspaceSheet, SheetFactory> sheets;
        CompetitorSheetFactory competitorSheet;
        GuidedSetupFactory guidedSetup;
        TutorialFactory tutorial;
        KeywordDetailOverlay::ContentFactory keywordDetail;
        // Default: a single-shot timer.
        Scheduler schedule;
        // Where the two first-run flags live; default: the application's user defaults.
        std::shared_ptr<Model::UserDefaults> defaults;
    };

    ContentView(Store::Workspace &workspace, Parts parts, QWidget *parent = nullptr);
    ~ContentView() override;

    // The start-up work of a frame coming on screen; runs once, on the first show.
    void appear();

    std::optional<WorkspaceSheet> activeSheet() const { return m_activeSheet; }
    // Presents the sheet (replacing the one on screen); none dismisses it.
    void setActiveSheet(std::optional<WorkspaceSheet> sheet);
    QDialog *presentedSheet() const { return m_sheetDialog.data(); }

    // The competitor whose keyword gaps are shown, for the selected app (an empty sheet without one).
    const std::optional<Research::Competitor> &extractCompetitor() const { return m_extractCompetitor; }
    // Presents the gap sheet for the competitor (replacing one on screen); none dismisses it.
    void setExtractCompetitor(const std::optional<Research::Competitor> &competitor);
    QDialog *competitorSheet() const { return m_competitorDialog.data(); }

    Model::Keyword *detailKeyword() const;
    void setDetailKeyword(Model::Keyword *keyword);
    KeywordDetailOverlay *detailOverlay() const { return m_overlay.data(); }

    bool showingGuidedSetup() const { return m_showingGuidedSetup; }
    bool showingTutorial() const { return m_showingTutorial; }
    bool onboardingCompleted() const;
    bool tutorialSeen() const;

    bool sidebarVisible() const;
    void setSidebarVisible(bool visible);
    void toggleSidebar() { setSidebarVisible(!sidebarVisible()); }
    QSplitter *splitter() const { return m_splitter; }
    QWidget *detailWidget() const { return m_detail.data(); }
    QWidget *toolbarWidget() const { return m_toolbar.data(); }

    // Opens the tour whatever the flags say (the tour command).
    void showTutorial();

signals:
    void activeSheetChanged();
    void extractCompetitorChanged();
    void detailKeywordChanged();
    void firstRunStateChanged();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Presents the sheet; empty when the sheet has no view.
    std::function<void()> opener(WorkspaceSheet sheet);
    SidebarActions sidebarActions();
    WorkspaceActions workspaceActions();
    void rebuildDetail();
    void maybeShowTutorial();
    void presentTutorial();
    void presentGuidedSetup();
    void guidedSetupClosed();
    void sheetFinished(QDialog *dialog);
    void onSelectionChanged();
    void later(std::chrono::milliseconds delay, std::function<void()> step);
    Model::UserDefaults &defaults() const;

    Store::AppStore &m_store;
    Parts m_parts;
    QSplitter *m_splitter = nullptr;
    QWidget *m_sidebarColumn = nullptr;
    QWidget *m_detailColumn = nullptr;
    QVBoxLayout *m_detailLayout = nullptr;
    QPointer<QWidget> m_toolbar;
    QPointer<QWidget> m_detail;

    std::optional<WorkspaceSheet> m_activeSheet;
    QPointer<QDialog> m_sheetDialog;
    std::optional<Research::Competitor> m_extractCompetitor;
    QPointer<QDialog> m_competitorDialog;
    QPointer<Model::Keyword> m_detailKeyword;
    QPointer<KeywordDetailOverlay> m_overlay;
    bool m_showingGuidedSetup = false;
    bool m_showingTutorial = false;
    QPointer<QDialog> m_guidedSetupDialog;
    QPointer<QDialog> m_tutorialDialog;
    bool m_appeared = false;
    bool m_hadSelectedApp = false;
};

} // namespace Velmora::Views
