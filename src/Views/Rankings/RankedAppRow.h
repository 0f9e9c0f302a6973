#pragma once

#include "Model/AppStoreApp.h"
#include "Model/TrackedApp.h"
#include "Store/Workspace.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

class AppIconView;
class CapsuleLabel;
class MiniSpinner;
class PositionBadge;
class SymbolButton;
class SymbolGlyph;
class TextCell;

// One App Store app of a ranking list: its place, icon, name and seller, in the wide form also its
// genre, price and rating, and a control that tells whether it is the user's own app, tracked
// already, or can be tracked with one click. Its context menu tracks it, adds or copies the
// keywords mined from it and opens its keyword profile.
class RankedAppRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankedAppRow)

public:
    static constexpr int rowHeight = 46;

    using OpenAction = std::function<void(const Model::AppStoreApp &app)>;

    struct Config
    {
        int rank = 1;
        Model::AppStoreApp app;
        // The tracked app that "Add Keywords to" and "Copy Keywords" work for; none: no add entry,
        // and copying works for the selected app.
        Model::TrackedApp *targetApp = nullptr;
        bool isOwnApp = false;
        // The wide form with genre, price and rating columns.
        bool showsMeta = false;
        // Opens the app's keyword profile; none: a click does nothing and the menu has no entry.
        OpenAction onOpen;
    };

    // The copy action writes to `clipboard`, which the row's tasks keep alive while they run.
    RankedAppRow(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard, Config config,
                 QWidget *parent = nullptr);

    enum class Status { working, ownApp, tracked, track };
    enum class MenuAction { open, track, insert, addToTarget, copy, separator };
    struct MenuEntry
    {
        MenuAction action;
        QString title;
        bool enabled = true;
        bool operator==(const MenuEntry &) const = default;
    };

    // "Free" unless the app has a price above 0 and the store wrote one.
    static QString priceText(const Model::AppStoreApp &app);
    // The average with one decimal and a point, whatever the user's locale.
    static QString ratingText(const Model::AppStoreApp &app);
    // "12,345 ratings", grouped the user's way.
    static QString ratingTooltip(const Model::AppStoreApp &app);
    // The large artwork when the record has one, else the small one.
    static QString artworkUrl(const Model::AppStoreApp &app);
    // Tracks and selects the app and, when it has no keywords yet, adds those mined from it. The
    // work belongs to no view.
    static void trackApp(Store::Workspace &workspace, const Model::AppStoreApp &app);

    const Model::AppStoreApp &app() const { return m_config.app; }
    // The target while it is still tracked.
    Model::TrackedApp *targetApp() const;
    bool isOwnApp() const { return m_config.isOwnApp; }
    bool isWorking() const { return m_working; }
    bool isHovering() const { return m_hovering; }
    // What the status control shows now (the tracked test reads the store each time).
    Status status() const;
    // The context menu's entries as it would open now.
    QList<MenuEntry> menuEntries() const;

    // The menu's actions, also run by the status control.
    void track();
    void insert();
    void addKeywordsToTarget();
    void copyKeywords();
    void open();

    SymbolButton *trackButton() const { return m_trackButton; }
    TextCell *nameCell() const { return m_name; }
    TextCell *priceCell() const { return m_price; }
    QWidget *ratingElement() const { return m_rating; }
    TextCell *ratingCell() const { return m_ratingText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QWidget *buildRating();
    QWidget *buildStatus();
    void refreshStatus();
    void setWorking(bool working);
    void runEntry(MenuAction action);
    bool isTracked() const;

    Store::Workspace &m_workspace;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    Config m_config;
    QPointer<Model::TrackedApp> m_target;
    bool m_hovering = false;
    bool m_working = false;

    TextCell *m_name = nullptr;
    TextCell *m_price = nullptr;
    QWidget *m_rating = nullptr;
    TextCell *m_ratingText = nullptr;
    QWidget *m_status = nullptr;
    MiniSpinner *m_spinner = nullptr;
    CapsuleLabel *m_ownBadge = nullptr;
    SymbolGlyph *m_trackedMark = nullptr;
    SymbolButton *m_trackButton = nullptr;
};

} // namespace Velmora::Views
