#pragma once

#include "Assistant/AgentWidget.h"
#include "Views/Kit/ThemeColor.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Views {

// The colour of a 0–100 score by its direction: higher-is-better is poor below 20, fair to 49,
// good from 50; lower-is-better is good to 44, fair to 69, poor from 70; neutral is not graded.
PaletteRole agentScoreRole(int score, Assistant::AgentMetricCell::Polarity polarity);
// A metric tile's value colour: primary without a score.
PaletteRole agentMetricRole(const std::optional<int> &score, Assistant::AgentMetricCell::Polarity polarity);

// How many rows a list shows when it folds to `limit` (keywords and apps 6, terms 8).
struct AgentRowLimit
{
    static constexpr int keywords = 6;
    static constexpr int terms = 8;
    static constexpr int apps = 6;

    static int visible(int total, int limit, bool expanded);
    static bool showsToggle(int total, int limit) { return total > limit; }
    // "Show less" while open, "Show all N" otherwise.
    static QString toggleTitle(int total, bool expanded);
};

// The history points that carry a position, in the order given.
QList<Assistant::AgentHistoryPoint> agentRankedPoints(const QList<Assistant::AgentHistoryPoint> &points);
// "2 of 3 measurements found no ranking.", or nothing when every point is ranked.
std::optional<QString> agentUnrankedLine(const QList<Assistant::AgentHistoryPoint> &points);

} // namespace Velmora::Views
