/*
 * Picks the Qt widget for one assistant result and frames it. The result is a variant: the
 * constructor visits it to build the content, then wraps that in a titled card, except for metrics
 * and change cards, which stand alone. Both visits name the alternatives one by one, so a new one
 * has to be added to each, and to the `carded` test if it should go unframed.
 */
#include "Views/Assistant/AgentWidgetView.h"

#include "Views/Assistant/AgentListWidgets.h"
#include "Views/Assistant/AgentTileWidgets.h"
#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/HistoryWidget.h"

#include <QVBoxLayout>

namespace Velmora::Views {

using namespace Assistant;

namespace {

// Merges several lambdas into one callable, from which std::visit picks the overload for the type
// held. The using line is needed because call operators inherited from different bases would
// otherwise be ambiguous.
template<class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};
// Lets the compiler take the base list from the braces, as the types of lambdas cannot be spelled
// out.
template<class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace

// std::visit demands one return type for all alternatives, hence the optional written out on each
// lambda: a bare std::nullopt would have a type of its own. No title is given for the two kinds
// the constructor leaves unframed.
std::optional<QString> AgentWidgetView::cardTitle(const AgentWidget &widget)
{
    return std::visit(Overloaded{
                          [](const AgentKeywordTable &table) -> std::optional<QString> { return table.title; },
                          [](const AgentTermTable &table) -> std::optional<QString> { return table.title; },
                          [](const AgentAppTable &table) -> std::optional<QString> { return table.title; },
                          [](const QList<AgentMetricCell> &) -> std::optional<QString> { return std::nullopt; },
                          [](const AgentHistorySeries &series) -> std::optional<QString> { return series.title; },
                          [](const QList<AgentThemeCell> &) -> std::optional<QString> {
                              return QStringLiteral("What their users keep asking for");
                          },
                          [](const QList<AgentReviewCell> &) -> std::optional<QString> {
                              return QStringLiteral("Recent reviews");
                          },
                          [](const QList<AgentCampaignCell> &) -> std::optional<QString> {
                              return QStringLiteral("Apple Search Ads");
                          },
                          [](const AgentChangeCard &) -> std::optional<QString> { return std::nullopt; },
                      },
                      widget);
}

AgentWidgetView::AgentWidgetView(const AgentWidget &widget, Store::AppStore *store, QWidget *parent) : QWidget(parent)
{
    // The widgets are created without a parent here and get one from a layout below. The store is
    // passed on to the term table alone.
    m_content = std::visit(Overloaded{
                               [](const AgentKeywordTable &table) -> QWidget * { return new KeywordWidget(table.rows); },
                               [store](const AgentTermTable &table) -> QWidget * { return new TermWidget(table, store); },
                               [](const AgentAppTable &table) -> QWidget * { return new AppWidget(table.rows); },
                               [](const QList<AgentMetricCell> &cells) -> QWidget * { return new MetricWidget(cells); },
                               [](const AgentHistorySeries &series) -> QWidget * { return new HistoryWidget(series.points); },
                               [](const QList<AgentThemeCell> &cells) -> QWidget * { return new ThemeWidget(cells); },
                               [](const QList<AgentReviewCell> &cells) -> QWidget * { return new ReviewWidget(cells); },
                               [](const QList<AgentCampaignCell> &cells) -> QWidget * { return new CampaignWidget(cells); },
                               [](const AgentChangeCard &card) -> QWidget * { return new ChangeWidget(card); },
                           },
                           widget);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const bool carded = !std::holds_alternative<QList<AgentMetricCell>>(widget) && !std::holds_alternative<AgentChangeCard>(widget);
    // Either the card's layout or this column takes the content over. m_content goes on pointing
    // to the inner widget, not to the card around it.
    column->addWidget(carded ? new AgentCard(cardTitle(widget), m_content) : m_content);
}

} // namespace Velmora::Views
