#pragma once

#include "Store/Workspace.h"
#include "Views/Assistant/AgentPrompts.h"
#include "Views/Kit/HoverButton.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace Velmora::Store {
class AppStore;
}
namespace Velmora::SearchAds {
class ASAStore;
}

namespace Velmora::Views {

// What the empty state offers right now: the selected app, whether it tracks a keyword in its own
// storefront, and whether Apple Ads is on, connected and fully configured.
AgentPromptContext agentPromptContext(const Store::AppStore &store, const SearchAds::ASAStore &asa);

// One suggested prompt: its text beside an arrow, sent as the user's message on a click.
class PromptChip final : public HoverButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PromptChip)

public:
    explicit PromptChip(const QString &text, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF textRect(qreal width) const;
};

// The panel's face while the conversation is empty: the mark, a title naming what to ask about,
// where answers come from, and prompts drawn from the workspace, which follow it while shown.
class AgentEmptyState final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentEmptyState)

public:
    explicit AgentEmptyState(Store::Workspace &workspace, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QList<PromptChip *> chips() const;

signals:
    void picked(const QString &text);

private:
    void refresh();

    Store::AppStore &m_store;
    SearchAds::ASAStore &m_asa;
    QLabel *m_title;
    QVBoxLayout *m_chips;
    QStringList m_shown;
};

} // namespace Velmora::Views
