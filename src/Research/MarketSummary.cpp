/*
 * Condenses the measured terms of a category into one summary with mean figures, a ranked term
 * list and a verdict sentence, and carries it to and from JSON. MarketSummary::of does the
 * condensing: each term's opportunity() feeds both the mean and the sort order. storeMarket files
 * the toJson form in the derived cache and cachedMarket decodes it again, so the two JSON
 * directions must agree on their keys.
 */
#include "Research/MarketSummary.h"

#include "Research/JsonList.h"

#include "Services/DerivedCache.h"
#include "Services/MetricRounding.h"
#include "Support/Json.h"

#include <algorithm>
#include <cmath>

namespace Velmora::Research {

namespace {

int roundedMean(const QList<int> &values)
{
    // No terms give 0; without this return the division below would be by zero.
    if (values.isEmpty())
        return 0;
    double sum = 0;
    for (const int value : values)
        sum += value;
    return Services::roundHalfAwayFromZero(sum / double(values.size()));
}

template<class Field>
QList<int> figures(const QList<MarketTerm> &terms, Field field)
{
    QList<int> values;
    values.reserve(terms.size());
    for (const MarketTerm &term : terms)
        values.append(field(term));
    return values;
}

} // namespace

int MarketTerm::opportunity() const
{
    // The product below is meaningless for a negative figure, so −1 is returned, which sorts
    // behind a real opportunity of 0.
    if (demand < 0 || difficulty < 0)
        return -1;
    // The cap at 100 keeps the second factor from going below zero, where the square root would
    // not be a number. Demand 50 and difficulty 68 give √(50 × 32) = 40.
    return Services::roundHalfAwayFromZero(std::sqrt(double(demand) * double(100 - std::min(difficulty, 100))));
}

QJsonObject MarketTerm::toJson() const
{
    return QJsonObject{
        {QStringLiteral("term"), term},
        {QStringLiteral("demand"), demand},
        {QStringLiteral("popularity"), popularity},
        {QStringLiteral("difficulty"), difficulty},
    };
}

MarketTerm MarketTerm::fromJson(const QJsonObject &object)
{
    return MarketTerm{Support::requireString(object, QStringLiteral("term")),
                      Support::requireInt(object, QStringLiteral("demand")),
                      Support::requireInt(object, QStringLiteral("popularity")),
                      Support::requireInt(object, QStringLiteral("difficulty"))};
}

QString MarketSummary::verdict() const
{
    // Rows go by demand band and columns by competition band, both from low to high, so the order
    // of the sentences is tied to the two band lines below.
    static const char *const cells[3][3] = {
        {"Untapped or thin: low demand, but little standing in your way.",
         "Quiet market: low demand with moderate competition.",
         "Tough: limited demand and heavy competition. Niche down."},
        {"Promising niche: decent demand without much competition.",
         "Balanced market: steady demand and fair competition.",
         "Saturated: moderate demand chased by heavy competition."},
        {"Goldmine: high demand and surprisingly low competition.",
         "Strong opportunity: high demand with beatable competition.",
         "Hot but crowded: lots of demand, and strong incumbents to beat."},
    };
    // Each bound belongs to the band above it: demand 35 and competition 70 give row 1 and column
    // 2, the "Saturated" sentence.
    const int demandBand = demand < 20 ? 0 : demand < 50 ? 1 : 2;
    const int competitionBand = competition < 45 ? 0 : competition < 70 ? 1 : 2;
    return QString::fromUtf8(cells[demandBand][competitionBand]);
}

QJsonObject MarketSummary::toJson() const
{
    QJsonObject object{
        {QStringLiteral("genre"), genre},
        {QStringLiteral("demand"), demand},
        {QStringLiteral("competition"), competition},
        {QStringLiteral("opportunity"), opportunity},
        {QStringLiteral("terms"), encodeList(terms)},
        {QStringLiteral("sampleSize"), sampleSize},
    };
    // An absent pulse writes no key at all, which fromJson reads back as absent.
    if (pulse)
        object.insert(QStringLiteral("pulse"), pulse->toJson());
    return object;
}

MarketSummary MarketSummary::fromJson(const QJsonObject &object)
{
    MarketSummary summary;
    summary.genre = Support::requireString(object, QStringLiteral("genre"));
    summary.demand = Support::requireInt(object, QStringLiteral("demand"));
    summary.competition = Support::requireInt(object, QStringLiteral("competition"));
    summary.opportunity = Support::requireInt(object, QStringLiteral("opportunity"));
    summary.terms = Support::inJsonPath(QStringLiteral("terms"), [&] {
        return decodeList<MarketTerm>(Support::requireArray(object, QStringLiteral("terms")));
    });
    summary.sampleSize = Support::requireInt(object, QStringLiteral("sampleSize"));
    if (const auto pulse = Support::optionalObject(object, QStringLiteral("pulse")))
        summary.pulse = Support::inJsonPath(QStringLiteral("pulse"), [&] { return MarketPulse::fromJson(*pulse); });
    return summary;
}

MarketSummary MarketSummary::of(const QString &genre, const QList<MarketTerm> &terms, std::optional<MarketPulse> pulse)
{
    MarketSummary summary;
    summary.genre = genre;
    summary.demand = roundedMean(figures(terms, [](const MarketTerm &t) { return t.demand; }));
    summary.competition = roundedMean(figures(terms, [](const MarketTerm &t) { return t.difficulty; }));
    // The mean is taken over the terms' own opportunities, not worked out from the two means
    // above. Terms with demand 100 and difficulty 100, and with demand 0 and difficulty 0, both
    // score 0 and so average 0, while their mean figures of 50 and 50 would score 50.
    summary.opportunity = roundedMean(figures(terms, [](const MarketTerm &t) { return t.opportunity(); }));
    summary.terms = terms;
    // The sort works on the summary's own copy and is stable, so terms of equal opportunity stay
    // in the order they were measured.
    std::stable_sort(summary.terms.begin(), summary.terms.end(),
                     [](const MarketTerm &a, const MarketTerm &b) { return a.opportunity() > b.opportunity(); });
    summary.sampleSize = int(terms.size());
    summary.pulse = std::move(pulse);
    return summary;
}

std::optional<MarketSummary> cachedMarket(Services::DerivedCache &cache, const QString &key)
{
    return cache.freshDecoded<MarketSummary>(Services::DerivedCache::Section::market, key,
                                             Services::DerivedCache::marketMaxAge, decodeRecord<MarketSummary>);
}

void storeMarket(Services::DerivedCache &cache, const QString &key, const MarketSummary &summary)
{
    // The section and key have to match those cachedMarket asks for, or the read is never found
    // again.
    cache.setEntry(Services::DerivedCache::Section::market, key, summary.toJson());
    cache.scheduleSave();
}

} // namespace Velmora::Research
