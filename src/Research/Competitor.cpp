/*
 * Converts competitors and their bundle to and from the JSON kept in the cache, and works out a
 * competitor's share of the searched terms. Writing and reading use the same key names, so a key
 * must be changed on both sides together.
 */
#include "Research/Competitor.h"

#include "Research/JsonList.h"

#include "Services/AppStoreAppJson.h"
#include "Services/MetricRounding.h"
#include "Support/Json.h"

namespace Velmora::Research {

int Competitor::sharePercent(int terms) const
{
    // Returning early avoids a division by zero.
    if (terms <= 0)
        return 0;
    // Dividing as doubles keeps the fraction that integer division would drop: 1 of 8 terms is
    // 12.5, which gives 13.
    return Services::roundHalfAwayFromZero(double(appearances) / double(terms) * 100.0);
}

QJsonObject Competitor::toJson() const
{
    return QJsonObject{{QStringLiteral("app"), Services::encodeAppStoreApp(app)},
                       {QStringLiteral("appearances"), appearances},
                       {QStringLiteral("sharedKeywords"), QJsonArray::fromStringList(sharedKeywords)},
                       {QStringLiteral("bestPosition"), bestPosition}};
}

Competitor Competitor::fromJson(const QJsonObject &object)
{
    Competitor competitor;
    competitor.app = Services::decodeAppStoreApp(Support::requireObject(object, QStringLiteral("app")));
    competitor.appearances = Support::requireInt(object, QStringLiteral("appearances"));
    const QJsonArray keywords = Support::requireArray(object, QStringLiteral("sharedKeywords"));
    // Walked by index so the error can name the entry, such as "sharedKeywords[2]". One entry that
    // is not text rejects the whole competitor.
    for (qsizetype index = 0; index < keywords.size(); ++index) {
        if (!keywords.at(index).isString())
            throw Support::JsonDecodeError(QStringLiteral("sharedKeywords[%1]").arg(index), QStringLiteral("expected text"));
        competitor.sharedKeywords.append(keywords.at(index).toString());
    }
    competitor.bestPosition = Support::requireInt(object, QStringLiteral("bestPosition"));
    return competitor;
}

QJsonObject CompetitorBundle::toJson() const
{
    return QJsonObject{{QStringLiteral("competitors"), encodeList(competitors)}, {QStringLiteral("termsUsed"), termsUsed}};
}

CompetitorBundle CompetitorBundle::fromJson(const QJsonObject &object)
{
    CompetitorBundle bundle;
    // The key name is given as the path around the list, so a decoding error inside it can be
    // placed within the bundle.
    bundle.competitors = Support::inJsonPath(QStringLiteral("competitors"), [&] {
        return decodeList<Competitor>(Support::requireArray(object, QStringLiteral("competitors")));
    });
    bundle.termsUsed = Support::requireInt(object, QStringLiteral("termsUsed"));
    return bundle;
}

} // namespace Velmora::Research
