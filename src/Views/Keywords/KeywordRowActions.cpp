/*
 * Turns clicks on a keyword row into selection changes, starts refreshes and builds the row's
 * context menu, all without needing the row widget itself. The menu comes in two steps: a model is
 * taken from the store first, with its targets, tags and character count, and the menu is then
 * built from that model alone. Its actions run later, so they hold guarded pointers to store and
 * keywords and filter the targets again when triggered.
 */
#include "Views/Keywords/KeywordRowActions.h"

#include "Model/Keyword.h"
#include "Store/AppStore.h"
#include "Store/KeywordListText.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>
#include <algorithm>

namespace Velmora::Views {

namespace {

// Free functions have no class of their own to translate under, so the texts are looked up in the
// "KeywordRow" context; a translation filed under another context is not found.
QString tr(const char *text)
{
    return QCoreApplication::translate("KeywordRow", text);
}

} // namespace

void applyRowClick(Store::AppStore &store, Model::Keyword *keyword, Qt::KeyboardModifiers modifiers)
{
    if (!keyword)
        return;
    if (modifiers & Qt::ControlModifier) {
        store.toggleKeywordSelection(keyword);
        return;
    }
    if (modifiers & Qt::ShiftModifier) {
        store.extendKeywordSelection(keyword);
        return;
    }
    // Both conditions count: with three rows selected, a plain click on one of them fails the size
    // test and falls through, which narrows the selection to that row instead of clearing it.
    const Model::PersistentId id = keyword->persistentId();
    const QSet<Model::PersistentId> selected = store.selectedKeywordIDs();
    if (selected.size() == 1 && selected.contains(id)) {
        store.clearKeywordSelection();
        return;
    }
    store.setSelectedKeywordIDs({id});
    // The anchor moves along with the selection, so that a following Shift click extends from this
    // row and not from an earlier one.
    store.setSelectionAnchorID(id);
}

void startKeywordRefresh(Store::AppStore &store, const QList<Model::Keyword *> &keywords)
{
    // A dropped QCoro task runs on to its end; the store owns everything it touches.
    [[maybe_unused]] auto task = store.refreshKeywords(keywords);
}

// A null keyword gives a model without targets; the available tags are still filled in, and the
// titles fall back to their singular form.
KeywordRowMenuModel KeywordRowMenuModel::build(Store::AppStore &store, Model::Keyword *keyword)
{
    KeywordRowMenuModel model;
    if (keyword && store.selectedKeywordIDs().contains(keyword->persistentId()))
        model.targets = store.selectedKeywords();
    else if (keyword)
        model.targets = {keyword};
    model.availableTags = store.availableTags();
    QStringList tags;
    for (const Model::Keyword *target : std::as_const(model.targets)) {
        for (const QString &tag : target->tags()) {
            // Keeps the first occurrence of each tag: targets tagged {b, a} and {a, c} collect b,
            // a, c, which the sort below turns into a, b, c.
            if (!tags.contains(tag))
                tags.append(tag);
        }
    }
    // Plain QString order compares code units, so "Zoo" comes before "app".
    std::sort(tags.begin(), tags.end());
    model.removableTags = tags;
    model.characterCount = Store::joinedKeywordTextsLength(model.targets);
    return model;
}

QString KeywordRowMenuModel::refreshTitle() const
{
    // Fewer than two also covers an empty target list, so "Refresh 0 Keywords" never appears;
    // three targets give "Refresh 3 Keywords".
    return count() < 2 ? tr("Refresh") : tr("Refresh %1 Keywords").arg(count());
}

QString KeywordRowMenuModel::copyTitle() const
{
    return count() < 2 ? tr("Copy Keyword") : tr("Copy %1 Keywords").arg(count());
}

QString KeywordRowMenuModel::deleteTitle() const
{
    return count() < 2 ? tr("Delete Keyword") : tr("Delete %1 Keywords").arg(count());
}

QString KeywordRowMenuModel::charactersTitle() const
{
    // The 100 is only part of the text: a larger count is shown as it is, such as 130/100.
    return tr("Characters in selection: %1/100").arg(characterCount);
}

// The menu is returned without being shown, and belongs to the parent if there is one. The
// clipboard is held by plain address, so it must outlive the menu; the callbacks are copied into
// the actions.
QMenu *buildKeywordRowMenu(const KeywordRowMenuModel &model, Store::AppStore &store, Model::Keyword *keyword,
                           const KeywordRowCallbacks &callbacks, Store::KeywordClipboard &clipboard, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QPointer<Store::AppStore> storeGuard(&store);
    QPointer<Model::Keyword> row(keyword);
    // Targets are guarded: a keyword deleted while the menu is open drops out.
    QList<QPointer<Model::Keyword>> guarded;
    for (Model::Keyword *target : model.targets)
        guarded.append(target);
    // Evaluated anew at each trigger. The pointer test covers keyword objects already destroyed,
    // isDeleted() those that still exist but are marked as deleted.
    const auto targets = [guarded] {
        QList<Model::Keyword *> alive;
        for (const QPointer<Model::Keyword> &target : guarded) {
            if (target && !target->isDeleted())
                alive.append(target.data());
        }
        return alive;
    };
    Store::KeywordClipboard *board = &clipboard;

    menu->addAction(tr("Open Details"), menu, [row, callbacks] {
        if (row && callbacks.onOpen)
            callbacks.onOpen(row.data());
    });
    menu->addAction(model.refreshTitle(), menu, [storeGuard, targets] {
        if (storeGuard)
            startKeywordRefresh(*storeGuard, targets());
    });
    QAction *extract = menu->addAction(tr("Extract Competitor Keywords"), menu, [row, callbacks] {
        if (row && callbacks.onExtractTerm)
            callbacks.onExtractTerm(row.data());
    });
    extract->setEnabled(bool(callbacks.onExtractTerm));
    menu->addSeparator();
    menu->addAction(model.copyTitle(), menu, [targets, board] { Store::copyKeywordTerms(targets(), *board); });
    menu->addAction(tr("Copy with Details"), menu, [targets, board] { Store::copyKeywordsCSV(targets(), *board); });
    menu->addSeparator();

    QMenu *addTag = menu->addMenu(tr("Add Tag"));
    for (const QString &tag : model.availableTags) {
        // A single ampersand in a menu text marks a shortcut letter, so it is doubled to be shown:
        // "R&D" becomes "R&&D". The action captures the unchanged tag, and the store receives
        // "R&D".
        QAction *action = addTag->addAction(QString(tag).replace(QLatin1Char('&'), QStringLiteral("&&")));
        QObject::connect(action, &QAction::triggered, menu, [storeGuard, targets, tag] {
            if (storeGuard)
                storeGuard->addTag(tag, targets());
        });
    }
    if (!model.availableTags.isEmpty())
        addTag->addSeparator();
    addTag->addAction(tr("New Tag…"), menu, [targets, callbacks] {
        if (callbacks.onAddNewTag)
            callbacks.onAddNewTag(targets());
    });
    // With no tag on any target the submenu is left out altogether, whereas Add Tag stays because
    // it can create a new one.
    if (!model.removableTags.isEmpty()) {
        QMenu *removeTag = menu->addMenu(tr("Remove Tag"));
        for (const QString &tag : model.removableTags) {
            QAction *action = removeTag->addAction(QString(tag).replace(QLatin1Char('&'), QStringLiteral("&&")));
            QObject::connect(action, &QAction::triggered, menu, [storeGuard, targets, tag] {
                if (storeGuard)
                    storeGuard->removeTag(tag, targets());
            });
        }
    }
    menu->addSeparator();
    QAction *remove = menu->addAction(model.deleteTitle(), menu, [storeGuard, targets] {
        if (storeGuard)
            storeGuard->deleteKeywords(targets());
    });
    remove->setProperty("destructive", true);
    menu->addSeparator();
    // A readout rather than a command: it has no handler and is disabled so that it can't be
    // chosen.
    QAction *characters = menu->addAction(model.charactersTitle());
    characters->setEnabled(false);
    return menu;
}

} // namespace Velmora::Views
