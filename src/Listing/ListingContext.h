#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Listing {

// What the listing checks read besides the app's App Store record; filled by the report build.
struct ListingContext
{
    // As last read from the live product page; none while none is at hand.
    std::optional<QString> subtitle;
    // Mean rating count per app of the category; none when no summary gives one.
    std::optional<double> categoryMeanRatings;
    // Best (smallest, from 1) place in the category's free, paid and grossing charts.
    std::optional<int> bestChartRank;
    // Entries of the longest of those charts; 100 when all three were empty.
    int chartDepth = 100;
    // Ratings gained a day; none when no rate can be formed.
    std::optional<double> perDay;
    // The category vocabulary mined from the charts' app names.
    QStringList categoryTerms;

    bool operator==(const ListingContext &) const = default;
};

} // namespace Velmora::Listing
