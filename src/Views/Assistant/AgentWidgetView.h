#pragma once

#include "Assistant/AgentWidget.h"

#include <QWidget>

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

// A tool's result widget: the view for its kind, most of them in the titled card. The store, when
// given, lets a term list track its terms.
class AgentWidgetView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentWidgetView)

public:
    explicit AgentWidgetView(const Assistant::AgentWidget &widget, Store::AppStore *store = nullptr,
                             QWidget *parent = nullptr);

    // The kind's own view (inside the card when there is one).
    QWidget *content() const { return m_content; }
    // The card's title as given, or none when the kind stands without a card.
    static std::optional<QString> cardTitle(const Assistant::AgentWidget &widget);

private:
    QWidget *m_content = nullptr;
};

} // namespace Velmora::Views
