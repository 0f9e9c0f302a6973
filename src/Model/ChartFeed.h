#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace Velmora::Model {

// The three top charts. The raw value goes into chart keys, cache queries and
// feed paths; the case name is what the assistant's tools accept.
enum class ChartFeed {
    free,
    paid,
    grossing,
};

// Every case, in declaration order.
const QList<ChartFeed> &allChartFeeds();
// "topfreeapplications", "toppaidapplications", "topgrossingapplications".
QString chartFeedRawValue(ChartFeed feed);
std::optional<ChartFeed> chartFeedFromRawValue(const QString &rawValue);
// "free", "paid", "grossing".
QString chartFeedCaseName(ChartFeed feed);
std::optional<ChartFeed> chartFeedFromCaseName(const QString &caseName);

} // namespace Velmora::Model
