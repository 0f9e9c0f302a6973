/*
 * Presents one ranked app as a clickable row with a context menu, and starts the work that tracks
 * the app or mines its keywords. Every action goes through a small method that runEntry(), the
 * track button or the input handlers call. Mining runs in file-local coroutines that may outlive
 * the row, so they hold guarded pointers and copies and report back through setWorking() only if
 * the row still exists. What the status corner shows is derived afresh by refreshStatus() from the
 * working flag, the configuration and the store, whenever one of the store's signals, the hover
 * state or the working flag changes.
 */
#include "Views/Rankings/RankedAppRow.h"

#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Store/KeywordClipboard.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

// One keyword per line, in the order given; an empty list gives an empty string.
QString joinedTexts(const Research::SuggestionStore::Suggestions &suggestions)
{
    QStringList texts;
    texts.reserve(suggestions.size());
    for (const Research::KeywordSuggestion &suggestion : suggestions)
        texts.append(suggestion.text);
    return texts.join(QLatin1Char('\n'));
}

// The row's click work: it belongs to no view and runs to its end when the row goes away meanwhile.
QCoro::Task<> addApp(QPointer<Research::SuggestionStore> suggestions, Model::AppStoreApp app)
{
    // Parameters are taken by value because the coroutine's frame must own them: a reference to
    // the caller's data could dangle once the coroutine suspends.
    if (!suggestions)
        co_return;
    co_await suggestions->addApp(std::move(app));
}

// Mines the app's keywords and adds them to the target, measured at once. The row only hears the
// end while it still exists; a target deleted while the listing is mined gets nothing.
// The app while the workspace still tracks it (a deleted app may outlive its removal a moment).
Model::TrackedApp *stillTracked(Store::AppStore *store, const QPointer<Model::TrackedApp> &app)
{
    if (!store || !app)
        return nullptr;
    // Compares the object and not just the id. If an app is removed and added again under the same
    // id, the store returns a different object and the old pointer yields null.
    return store->trackedApp(app->trackId()) == app.data() ? app.data() : nullptr;
}

QCoro::Task<> extractInto(QPointer<RankedAppRow> row, std::function<void(RankedAppRow *, bool)> setWorking,
                          QPointer<Research::SuggestionStore> suggestions, QPointer<Store::AppStore> store,
                          Model::AppStoreApp app, QPointer<Model::TrackedApp> target)
{
    if (suggestions && target) {
        // The app is moved away here, so nothing below may read it. The target is dereferenced
        // only after the check above.
        auto mining = suggestions->suggestKeywordsFromApp(std::move(app), *target);
        const Research::SuggestionStore::Suggestions mined = co_await mining;
        // Checked again after the wait, because the store or the target may have gone in the
        // meantime. A non-null result also proves that the store pointer is valid for the next
        // line.
        if (Model::TrackedApp *live = stillTracked(store.data(), target))
            store->addKeywords(joinedTexts(mined), live, true);
    }
    // Reached whether or not anything was mined, so the spinner stops even when the guards above
    // skipped the work.
    if (row)
        setWorking(row.data(), false);
}

// Works like extractInto() but leaves the store alone: the target only gives the mining its
// context, so it is not looked up again after the wait. The shared pointer keeps the clipboard
// alive until the text is written.
QCoro::Task<> copyMined(QPointer<RankedAppRow> row, std::function<void(RankedAppRow *, bool)> setWorking,
                        QPointer<Research::SuggestionStore> suggestions, std::shared_ptr<Store::KeywordClipboard> clipboard,
                        Model::AppStoreApp app, QPointer<Model::TrackedApp> target)
{
    if (suggestions && target) {
        auto mining = suggestions->suggestKeywordsFromApp(std::move(app), *target);
        const Research::SuggestionStore::Suggestions mined = co_await mining;
        if (clipboard)
            clipboard->setPlainText(joinedTexts(mined));
    }
    if (row)
        setWorking(row.data(), false);
}

} // namespace

// The target is read from m_config and not from the parameter, which has been moved from by then;
// this relies on m_config being declared before m_target in the class. The target may be null, in
// which case the menu offers no entry for adding to it.
RankedAppRow::RankedAppRow(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                           Config config, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_clipboard(std::move(clipboard))
    , m_config(std::move(config))
    , m_target(m_config.targetApp)
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    // Reached with Tab (Return or Space opens the profile); a click opens it without taking focus.
    setFocusPolicy(m_config.onOpen ? Qt::TabFocus : Qt::NoFocus);
    setAccessibleName(m_config.app.trackName);
    Accessibility::describe(this, QAccessible::ListItem, {});

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(11);

    auto *badge = new PositionBadge(m_config.rank, 3, this);
    auto *badgeFrame = new QWidget(this);
    badgeFrame->setFixedWidth(40);
    // Lets the pointer pass through to the row, which handles clicks over its whole area itself.
    badgeFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *badgeLayout = new QHBoxLayout(badgeFrame);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badge->setParent(badgeFrame);
    badgeLayout->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    badgeLayout->addStretch();
    row->addWidget(badgeFrame);

    auto *icon = new AppIconView(artworkUrl(m_config.app), 32, 7, m_config.app.trackName, this);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);

    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    names->setContentsMargins(0, 0, 0, 0);
    m_name = new TextCell(m_config.app.trackName,
                          Typography::systemFont(12.5, m_config.isOwnApp ? QFont::Bold : QFont::Medium),
                          PaletteRole::primary, this);
    auto *seller = new TextCell(m_config.app.sellerName, Typography::systemFont(10.5), PaletteRole::secondary, this);
    names->addStretch();
    names->addWidget(m_name);
    names->addWidget(seller);
    names->addStretch();
    row->addLayout(names, 1);

    // With meta columns the genre, price, rating and status get fixed widths, so they line up from
    // row to row. Without them a rating appears only when there is one, and the pieces take their
    // natural width.
    if (m_config.showsMeta) {
        auto *genre = new TextCell(m_config.app.primaryGenreName, Typography::systemFont(11), PaletteRole::secondary, this);
        genre->setFixedWidth(120);
        row->addWidget(genre);
        m_price = new TextCell(priceText(m_config.app), Typography::systemFont(11, QFont::Medium),
                               m_config.app.price > 0 ? ThemeColor(PaletteRole::attention) : ThemeColor(PaletteRole::secondary),
                               this);
        m_price->setTabular(true);
        m_price->setFixedWidth(56);
        row->addWidget(m_price);
        QWidget *rating = buildRating();
        rating->setFixedWidth(96);
        row->addWidget(rating);
    } else if (m_config.app.userRatingCount > 0) {
        row->addWidget(buildRating());
    }

    QWidget *status = buildStatus();
    if (m_config.showsMeta)
        status->setFixedWidth(28);
    row->addWidget(status);

    Store::AppStore *store = &m_workspace.store;
    connect(store, &Store::AppStore::appInserted, this, &RankedAppRow::refreshStatus);
    connect(store, &Store::AppStore::appDeleted, this, &RankedAppRow::refreshStatus);
    // Has to follow buildStatus(), since it shows and hides the four parts created there.
    refreshStatus();
}

// A price of 0 reads "Free" even when the app carries a formatted price; an app at 2.99 with the
// text "$2.99" shows that text.
QString RankedAppRow::priceText(const Model::AppStoreApp &app)
{
    if (app.price > 0 && !app.formattedPrice.isEmpty())
        return app.formattedPrice;
    return tr("Free");
}

QString RankedAppRow::ratingText(const Model::AppStoreApp &app)
{
    return formatOneDecimal(app.averageUserRating);
}

QString RankedAppRow::ratingTooltip(const Model::AppStoreApp &app)
{
    return formatGroupedCount(app.userRatingCount) + tr(" ratings");
}

QString RankedAppRow::artworkUrl(const Model::AppStoreApp &app)
{
    // Falls back only when the large artwork is absent; a value that is present but empty is
    // returned as it is.
    return app.artworkUrl512.value_or(app.artworkUrl100);
}

QWidget *RankedAppRow::buildRating()
{
    m_rating = new QWidget(this);
    // Unlike the other cells, the rating must receive the pointer itself to show its tooltip.
    // Clicks it does not handle travel on to the row.
    m_rating->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto *layout = new QHBoxLayout(m_rating);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    if (m_config.app.userRatingCount > 0) {
        layout->addWidget(new SymbolGlyph(QStringLiteral("star.fill"), 8, PaletteRole::gold, m_rating));
        m_ratingText = new TextCell(ratingText(m_config.app), Typography::systemFont(11, QFont::Medium),
                                    PaletteRole::primary, m_rating);
        m_ratingText->setTabular(true);
        layout->addWidget(m_ratingText);
        if (m_config.showsMeta) {
            auto *count = new TextCell(QLatin1Char('(') + formatCompactCount(m_config.app.userRatingCount) + QLatin1Char(')'),
                                       Typography::systemFont(10), PaletteRole::tertiary, m_rating);
            count->setTabular(true);
            layout->addWidget(count);
        }
        // The exact count lives in the tooltip, since the row shows a compact count or none at
        // all.
        m_rating->setToolTip(ratingTooltip(m_config.app));
    } else {
        layout->addWidget(new TextCell(tr("No ratings"), Typography::systemFont(11), PaletteRole::tertiary, m_rating));
    }
    layout->addStretch();
    return m_rating;
}

// Creates all four parts up front and leaves the choice to refreshStatus(). Hidden widgets take no
// space in the layout, so the one shown part sits alone in the corner.
QWidget *RankedAppRow::buildStatus()
{
    m_status = new QWidget(this);
    auto *layout = new QHBoxLayout(m_status);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_spinner = new MiniSpinner(m_status, 10);
    m_ownBadge = new CapsuleLabel(tr("Your app"), Typography::systemFont(10, QFont::Bold), QColor(Qt::white),
                                  PaletteRole::accent, 7, 2, m_status);
    m_trackedMark = new SymbolGlyph(QStringLiteral("checkmark.circle.fill"), 13, PaletteRole::good, m_status);
    m_trackedMark->setToolTip(tr("Already tracked"));
    m_trackButton = new SymbolButton(QStringLiteral("plus.circle"), 13, PaletteRole::secondary, m_status);
    m_trackButton->setToolTip(tr("Track this app and add its keywords"));
    m_trackButton->setAccessibleName(tr("Track this app and add its keywords"));
    connect(m_trackButton, &QAbstractButton::clicked, this, &RankedAppRow::track);
    for (QWidget *part : {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_ownBadge),
                          static_cast<QWidget *>(m_trackedMark), static_cast<QWidget *>(m_trackButton)})
        layout->addWidget(part, 0, Qt::AlignCenter);
    return m_status;
}

bool RankedAppRow::isTracked() const
{
    return m_workspace.store.trackedApp(m_config.app.trackId) != nullptr;
}

// The order of the tests is the priority: running work hides everything else, and the user's own
// app shows its badge even though it may also be tracked.
RankedAppRow::Status RankedAppRow::status() const
{
    if (m_working)
        return Status::working;
    if (m_config.isOwnApp)
        return Status::ownApp;
    if (isTracked())
        return Status::tracked;
    return Status::track;
}

// Built anew each time the menu opens, so the enabled flags reflect the store at that moment. With
// an open handler, another's app and a live target it gives seven entries: open, separator, track,
// insert, separator, add to target, copy. An own app with neither handler nor target leaves only
// copy.
QList<RankedAppRow::MenuEntry> RankedAppRow::menuEntries() const
{
    QList<MenuEntry> entries;
    if (m_config.onOpen) {
        entries.append({MenuAction::open, tr("See Keywords It Ranks For")});
        entries.append({MenuAction::separator, {}});
    }
    if (!m_config.isOwnApp) {
        const bool tracked = isTracked();
        entries.append({MenuAction::track, tracked ? tr("Already Tracked") : tr("Add App + Its Keywords"), !tracked});
        entries.append({MenuAction::insert, tr("Add App Only"), !tracked});
        entries.append({MenuAction::separator, {}});
    }
    if (Model::TrackedApp *target = targetApp())
        entries.append({MenuAction::addToTarget, tr("Add Keywords to ") + target->name()});
    entries.append({MenuAction::copy, tr("Copy Keywords")});
    return entries;
}

void RankedAppRow::refreshStatus()
{
    const Status shown = status();
    m_spinner->setVisible(shown == Status::working);
    m_ownBadge->setVisible(shown == Status::ownApp);
    m_trackedMark->setVisible(shown == Status::tracked);
    m_trackButton->setVisible(shown == Status::track);
    // The button is faint at rest and full under the pointer, which is why the hover handlers call
    // this method too.
    m_trackButton->setOpacity(m_hovering ? 1.0 : 0.4);
}

void RankedAppRow::setWorking(bool working)
{
    m_working = working;
    refreshStatus();
}

// Uses nothing of a row, so it can start the work for any app. The returned task is dropped on
// purpose: the coroutine carries on without it.
void RankedAppRow::trackApp(Store::Workspace &workspace, const Model::AppStoreApp &app)
{
    addApp(QPointer<Research::SuggestionStore>(&workspace.suggestions), app);
}

void RankedAppRow::track()
{
    // No working flag is set here; the row learns of the new app through the store's appInserted
    // signal.
    trackApp(m_workspace, m_config.app);
}

void RankedAppRow::insert()
{
    m_workspace.store.insertApp(m_config.app);
}

Model::TrackedApp *RankedAppRow::targetApp() const
{
    // Looked up on every call, so a target that has left the store counts as none even while its
    // object still exists.
    return stillTracked(&m_workspace.store, m_target);
}

void RankedAppRow::addKeywordsToTarget()
{
    // Tested before the flag is set, as the target may have been removed while the menu was open.
    if (!targetApp())
        return;
    setWorking(true);
    // The coroutine is a free function and cannot name the private setWorking() itself, so the
    // member pointer is formed here, inside the class, and handed over as a callable.
    extractInto(QPointer<RankedAppRow>(this), &RankedAppRow::setWorking,
                QPointer<Research::SuggestionStore>(&m_workspace.suggestions),
                QPointer<Store::AppStore>(&m_workspace.store), m_config.app, m_target);
}

void RankedAppRow::copyKeywords()
{
    // Mining needs some tracked app as context, so the store's selected app stands in when there
    // is no live target. With neither, the call does nothing and no spinner starts.
    QPointer<Model::TrackedApp> target = targetApp() ? targetApp() : m_workspace.store.selectedApp();
    if (!target)
        return;
    setWorking(true);
    copyMined(QPointer<RankedAppRow>(this), &RankedAppRow::setWorking,
              QPointer<Research::SuggestionStore>(&m_workspace.suggestions), m_clipboard, m_config.app, target);
}

void RankedAppRow::open()
{
    if (m_config.onOpen)
        m_config.onOpen(m_config.app);
}

void RankedAppRow::runEntry(MenuAction action)
{
    switch (action) {
    case MenuAction::open: open(); break;
    case MenuAction::track: track(); break;
    case MenuAction::insert: insert(); break;
    case MenuAction::addToTarget: addKeywordsToTarget(); break;
    case MenuAction::copy: copyKeywords(); break;
    case MenuAction::separator: break;
    }
}

QSize RankedAppRow::sizeHint() const
{
    // The width comes from the layout, while the height is always the fixed row height.
    return QSize(QWidget::sizeHint().width(), rowHeight);
}

void RankedAppRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    // The own-app tint takes precedence, so such a row does not change its background on hover.
    if (m_config.isOwnApp)
        p.fillRect(rect(), Palette::withOpacity(Palette::accent(pal), 0.08));
    else if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), 0.035));
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(pal));
    if (hasFocus()) {
        p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.5), 1));
        // Half-pixel insets keep the one-wide outline inside the row. At the bottom the line is
        // centred on height - 1 and reaches height - 0.5, just where the separator begins.
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1));
    }
}

void RankedAppRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    refreshStatus();
    update();
    QWidget::enterEvent(event);
}

void RankedAppRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    refreshStatus();
    update();
    QWidget::leaveEvent(event);
}

void RankedAppRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the row and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RankedAppRow::keyPressEvent(QKeyEvent *event)
{
    // Without an open handler the keys are left to the base class, so a parent widget can still
    // use them.
    if (m_config.onOpen && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RankedAppRow::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    // popup() returns at once, so the menu must live on the heap and delete itself on closing; as
    // a child it also goes when the row does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry &entry : menuEntries()) {
        if (entry.action == MenuAction::separator) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setEnabled(entry.enabled);
        // Copied because the entry belongs to a temporary list that is gone by the time the action
        // fires. Passing the row as context drops the connection if the row is destroyed first.
        const MenuAction which = entry.action;
        connect(action, &QAction::triggered, this, [this, which] { runEntry(which); });
    }
    menu->popup(event->globalPos());
}

} // namespace Velmora::Views
