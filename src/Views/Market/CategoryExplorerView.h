#pragma once

#include "Model/AppGenre.h"
#include "Model/AppStoreApp.h"
#include "Research/ExploredTerm.h"
#include "Store/Workspace.h"
#include "Views/Rankings/AppRosterSheet.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Velmora::Views {

class CategoryTermRow;
class LoadingStatusLabel;
class MarketReadSection;
class SymbolGlyph;
class ThemedLabel;
class ToolbarButton;

// One App Store category in the selected storefront: its top-grossing apps, the read of its market
// and the terms people search in it, with their demand, difficulty and money, each of which can be
// tracked into the selected app. The toolbar goes back to all categories, switches to another
// category and rebuilds this one. It computes nothing: it starts the store's loads and shows what
// the store holds.
class CategoryExplorerView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryExplorerView)

public:
    static constexpr int stripIcons = 10;
    static constexpr int topAppsWanted = 100;

    // Without `onBack` there is no back button.
    CategoryExplorerView(Store::Workspace &workspace, const Model::AppGenre &genre, std::function<void()> onBack,
                         QWidget *parent = nullptr);
    ~CategoryExplorerView() override;

    const Model::AppGenre &genre() const { return m_genre; }
    // Shows another category (the category menu); the same one changes nothing.
    void setGenre(const Model::AppGenre &genre);
    const QList<Model::AppStoreApp> &topApps() const { return m_topApps; }
    bool isLoadingTopApps() const { return m_isLoadingTopApps; }
    // Rebuilds the category's terms and market in the store, whether or not the page stays.
    void rebuild();
    // Opens the roster of every top app.
    void showAllApps();

    // The identities of the view's two loads: a load starts again only when its identity changes.
    QString termsIdentity() const;
    QString appsIdentity() const;

    // "Reading the market", "Finding terms", "Loading top apps", or none, in that priority.
    static std::optional<QString> stageText(bool marketLoading, bool termsLoading, bool appsLoading);
    // "", "999 ratings", "1.0K ratings", "1.0M ratings".
    static QString ratingText(qint64 count);
    static QString iconURL(const Model::AppStoreApp &app);
    static QList<RosterEntry> rosterEntries(const QList<Model::AppStoreApp> &apps);
    // The genres the category menu offers: all but "Overall", in list order.
    static QList<Model::AppGenre> menuGenres();
    // A genre's name as a button or menu shows it unchanged ("&" is doubled, not taken as a shortcut mark).
    static QString menuText(const QString &name);

    // Parts the tests reach.
    QAbstractButton *backButton() const;
    QAbstractButton *rebuildButton() const;
    QPushButton *categoryMenuButton() const { return m_menuButton; }
    LoadingStatusLabel *stageLabel() const { return m_stage; }
    QWidget *topAppsStrip() const { return m_strip; }
    QAbstractButton *viewAllButton() const { return m_viewAll; }
    AppRosterSheet *rosterSheet() const { return m_roster.data(); }
    QScrollArea *scrollArea() const { return m_scroll; }
    MarketReadSection *marketSection() const { return m_market; }
    // "loading", "empty" or "rows": what the term table shows.
    QString termState() const;
    QLabel *progressLine() const { return m_progress; }
    QLabel *emptyLine() const { return m_emptyText; }
    QStringList shownTerms() const;
    // The rows made so far, by term.
    const QHash<QString, CategoryTermRow *> &builtRows() const { return m_rows; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildToolbar();
    QWidget *buildStrip();
    QWidget *buildContent();
    QWidget *buildTermHeader(QWidget *parent);
    QWidget *buildTermStates(QWidget *parent);
    void startTasks();
    void refreshTitle();
    void refreshStage();
    void refreshStrip();
    void refreshMarket();
    void refreshTerms();
    // Makes the rows that have scrolled into view (and a couple beyond).
    void buildVisibleRows();
    void placeRows();
    static QCoro::Task<> runTermsAndMarket(QPointer<CategoryExplorerView> view, QString genre, QString identity);
    static QCoro::Task<> runTopApps(QPointer<CategoryExplorerView> view, int genreId, QString identity);

    Store::Workspace &m_workspace;
    Model::AppGenre m_genre;
    std::function<void()> m_onBack;
    QList<Model::AppStoreApp> m_topApps;
    bool m_isLoadingTopApps = false;
    bool m_started = false;
    QString m_runningTerms;
    QString m_runningApps;
    QList<Research::ExploredTerm> m_terms;

    ToolbarButton *m_back = nullptr;
    SymbolGlyph *m_titleSymbol = nullptr;
    ThemedLabel *m_titleName = nullptr;
    LoadingStatusLabel *m_stage = nullptr;
    QPushButton *m_menuButton = nullptr;
    ToolbarButton *m_rebuild = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripRow = nullptr;
    QWidget *m_stripIcons = nullptr;
    QAbstractButton *m_viewAll = nullptr;
    QScrollArea *m_scroll = nullptr;
    MarketReadSection *m_market = nullptr;
    QWidget *m_marketBox = nullptr;
    QWidget *m_marketDivider = nullptr;
    QWidget *m_loadingBlock = nullptr;
    QLabel *m_progress = nullptr;
    QWidget *m_emptyBlock = nullptr;
    QLabel *m_emptyText = nullptr;
    QWidget *m_rowsArea = nullptr;
    QHash<QString, CategoryTermRow *> m_rows;
    QPointer<AppRosterSheet> m_roster;
};

} // namespace Velmora::Views
