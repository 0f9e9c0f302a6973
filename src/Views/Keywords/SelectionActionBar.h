#pragma once

#include "Store/Workspace.h"
#include <QHash>
#include <QList>
#include <QWidget>
#include <functional>

class QLabel;

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

class SelectionBarButton;

// The floating capsule over the keyword table while keywords are selected: how many are selected,
// how long their texts are in the App Store keyword field, and the bulk actions. Every action
// takes the store's selected keywords at the moment of the click (visible ones only).
class SelectionActionBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectionActionBar)

public:
    enum class Item { clear, selectAll, copy, copyDetails, tag, refresh, runAds, remove };
    static constexpr int barHeight = 40;
    static constexpr int fieldLimit = 100;

    // adsUsable tells whether Apple Ads is switched on, connected and fully configured.
    SelectionActionBar(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
                       std::function<bool()> adsUsable = {}, QWidget *parent = nullptr);

    void setOnAddTag(std::function<void(const QList<Model::Keyword *> &)> action) { m_onAddTag = std::move(action); }
    void setOnRunAds(std::function<void(const QList<Model::Keyword *> &)> action) { m_onRunAds = std::move(action); }

    // Re-reads the count, the meter and whether "Run Ads" is offered.
    void refresh();
    // Does what the item's button does (its click, or a key standing for it).
    void trigger(Item item);

    SelectionBarButton *button(Item item) const { return m_buttons.value(item); }
    QString countText() const;
    QString meterText() const;
    bool meterOverLimit() const { return m_length > fieldLimit; }

    static QString countText(int count);
    static QString meterText(int length);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SelectionBarButton *addButton(Item item, const QString &symbol, const QString &title);

    Store::AppStore &m_store;
    Store::KeywordClipboard &m_clipboard;
    std::function<bool()> m_adsUsable;
    std::function<void(const QList<Model::Keyword *> &)> m_onAddTag;
    std::function<void(const QList<Model::Keyword *> &)> m_onRunAds;
    QHash<Item, SelectionBarButton *> m_buttons;
    QLabel *m_count;
    QLabel *m_meter;
    int m_selected = 0;
    int m_length = 0;
};

} // namespace Velmora::Views
