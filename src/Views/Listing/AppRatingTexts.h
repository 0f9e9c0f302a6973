#pragma once

#include "Listing/ARResult.h"
#include "Listing/AppRatingReport.h"
#include "Listing/ListingTrend.h"
#include "Views/Kit/ThemeColor.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Views {

// The words and colours of the listing report page, kept apart from the widgets that show them.

// The band's title ("Strong position") and the colour of its score ring.
QString bandTitle(Listing::ARBand band);
PaletteRole bandRingColor(Listing::ARBand band);
// The colour of a 0–100 figure: poor below 20, fair below 50, good from 50.
PaletteRole scoreBandColor(int value);

// How much of the overall score each component carries, in percent (40, 20, 25, 15).
int componentShare(Listing::ARComponent component);

// "Ahead of 62% of the charted leaders on rating count, best chart position #14, gaining 12/day now."
QString factsLine(const Listing::AppRatingReport &report);
// "Scored against Health & Fitness, not against the whole App Store."
QString scopeLine(const QString &genre);

// The arrow beside the band's title: up or down by how much, in the colour of the direction.
struct TrendChip
{
    QString symbol;
    int magnitude = 0;
    PaletteRole colour = PaletteRole::good;

    bool operator==(const TrendChip &) const = default;
};
// None without a trend or when the score did not move.
std::optional<TrendChip> trendChip(const std::optional<Listing::ARTrend> &trend);

// The movement beside the history's caption: an arrow (none when unchanged) and its colour.
struct HistoryMovement
{
    QString symbol;
    PaletteRole colour = PaletteRole::secondary;

    bool operator==(const HistoryMovement &) const = default;
};
HistoryMovement historyMovement(const Listing::ARTrend &trend);
// How long the readings span: "1 days" for a single day, "13 days", "2 weeks"; empty without any.
QString historySpanText(const QList<QDateTime> &dates);
// The overlaid component's change: "+4", "-3", "no change".
QString componentChangeText(int change);

// The keyword standing's share of tracked terms the app ranks for, 0–100, halves away from zero.
int visibilityPercent(int ranking, int tracked);
// "3 tracked terms scored 50 or better for opportunity that you do not place for yet. …"
QString winnableGapsText(int gaps);

// The subtitle under the app's name: "Health & Fitness · US store" with a report, else the genre.
QString reportSubtitle(const std::optional<Listing::AppRatingReport> &report, const QString &appGenre);
// "Reading Health & Fitness charts and your listing…"
QString readingText(const QString &genre);

} // namespace Velmora::Views
