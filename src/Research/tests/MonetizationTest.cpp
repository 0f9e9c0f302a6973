/*
 * Checks how App Store purchase facts become pricing models, price labels and revenue estimates.
 * Small builders make page text, app records and purchase lists. Some tests feed the text to the
 * price and page readers, while the others pass records through AppMonetization::build and inspect
 * the resulting summary. A fixed time and an in-memory rate table keep ages, review averages and
 * download figures reproducible. The rate table sits behind a loader, so a test that depends on
 * its values must refresh it before building.
 */
#include "Research/InAppPurchases.h"
#include "Research/Monetization.h"
#include "Research/ReviewRates.h"

#include "Support/ManualClock.h"
#include "Support/testing/SyncWait.h"

#include "Support/Json.h"

#include <gtest/gtest.h>

using namespace Velmora::Research;
using Velmora::Model::AppStoreApp;

namespace {

// The marker stops just inside the opening quote of the summary value, so a test continues it with
// Yes or No and must write the closing quote itself.
const QString marker = QStringLiteral(R"("title":"In-App Purchases","summary":")");
const QString sectionEnd = QStringLiteral(R"("$kind":"Annotation","title":")");
// Release dates and the manual clock both count from this moment, so an app's age in days is the
// same on every run.
const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

QString pair(const QString &name, const QString &price)
{
    return QStringLiteral(R"(["%1","%2"])").arg(name, price);
}

// The page opens with another titled shelf, so the reader has to search for the purchase section
// rather than take the first title it meets.
QString page(const QString &section)
{
    return QStringLiteral(R"(<html><script>{"shelf":{"title":"Information"},)") + section + QStringLiteral("}</script></html>");
}

// Rates of a fixed table, never fetched.
ReviewRates fixedRates(ReviewRates::Table table)
{
    // The lambda holds its own copy of the table, so the loader does not depend on the parameter,
    // which is gone once fixedRates returns.
    return ReviewRates([table]() -> QCoro::Task<std::optional<ReviewRates::Table>> { co_return table; },
                       std::make_shared<Velmora::Support::ManualClock>(now));
}

// The defaults make a free game with 2000 ratings released 400 days before now, which averages 5
// ratings a day since launch. The momentum check relies on both numbers, so change them together
// with it.
AppStoreApp app(qint64 id, double price = 0, const QString &description = {}, const QString &genre = QStringLiteral("Games"))
{
    AppStoreApp record;
    record.trackId = id;
    record.trackName = QStringLiteral("App %1").arg(id);
    record.price = price;
    record.formattedPrice = price > 0 ? QStringLiteral("$%1").arg(price) : QStringLiteral("Free");
    record.description = description;
    record.primaryGenreName = genre;
    record.artworkUrl100 = QStringLiteral("https://img.example/100/%1.png").arg(id);
    record.averageUserRating = 4.5;
    record.userRatingCount = 2000;
    record.releaseDate = now.addDays(-400);
    return record;
}

// With hasIAP left true, purchases({}) stands for an app that offers purchases but has no priced
// ones listed. That differs from purchases({}, false), an app known to offer none.
AppIAPInfo purchases(std::initializer_list<IAPItem> items, bool hasIAP = true)
{
    return AppIAPInfo{hasIAP, QList<IAPItem>(items)};
}

} // namespace

// The same character can group thousands or mark decimals, and the digits after it decide in these
// cases: "4,99 €" is 4.99 while "¥1,200" is 1200. With both present the later one is the decimal
// mark, so "1.299,00 €" is 1299. Apostrophes, escaped no-break spaces and Indian grouping count as
// grouping too. A text without digits, or an amount of zero, gives no price.
TEST(MonetizationTest, PriceTextsOfEveryStorefrontWriting)
{
    const struct {
        QString text;
        std::optional<double> amount;
    } cases[] = {
        {"$4.99", 4.99},           {"4,99 €", 4.99},         {"1,299.00", 1299},     {"1.299,00 €", 1299},
        {"¥1,200", 1200},          {R"(\u00a51,200)", 1200}, {"₩12,000", 12000},     {"₹1,00,000", 100000},
        {"HK$1,288.00", 1288},     {"CHF 1'000.00", 1000},   {R"(1\u00a0299,00 kr)", 1299},
        {"R$ 5,90", 5.9},          {"0,99 €", 0.99},         {"Free", std::nullopt}, {"0,00", std::nullopt},
        {"", std::nullopt},        {"€", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto amount = parseIAPPrice(c.text);
        // The assertion ends the test on a mismatch, so below it both optionals are either filled
        // or empty, and the check on amount also covers the dereference of c.amount.
        ASSERT_EQ(amount.has_value(), c.amount.has_value()) << c.text.toStdString();
        if (amount) {
            EXPECT_DOUBLE_EQ(*amount, *c.amount) << c.text.toStdString();
        }
    }
}

TEST(MonetizationTest, ReadsTheFirstPurchaseSectionOfAPage)
{
    // Monthly at $4.99 appears twice but is expected once, in the place where it first occurred.
    const QString listed = pair("Monthly", "$4.99") + "," + pair("Yearly", "$39.99") + "," + pair("Monthly", "$4.99");
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\",\"items\":[" + listed + "]")),
              purchases({{"Monthly", 4.99}, {"Yearly", 39.99}}));
    // Escaped names and prices are read as the page means them; unpriced pairs are left out.
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\"," + pair(R"(Coins \u2013 100)", R"(\u00a5120)") + "," +
                                      pair("Gift", "Free"))),
              purchases({{QStringLiteral("Coins \u2013 100"), 120}}));
    // Purchases after the section's end or beyond 6000 characters do not count.
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\"," + sectionEnd + pair("Monthly", "$4.99"))), purchases({}));
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\"," + QString(6000, 'x') + pair("Monthly", "$4.99"))), purchases({}));
    // A summary of No gives a result with hasIAP false and drops the pair that follows. An unknown
    // summary, such as the lowercase yes below, or a page without the section gives no result at
    // all, so "offers none" stays distinct from "could not be read".
    EXPECT_EQ(readInAppPurchases(page(marker + "No\"," + pair("Monthly", "$4.99"))), purchases({}, false));
    EXPECT_EQ(readInAppPurchases(page(marker + "yes\"," + pair("Monthly", "$4.99"))), std::nullopt);
    EXPECT_EQ(readInAppPurchases(page("\"title\":\"Ratings\"")), std::nullopt);
    // Two sections on one page: the first one says No and settles the answer, although a later one
    // says Yes and lists a price.
    EXPECT_EQ(readInAppPurchases(page(marker + "No\"" + marker + "Yes\"," + pair("Monthly", "$4.99"))),
              purchases({}, false));
    // An 81-character name or a 21-character price is no purchase.
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\"," + pair(QString(81, 'n'), "$1") + pair("A", QString(20, '1') + "1"))),
              purchases({}));
    // Eighty characters is the longest name still accepted, one fewer than the name rejected
    // above.
    EXPECT_EQ(readInAppPurchases(page(marker + "Yes\"," + pair(QString(80, 'n'), "$1"))), purchases({{QString(80, 'n'), 1}}));
}

TEST(MonetizationTest, PurchaseFactsCodeUnderTheirFieldNames)
{
    const AppIAPInfo info = purchases({{"Monthly", 4.99}});
    EXPECT_EQ(AppIAPInfo::fromJson(info.toJson()), info);
    // A stored record without its items field must fail to decode rather than come back as an app
    // with an empty list.
    QJsonObject missing = info.toJson();
    missing.remove("items");
    EXPECT_THROW(AppIAPInfo::fromJson(missing), Velmora::Support::JsonDecodeError);
}

TEST(MonetizationTest, ModelLabelAndRevenueOfEachApp)
{
    ReviewRates gamesAt1000 = fixedRates({{"Games", 1000}});
    // The Games rate of 1000 comes from the loader, so the refresh has to finish before build and
    // estimatedDailyDownloads use the rates.
    Velmora::Support::syncWait(gamesAt1000.refreshIfStale());

    MonetizationInputs inputs;
    // Each app reaches its model by another route. App 1 has no purchase facts and is judged by
    // "billed monthly" in its description; app 2 has a purchase named Monthly; app 3 has purchases
    // without a period in their names; app 4 has an upfront price. Apps 5 and 6 end up free, as
    // "Pay once" in a description is no sign of a subscription.
    inputs.countryCode = "us";
    inputs.apps = {app(1, 0, "Premium features, billed monthly."), app(2), app(3), app(4, 2.99, {}, "Utilities"), app(5),
                   app(6, 0, "Pay once")};
    inputs.iapById = {{2, purchases({{"Monthly", 4.99}, {"Coins", 0.99}})},
                      {3, purchases({{"Coins", 1.99}, {"Gems", 2.99}})},
                      {4, purchases({}, false)}};
    inputs.reviewsPerDayById = {{1, 5}, {3, 10}, {4, 2}, {5, 3}, {6, 0}};
    const MonetizationSummary summary = AppMonetization::build(inputs, gamesAt1000, now);
    ASSERT_EQ(summary.apps.size(), 6);
    const auto &described = summary.apps[0];
    EXPECT_EQ(described.model, MonetizationModel::subscription);
    EXPECT_EQ(described.priceLabel, "");
    // App 1 has 5 reviews a day but no known price, so its revenue is unknown. A free app gets 0
    // instead, as the checks on apps 5 and 6 show.
    EXPECT_EQ(described.estMonthlyRevenue, std::nullopt);
    EXPECT_EQ(summary.apps[1].model, MonetizationModel::subscription);
    // The label takes the upper median of the app's own prices: of 0.99 and 4.99 it shows 4.99.
    EXPECT_EQ(summary.apps[1].priceLabel, "IAP ~$4.99");
    EXPECT_EQ(summary.apps[2].model, MonetizationModel::freemium);
    EXPECT_EQ(summary.apps[2].priceLabel, "IAP ~$2.99");
    // 10 reviews × 1000 downloads × 30 days × $2.99 is 897,000, and the expected figure is 2.5% of
    // that, the share of downloads taken to buy. The paid app below counts in full: 2 × 1500 × 30
    // × 2.99 = 269,100.
    EXPECT_NEAR(*summary.apps[2].estMonthlyRevenue, 22'425, 1e-6);
    EXPECT_EQ(summary.apps[3].model, MonetizationModel::paid);
    EXPECT_EQ(summary.apps[3].priceLabel, "$2.99");
    EXPECT_NEAR(*summary.apps[3].estMonthlyRevenue, 269'100, 1e-6); // no rate for Utilities: 1500
    EXPECT_EQ(summary.apps[4].model, MonetizationModel::free);
    EXPECT_EQ(summary.apps[4].estMonthlyRevenue, 0.0);
    EXPECT_EQ(summary.apps[5].estMonthlyRevenue, 0.0);
    // Apps 2, 3 and 4 have purchase facts. App 4 counts as probed even though the answer was that
    // it has none.
    EXPECT_EQ(summary.probed, 3);
    EXPECT_EQ(summary.typicalIAPPrice, 2.99); // upper median of 0.99, 1.99, 2.99, 4.99
    EXPECT_NEAR(*summary.estimatedMonthlyRevenue(), 22'425 + 269'100, 1e-6);
    // 5×1000 + 10×1000 + 2×1500 + 3×1000 + 0
    EXPECT_EQ(summary.estimatedDailyDownloads(gamesAt1000), 21'000);
    EXPECT_EQ(summary.count(MonetizationModel::subscription), 2);
    EXPECT_EQ(summary.count(MonetizationModel::free), 2);
    // App 2 has no measured reviews per day, so momentum falls back to its lifetime average: 2000
    // ratings over 400 days is 5.
    EXPECT_EQ(summary.apps[1].momentum, (AppMomentum{5.0, AppMomentum::Basis::sinceLaunch, 0}));
}

// With a single purchase the median is its own price, so only the writing varies: yen has no
// decimals, Hong Kong dollars keep two, and the unknown storefront zz gets a bare number without a
// sign.
TEST(MonetizationTest, LabelsAreWrittenInTheStorefrontsCurrency)
{
    ReviewRates rates = fixedRates({});
    const struct {
        const char *storefront;
        double price;
        QString label;
    } cases[] = {
        {"us", 4.99, "IAP ~$4.99"}, {"de", 4.99, "IAP ~€4.99"}, {"jp", 1200, "IAP ~¥1200"},
        {"hk", 38, "IAP ~HK$38.00"}, {"zz", 4.99, "IAP ~4.99"},
    };
    for (const auto &c : cases) {
        MonetizationInputs inputs;
        inputs.countryCode = c.storefront;
        inputs.apps = {app(1)};
        inputs.iapById = {{1, purchases({{"Coins", c.price}})}};
        EXPECT_EQ(AppMonetization::build(inputs, rates, now).apps.first().priceLabel, c.label) << c.storefront;
    }
}

TEST(MonetizationTest, ListKeepsFiftyDistinctAppsAndCountsAllPassedIn)
{
    ReviewRates rates = fixedRates({});
    MonetizationInputs inputs;
    inputs.apps = {app(7), app(7)};
    inputs.totalCompetitors = 1;
    EXPECT_EQ(AppMonetization::build(inputs, rates, now).apps.size(), 1);
    // The total is the larger of the stated count and the number of apps passed in, duplicates
    // included: 2 beats 1 here, and 500 beats 60 below.
    EXPECT_EQ(AppMonetization::build(inputs, rates, now).totalCompetitors, 2);
    inputs.apps.clear();
    for (int id = 1; id <= 60; ++id)
        inputs.apps.append(app(id));
    // App 55 falls outside the fifty kept, so its facts are not counted and probed is 1.
    inputs.iapById = {{3, purchases({})}, {55, purchases({})}};
    inputs.totalCompetitors = 500;
    const MonetizationSummary summary = AppMonetization::build(inputs, rates, now);
    EXPECT_EQ(summary.apps.size(), 50);
    EXPECT_EQ(summary.apps.last().appId, 50);
    EXPECT_EQ(summary.probed, 1);
    EXPECT_EQ(summary.totalCompetitors, 500);
    EXPECT_FALSE(summary.estimatedDailyDownloads(rates));
    EXPECT_FALSE(summary.estimatedMonthlyRevenue()); // free apps' revenue of 0 is left out
}

TEST(MonetizationTest, MedianAndStoredSummaries)
{
    // Input need not be sorted. With an even count the upper middle value wins, so 1, 2, 3, 4
    // gives 3 rather than 2.5.
    EXPECT_EQ(median({3, 1, 2, 4}), 3.0);
    EXPECT_EQ(median({5}), 5.0);
    EXPECT_EQ(median({}), std::nullopt);

    ReviewRates rates = fixedRates({});
    MonetizationInputs inputs;
    inputs.countryCode = "us";
    // One app with purchases but no review rate and one paid app with a rate put both filled and
    // empty optional fields through the JSON round trip.
    inputs.apps = {app(1), app(2, 1.99)};
    inputs.iapById = {{1, purchases({{"Monthly", 4.99}})}};
    inputs.reviewsPerDayById = {{2, 1}};
    inputs.requests = {{"Needs an export button", "App 1", 3, now, false}};
    const MonetizationSummary summary = AppMonetization::build(inputs, rates, now);
    EXPECT_EQ(MonetizationSummary::fromJson(summary.toJson()), summary);
    // An unknown review rate is left out of the JSON altogether, not written as null or 0.
    EXPECT_FALSE(summary.toJson().value("apps").toArray().at(0).toObject().contains("reviewsPerDay"));
    QJsonObject unknownModel = summary.apps.first().toJson();
    // A model text outside the known set must throw, so it cannot turn silently into one of the
    // existing models.
    unknownModel.insert("model", "Ads");
    EXPECT_THROW(AppMonetization::fromJson(unknownModel), Velmora::Support::JsonDecodeError);
    // The text differs from the enumerator's name, so look up the wording here before matching on
    // it.
    EXPECT_EQ(monetizationModelText(MonetizationModel::freemium), "One-time IAP");
    EXPECT_EQ(monetizationModelFromText("Paid upfront"), MonetizationModel::paid);
}
