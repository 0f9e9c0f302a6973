#pragma once

#include "Model/AppStoreApp.h"
#include "Model/TrackedApp.h"
#include "Services/RankedPage.h"
#include "Store/Workspace.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;

namespace Velmora::Store {
class KeywordClipboard;
}

namespace Velmora::Views {

class CapsuleLabel;
class RankedAppRow;

// The apps that rank for one search term in one storefront right now: the number of ranked apps,
// then the first 25 results in order, the user's own app marked. A click on a row opens that app's
// keyword profile.
class RankedAppsList final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankedAppsList)

public:
    static constexpr int shownApps = 25;

    // Builds the profile sheet of an app, parented to `parent`; the list opens it.
    using ProfileSheetFactory = std::function<QDialog *(const Model::AppStoreApp &app, QWidget *parent)>;

    RankedAppsList(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard, const QString &term,
                   const QString &country, Model::TrackedApp *ownApp, QWidget *parent = nullptr);
    ~RankedAppsList() override;

    // Shows another term or storefront: a new load starts when the list is shown and the loading
    // state shows at once. The apps of an older load that ends later are dropped.
    void setSubject(const QString &term, const QString &country);
    // Who builds the profile sheet (the keyword profile sheet unless set).
    void setProfileSheetFactory(ProfileSheetFactory factory) { m_profileSheetFactory = std::move(factory); }

    // "top 25 of 60" while fewer apps are shown than rank, else the bare count.
    static QString pillText(int shown, qint64 total);

    QString term() const { return m_term; }
    QString country() const { return m_country; }
    bool isLoading() const { return m_loading; }
    const QList<Model::AppStoreApp> &apps() const { return m_apps; }
    qint64 totalRanked() const { return m_totalRanked; }
    std::optional<Model::AppStoreApp> profileApp() const { return m_profileApp; }
    QDialog *profileSheet() const { return m_profileSheet.data(); }
    QList<RankedAppRow *> rows() const { return m_rows; }
    CapsuleLabel *pill() const { return m_pill; }
    QWidget *loadingState() const { return m_loadingState; }
    QWidget *emptyState() const { return m_emptyState; }
    QWidget *rowsBox() const { return m_rowsBox; }

    // Opens the keyword profile of the app (a click on its row).
    void openProfile(const Model::AppStoreApp &app);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void startLoad();
    void finishLoad(const Services::RankedPage &page);
    void rebuildRows();
    void refresh();
    bool isOwn(const Model::AppStoreApp &app) const;

    Store::Workspace &m_workspace;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    QString m_term;
    QString m_country;
    QPointer<Model::TrackedApp> m_ownApp;
    QList<Model::AppStoreApp> m_apps;
    qint64 m_totalRanked = 0;
    bool m_loading = true;
    // The identity of the load that ran to its end, so showing the list again costs nothing.
    std::optional<QString> m_loadedIdentity;
    quint64 m_generation = 0;
    std::optional<Model::AppStoreApp> m_profileApp;
    QPointer<QDialog> m_profileSheet;
    ProfileSheetFactory m_profileSheetFactory;

    CapsuleLabel *m_pill = nullptr;
    QWidget *m_loadingState = nullptr;
    QWidget *m_emptyState = nullptr;
    QWidget *m_rowsBox = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QList<RankedAppRow *> m_rows;
};

} // namespace Velmora::Views
