#pragma once

#include "Research/SpaceIntelligence.h"
#include "Store/Workspace.h"
#include "Views/Rankings/AppRosterSheet.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class LoadingStatusLabel;
class SheetButton;
class SpaceCrowdingHeader;
class SpaceListBox;
class SpaceStatCard;
class ThemedLabel;

// "Your Space": the competitive space of one tracked app as the space analysis found it: how
// crowded it is, the rivals' combined downloads and new revenue and their business models, what
// their users ask for and resent, in their own words, and the rivals themselves with the app pinned
// on top. Starts the app's analysis when shown and again when its storefront changes; "Rebuild"
// analyses anew while the old analysis stays on screen. Everything is read from the space store.
class AggregateView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AggregateView)

public:
    enum class State { empty, analysing, loaded };
    // Rivals listed on the page; the sheet lists them all.
    static constexpr int shownRivals = 25;

    AggregateView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent = nullptr);
    ~AggregateView() override;

    // An analysis at hand wins over one running.
    static State stateOf(bool hasSpace, bool analysing);
    static QString progressText(const std::optional<QString> &progress);
    static QString downloadsValue(const std::optional<qint64> &perDay);
    static QString revenueValue(const std::optional<double> &perMonth, const QString &storefront);
    static QString figureCaption(qsizetype apps);
    static QString downloadsDefinition(qint64 keywordCount);
    static QString revenueDefinition();
    static RosterEntry rosterEntry(const Research::SpaceApp &spaceApp, const QString &storefront);
    static QString rosterSubtitle(const Research::SpaceIntelligence &space, const QString &appName);

    // The space key the view reads under (empty once the app is gone).
    QString spaceKey() const { return m_key; }
    State state() const { return m_state; }
    QWidget *shownPage() const;
    ThemedLabel *progressLabel() const { return m_progress; }
    // The loaded page's parts (null while another state is shown, or a section is hidden).
    SheetButton *rebuildButton() const { return m_rebuild; }
    LoadingStatusLabel *rebuildingLabel() const { return m_rebuilding; }
    SpaceCrowdingHeader *crowdingHeader() const { return m_crowding; }
    SpaceStatCard *downloadsCard() const { return m_downloads; }
    SpaceStatCard *revenueCard() const { return m_revenue; }
    QWidget *openingsSection() const { return m_openings; }
    QWidget *grievancesSection() const { return m_grievances; }
    QWidget *wordsSection() const { return m_words; }
    SpaceListBox *rivalsBox() const { return m_rivals; }
    SheetButton *showAllButton() const { return m_showAll; }
    // The sheet of every rival while it is open.
    AppRosterSheet *rosterSheet() const { return m_roster; }
    bool showingAllApps() const { return m_roster != nullptr; }

    // Analyses the space anew; runs to its end even when the page goes.
    void rebuild();
    void showAll();
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rekey();
    void startTask(bool force);
    void buildLoaded(const Research::SpaceIntelligence &space);
    QWidget *buildHeaderCard(const Research::SpaceIntelligence &space, QWidget *parent);
    QWidget *buildFigures(const Research::SpaceIntelligence &space, QWidget *parent);
    QWidget *buildThemes(const QString &title, const QString &subtitle, const QList<Research::ComplaintTheme> &themes,
                         QWidget *parent);
    QWidget *buildWords(const Research::SpaceIntelligence &space, QWidget *parent);
    QWidget *buildRivals(const Research::SpaceIntelligence &space, QWidget *parent);
    QString appName() const;
    QString storefront() const;

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    QString m_key;
    State m_state = State::empty;
    std::optional<Research::SpaceIntelligence> m_shown;
    QString m_shownName;

    QStackedWidget *m_stack;
    QWidget *m_empty;
    QWidget *m_analysing;
    ThemedLabel *m_progress;
    QScrollArea *m_scroll;
    QWidget *m_content = nullptr;
    SheetButton *m_rebuild = nullptr;
    LoadingStatusLabel *m_rebuilding = nullptr;
    SpaceCrowdingHeader *m_crowding = nullptr;
    SpaceStatCard *m_downloads = nullptr;
    SpaceStatCard *m_revenue = nullptr;
    QWidget *m_openings = nullptr;
    QWidget *m_grievances = nullptr;
    QWidget *m_words = nullptr;
    SpaceListBox *m_rivals = nullptr;
    SheetButton *m_showAll = nullptr;
    QPointer<AppRosterSheet> m_roster;
};

} // namespace Velmora::Views
