/*
 * Translates the chart feeds to two sets of strings and back. The forward functions are switches;
 * the reverse ones hold no strings of their own but run the matching forward function over
 * allChartFeeds() and compare. A new feed therefore needs a place in the list and a case in both
 * switches, or its strings won't be read back.
 */
#include "Model/ChartFeed.h"

namespace Velmora::Model {

const QList<ChartFeed> &allChartFeeds()
{
    static const QList<ChartFeed> feeds{ChartFeed::free, ChartFeed::paid, ChartFeed::grossing};
    return feeds;
}

QString chartFeedRawValue(ChartFeed feed)
{
    switch (feed) {
    case ChartFeed::free:
        return QStringLiteral("topfreeapplications");
    case ChartFeed::paid:
        return QStringLiteral("toppaidapplications");
    case ChartFeed::grossing:
        return QStringLiteral("topgrossingapplications");
    }
    return QStringLiteral("topfreeapplications");
}

std::optional<ChartFeed> chartFeedFromRawValue(const QString &rawValue)
{
    for (ChartFeed feed : allChartFeeds()) {
        // The comparison is exact and case-sensitive.
        if (chartFeedRawValue(feed) == rawValue)
            return feed;
    }
    return std::nullopt;
}

QString chartFeedCaseName(ChartFeed feed)
{
    switch (feed) {
    case ChartFeed::free:
        return QStringLiteral("free");
    case ChartFeed::paid:
        return QStringLiteral("paid");
    case ChartFeed::grossing:
        return QStringLiteral("grossing");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("free");
}

std::optional<ChartFeed> chartFeedFromCaseName(const QString &caseName)
{
    for (ChartFeed feed : allChartFeeds()) {
        if (chartFeedCaseName(feed) == caseName)
            return feed;
    }
    return std::nullopt;
}

} // namespace Velmora::Model
