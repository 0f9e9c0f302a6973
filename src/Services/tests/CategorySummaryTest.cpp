#include "Services/CategorySummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using Velmora::Services::CategorySummary;

namespace {

CategorySummary pooledSummary(int appCount)
{
    CategorySummary summary;
    summary.demand = 70;
    summary.difficulty = 40;
    summary.subscriptionShare = 0.25;
    summary.appsSampled = 80;
    summary.topIcons = {QStringLiteral("https://is1.mzstatic.com/1/100.png")};
    summary.appCount = appCount;
    return summary;
}

} // namespace

TEST(CategorySummaryJsonTest, OptionalFieldsAndPooledBounds)
{
    CategorySummary summary = pooledSummary(100);
    QJsonObject json = summary.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("audience")));
    EXPECT_FALSE(json.contains(QStringLiteral("pricedApps")));
    EXPECT_EQ(CategorySummary::fromJson(json), summary);
    json.insert(QStringLiteral("estMonthlyRevenue"), QJsonValue::Null);
    EXPECT_EQ(CategorySummary::fromPooledJson(json), summary) << "null reads as absent";
    EXPECT_FALSE(CategorySummary::fromPooledJson(QJsonObject{{"demand", 3}})) << "required fields missing";

    struct Case { const char *key; QJsonValue value; bool accepted; };
    const QList<Case> cases{
        {"demand", 100, true},          {"demand", 101, false},        {"difficulty", -1, false},
        {"subscriptionShare", 1.0, true}, {"subscriptionShare", 1.01, false}, {"appsSampled", -2, false},
        {"appCount", -1, false},        {"pricedApps", -1, false},     {"estDailyDownloads", -5, false},
        {"estMonthlyRevenue", -0.5, false}, {"audience", 12.5, true},
        {"topIcons", QJsonArray{"https://a/1.png", "https://a/2.png", "https://a/3.png", "https://a/4.png", "https://a/5.png"}, true},
        {"topIcons", QJsonArray{"https://a/1.png", "https://a/2.png", "https://a/3.png", "https://a/4.png", "https://a/5.png", "https://a/6.png"}, false},
        {"topIcons", QJsonArray{"http://a/1.png"}, false},
    };
    for (const Case &c : cases) {
        QJsonObject object = summary.toJson();
        object.insert(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(CategorySummary::fromPooledJson(object).has_value(), c.accepted) << c.key << " " << QJsonDocument(object).toJson().toStdString();
    }
}
