#pragma once

#include "Model/AppKeywordRank.h"
#include "Model/AppStoreApp.h"
#include "Store/Workspace.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Views {

class LoadingStatusLabel;
class ProfileRow;
class SheetButton;
class SymbolButton;
class TextCell;

// The search terms for which one App Store app, tracked or not, ranks in the workspace's
// storefront, found by a live check that can take a minute; rows appear while it runs. From here
// the app itself is tracked, single terms are tracked for the selected app, or all of them at once.
class AppKeywordProfileSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppKeywordProfileSheet)

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 600;

    using Profile = QList<Model::AppKeywordRank>;
    using ProfileUpdate = std::function<void(const Profile &)>;
    // Loads the app's profile (deep, not forced), reporting the grown list on the way.
    using ProfileLoader = std::function<QCoro::Task<Profile>(Model::AppStoreApp app, ProfileUpdate onUpdate)>;

    // Loads through the workspace's chart store.
    AppKeywordProfileSheet(Store::Workspace &workspace, const Model::AppStoreApp &app, QWidget *parent = nullptr);
    AppKeywordProfileSheet(Store::Workspace &workspace, const Model::AppStoreApp &app, ProfileLoader loader,
                           QWidget *parent = nullptr);
    ~AppKeywordProfileSheet() override;

    enum class State { checking, checkingWithTerms, finished, nothingFound };
    static State stateOf(bool isLoading, bool hasRanks);

    const Model::AppStoreApp &app() const { return m_app; }
    const Profile &ranks() const { return m_ranks; }
    bool isLoading() const { return m_loading; }
    State state() const { return stateOf(m_loading, !m_ranks.isEmpty()); }
    // The terms in the order their rows show.
    QStringList rowTerms() const;
    ProfileRow *row(const QString &term) const { return m_rows.value(term); }

    SheetButton *trackButton() const { return m_track; }
    SymbolButton *closeButton() const { return m_close; }
    QWidget *checkingBar() const { return m_checkingBar; }
    QWidget *footer() const { return m_footer; }
    TextCell *countLabel() const { return m_count; }
    SheetButton *addAllButton() const { return m_addAll; }
    QWidget *shownContent() const;

    // "Add All to <app>": adds every term to the selected app with the found figures and closes.
    void addAll();
    // Tracks the app itself (its mined keywords with it); the sheet stays open.
    void trackApp();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildList();
    QWidget *buildFooter();
    void startLoad();
    void setRanks(const Profile &ranks);
    void syncRows();
    void refresh();

    Store::Workspace &m_workspace;
    Model::AppStoreApp m_app;
    ProfileLoader m_loader;
    Profile m_ranks;
    bool m_loading = true;
    bool m_started = false;

    SheetButton *m_track = nullptr;
    SymbolButton *m_close = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_list = nullptr;
    QWidget *m_checkingState = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_checkingBar = nullptr;
    QWidget *m_rowsHost = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QString, ProfileRow *> m_rows;
    QWidget *m_footer = nullptr;
    TextCell *m_count = nullptr;
    SheetButton *m_addAll = nullptr;
};

} // namespace Velmora::Views
