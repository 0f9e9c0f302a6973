/*
 * Holds display decisions free of any widget: grading scores, folding rows and counting unranked
 * history points. Apart from the translation of texts, results depend on the arguments alone.
 */
#include "Views/Assistant/AgentWidgetRules.h"

#include <QCoreApplication>

#include <algorithm>

namespace Velmora::Views {

using Polarity = Assistant::AgentMetricCell::Polarity;

// Tests run from the low end with strict comparisons, so a bound belongs to the range above it: a
// positive 20 is fair, an inverse 45 is fair and an inverse 70 is poor.
PaletteRole agentScoreRole(int score, Polarity polarity)
{
    switch (polarity) {
    case Polarity::positive:
        return score < 20 ? PaletteRole::poor : score < 50 ? PaletteRole::fair : PaletteRole::good;
    case Polarity::inverse:
        return score < 45 ? PaletteRole::good : score < 70 ? PaletteRole::fair : PaletteRole::poor;
    case Polarity::neutral:
        break;
    }
    return PaletteRole::primary;
}

PaletteRole agentMetricRole(const std::optional<int> &score, Polarity polarity)
{
    return score ? agentScoreRole(*score, polarity) : PaletteRole::primary;
}

int AgentRowLimit::visible(int total, int limit, bool expanded)
{
    // A list shorter than the limit shows what it has: 4 rows at limit 6 give 4.
    return expanded ? total : std::min(total, limit);
}

QString AgentRowLimit::toggleTitle(int total, bool expanded)
{
    return expanded ? QCoreApplication::translate("AgentWidgets", "Show less")
                    : QCoreApplication::translate("AgentWidgets", "Show all %1").arg(total);
}

QList<Assistant::AgentHistoryPoint> agentRankedPoints(const QList<Assistant::AgentHistoryPoint> &points)
{
    QList<Assistant::AgentHistoryPoint> ranked;
    std::copy_if(points.cbegin(), points.cend(), std::back_inserter(ranked),
                 [](const Assistant::AgentHistoryPoint &point) { return point.position.has_value(); });
    return ranked;
}

std::optional<QString> agentUnrankedLine(const QList<Assistant::AgentHistoryPoint> &points)
{
    const qsizetype unranked = points.size() - agentRankedPoints(points).size();
    // An empty list gives 0 - 0 and so no line, the same as a fully ranked one.
    if (unranked == 0)
        return std::nullopt;
    return QCoreApplication::translate("AgentWidgets", "%1 of %2 measurements found no ranking.")
        .arg(unranked)
        .arg(points.size());
}

} // namespace Velmora::Views
