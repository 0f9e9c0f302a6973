/*
 * Words and colours the figures of the listing report, without touching a widget. Each function
 * works from its arguments alone, so the same input gives the same text in the same language.
 * Missing figures are handled here too: a part is dropped, or an empty value comes back and the
 * caller shows nothing.
 */
#include "Views/Listing/AppRatingTexts.h"

#include "Services/MetricRounding.h"
#include "Views/Kit/AppRatingScore.h"
#include "Views/Kit/ScoreBands.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdlib>

namespace Velmora::Views {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Velmora::Views::AppRatingView", text);
}

// The kit's rating band lists the listing bands case for case, in the same order.
RatingBand kitBand(Listing::ARBand band)
{
    // The cast goes by number and the assertion compares only these two cases, so a band added or
    // moved between them has to change in both enums.
    static_assert(int(Listing::ARBand::leading) == int(RatingBand::leading) &&
                  int(Listing::ARBand::invisible) == int(RatingBand::invisible));
    return RatingBand(int(band));
}

} // namespace

QString bandTitle(Listing::ARBand band)
{
    return ratingTierPhrase(kitBand(band));
}

PaletteRole bandRingColor(Listing::ARBand band)
{
    return ratingBandColor(kitBand(band));
}

PaletteRole scoreBandColor(int value)
{
    // These figures share the kit's demand bands, so a change there also recolours the keyword
    // tiles.
    return ScoreBands::demand(value);
}

// The four shares add up to 100. Without a default case, a compiler can warn when a new component
// is missing here.
int componentShare(Listing::ARComponent component)
{
    switch (component) {
    case Listing::ARComponent::audience: return 40;
    case Listing::ARComponent::standing: return 20;
    case Listing::ARComponent::momentum: return 25;
    case Listing::ARComponent::quality: break;
    }
    return 15;
}

QString factsLine(const Listing::AppRatingReport &report)
{
    QStringList parts;
    if (report.percentile)
        parts.append(tr("Ahead of %1% of the charted leaders on rating count").arg(*report.percentile));
    // This part is present either way, so the sentence has content even without a percentile or
    // momentum.
    if (report.bestChartRank)
        parts.append(tr("best chart position #%1").arg(*report.bestChartRank));
    else
        parts.append(tr("not in the top %1 of any chart").arg(report.chartDepth));
    if (report.momentum)
        parts.append(tr("gaining %1").arg(report.momentum->label()));
    return parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString scopeLine(const QString &genre)
{
    return tr("Scored against %1, not against the whole App Store.").arg(genre);
}

std::optional<TrendChip> trendChip(const std::optional<Listing::ARTrend> &trend)
{
    if (!trend || trend->to == trend->from)
        return std::nullopt;
    // The magnitude is positive in both directions: a score going from 60 to 54 gives a down arrow
    // and 6.
    const int delta = trend->to - trend->from;
    if (delta > 0)
        return TrendChip{QStringLiteral("arrow.up"), delta, PaletteRole::good};
    return TrendChip{QStringLiteral("arrow.down"), -delta, PaletteRole::poor};
}

HistoryMovement historyMovement(const Listing::ARTrend &trend)
{
    const int delta = trend.to - trend.from;
    if (delta > 0)
        return {QStringLiteral("arrow.up.right"), PaletteRole::good};
    if (delta < 0)
        return {QStringLiteral("arrow.down.right"), PaletteRole::poor};
    return {QString(), PaletteRole::secondary};
}

QString historySpanText(const QList<QDateTime> &dates)
{
    if (dates.isEmpty())
        return {};
    // Expects the oldest date first. Whole days are counted and the rest dropped, so 13 days and
    // 23 hours read "13 days", and 20 days read "2 weeks". Readings less than a day apart count as
    // 1.
    const qint64 days = dates.first().secsTo(dates.last()) / 86400;
    if (days < 14)
        return tr("%1 days").arg(std::max<qint64>(days, 1));
    return tr("%1 weeks").arg(days / 7);
}

QString componentChangeText(int change)
{
    if (change == 0)
        return tr("no change");
    // A negative number brings its own sign, so only a gain needs one added.
    return change > 0 ? QStringLiteral("+%1").arg(change) : QString::number(change);
}

int visibilityPercent(int ranking, int tracked)
{
    if (tracked < 1)
        return 0;
    // The guard above prevents a division by zero. One ranking term of 8 is 12.5, shown as 13.
    return Services::roundHalfAwayFromZero(double(ranking) / double(tracked) * 100.0);
}

QString winnableGapsText(int gaps)
{
    return tr("%1 tracked term%2 scored 50 or better for opportunity that you do not place for yet. Those are the "
              "ones that move reach.")
        .arg(QString::number(gaps), gaps == 1 ? QString() : QStringLiteral("s"));
}

QString reportSubtitle(const std::optional<Listing::AppRatingReport> &report, const QString &appGenre)
{
    if (!report)
        return appGenre;
    return report->genre + QStringLiteral(" \u00b7 ") + report->country.toUpper() + tr(" store");
}

QString readingText(const QString &genre)
{
    return tr("Reading %1 charts and your listing\u2026").arg(genre);
}

} // namespace Velmora::Views
