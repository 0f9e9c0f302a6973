#pragma once

#include "Model/ModelObject.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>

class QMenu;
class QWidget;

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

// What a keyword row asks its table to do.
struct KeywordRowCallbacks
{
    std::function<void(Model::Keyword *)> onOpen;
    // Empty while there is no sheet to show the term's competitors: the menu item is disabled.
    std::function<void(Model::Keyword *)> onExtractTerm;
    std::function<void(const QList<Model::Keyword *> &)> onAddNewTag;
};

// The selection rule of a single click on a row: Ctrl toggles (with or without Shift), Shift
// extends from the anchor, a plain click on the only selected row clears, any other plain click
// selects the row alone and makes it the anchor.
void applyRowClick(Store::AppStore &store, Model::Keyword *keyword, Qt::KeyboardModifiers modifiers);

// Starts the store's refresh of the keywords; the task is not tied to any view.
void startKeywordRefresh(Store::AppStore &store, const QList<Model::Keyword *> &keywords);

// The row's context menu as data, taken when the menu opens.
struct KeywordRowMenuModel
{
    // The selection when the row's keyword is selected (visible ones, in list order), else the
    // row's keyword alone.
    QList<Model::Keyword *> targets;
    QStringList availableTags;
    // Every tag of the targets once, ascending.
    QStringList removableTags;
    int characterCount = 0;

    static KeywordRowMenuModel build(Store::AppStore &store, Model::Keyword *keyword);

    int count() const { return int(targets.size()); }
    QString refreshTitle() const;
    QString copyTitle() const;
    QString deleteTitle() const;
    QString charactersTitle() const;
};

// Builds the menu of the model; every item acts on the model's targets as taken.
QMenu *buildKeywordRowMenu(const KeywordRowMenuModel &model, Store::AppStore &store, Model::Keyword *keyword,
                           const KeywordRowCallbacks &callbacks, Store::KeywordClipboard &clipboard,
                           QWidget *parent);

} // namespace Velmora::Views
