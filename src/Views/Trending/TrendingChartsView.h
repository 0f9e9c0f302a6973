#pragma once

#include "Model/AppGenre.h"
#include "Model/AppStoreApp.h"
#include "Model/ChartFeed.h"
#include "Research/KeywordSuggestion.h"
#include "Store/Workspace.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QStackedWidget;

namespace Velmora::Research {
class ChartStore;
}
namespace Velmora::Store {
class KeywordClipboard;
}

namespace Velmora::Views {

class AppKeywordProfileSheet;
class ChartKeywordRow;
class CountryPicker;
class GenreMenuButton;
class LazyRowList;
class LoadingStatusLabel;
class RankedAppRow;
class TextCell;
class ToolbarButton;
class WorkspaceSegmentedControl;

// "App Store Trending": one App Store top chart of the selected storefront (free, paid or
// grossing, for all apps or one genre), or the search terms its apps are built around. A click on
// an app opens the keywords it ranks for; a term can be tracked for the selected app. The store
// caches the chart and the terms; the page keeps only its choices and the two lists it last
// loaded, and starts at the overall Top Free apps each time it is made.
class TrendingChartsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrendingChartsView)

public:
    enum class Mode { apps, keywords };
    enum class Content { loading, empty, list };

    // Apps whose keyword profiles are warmed after a chart loads.
    static constexpr int warmedProfiles = 10;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 480;

    // "Apps", "Keywords".
    static QString rawValue(Mode mode);
    static const QList<Mode> &allModes();
    // What the page loads: "Apps|us|topfreeapplications|0".
    static QString loadKey(Mode mode, const QString &countryCode, Model::ChartFeed feed, int genreId);
    // Loading while a load runs over an empty list, the list when it holds anything, else empty.
    static Content content(bool isLoading, bool listEmpty);

    // The app rows copy mined keywords through `clipboard`.
    TrendingChartsView(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                       QWidget *parent = nullptr);
    ~TrendingChartsView() override;

    Mode mode() const { return m_mode; }
    const Model::AppGenre &genre() const { return m_genre; }
    Model::ChartFeed feed() const { return m_feed; }
    // Each change reloads (when the page is on screen) as the user's own choice would.
    void setMode(Mode mode);
    void setGenre(const Model::AppGenre &genre);
    void setFeed(Model::ChartFeed feed);

    const QList<Model::AppStoreApp> &apps() const { return m_apps; }
    const QList<Research::KeywordSuggestion> &keywords() const { return m_keywords; }
    bool isLoading() const { return m_isLoading; }
    // The key of the current choices in the selected storefront.
    QString key() const;
    Content shownContent() const { return m_shown; }

    // Loads the current mode's list; a newer load supersedes it, and it writes nothing then.
    void load(bool force);
    // Opens the app's keyword profile unless one is open already.
    void openProfile(const Model::AppStoreApp &app);
    AppKeywordProfileSheet *profileSheet() const;

    QWidget *toolbarRow() const { return m_toolbarRow; }
    CountryPicker *countryPicker() const { return m_countryPicker; }
    ToolbarButton *refreshButton() const { return m_refresh; }
    WorkspaceSegmentedControl *modeControl() const { return m_modeControl; }
    GenreMenuButton *genreMenu() const { return m_genreMenu; }
    WorkspaceSegmentedControl *feedControl() const { return m_feedControl; }
    LoadingStatusLabel *statusLabel() const { return m_status; }
    TextCell *countLabel() const { return m_count; }
    QLabel *loadingText() const { return m_loadingText; }
    QLabel *emptyTitle() const { return m_emptyTitle; }
    LazyRowList *appList() const { return m_appList; }
    LazyRowList *keywordList() const { return m_keywordList; }
    // The row of the app or the term, or null while it is not built.
    RankedAppRow *appRow(qint64 trackId) const;
    ChartKeywordRow *keywordRow(const QString &term) const;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildHeader();
    QWidget *buildLoading();
    QWidget *buildEmpty();
    QWidget *buildAppList();
    QWidget *buildKeywordList();
    void choicesChanged();
    void stopWarmup();
    void finishApps(quint64 generation, const QList<Model::AppStoreApp> &apps);
    void finishKeywords(quint64 generation, const QList<Research::KeywordSuggestion> &keywords);
    void refresh();
    void bindRows();
    static QCoro::Task<> run(QPointer<TrendingChartsView> self, QPointer<Research::ChartStore> charts,
                             quint64 generation, Mode mode, Model::ChartFeed feed, int genreId, bool force);

    Store::Workspace &m_workspace;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    Mode m_mode = Mode::apps;
    Model::AppGenre m_genre;
    Model::ChartFeed m_feed = Model::ChartFeed::free;
    QList<Model::AppStoreApp> m_apps;
    QHash<qint64, int> m_appPlaces;
    QList<Research::KeywordSuggestion> m_keywords;
    bool m_isLoading = false;
    // Every load takes the next generation; only the newest may write its list.
    quint64 m_generation = 0;
    bool m_onScreen = false;
    QString m_startedKey;
    Content m_shown = Content::empty;
    QPointer<AppKeywordProfileSheet> m_profileSheet;

    QWidget *m_toolbarRow = nullptr;
    CountryPicker *m_countryPicker = nullptr;
    ToolbarButton *m_refresh = nullptr;
    WorkspaceSegmentedControl *m_modeControl = nullptr;
    GenreMenuButton *m_genreMenu = nullptr;
    WorkspaceSegmentedControl *m_feedControl = nullptr;
    LoadingStatusLabel *m_status = nullptr;
    TextCell *m_count = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QLabel *m_loadingText = nullptr;
    QWidget *m_empty = nullptr;
    // The empty state's symbol of each mode; one shows at a time.
    QLabel *m_emptyAppsSymbol = nullptr;
    QLabel *m_emptyKeywordsSymbol = nullptr;
    QLabel *m_emptyTitle = nullptr;
    QWidget *m_appTable = nullptr;
    LazyRowList *m_appList = nullptr;
    QWidget *m_keywordTable = nullptr;
    LazyRowList *m_keywordList = nullptr;
};

} // namespace Velmora::Views
