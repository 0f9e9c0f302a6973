#include "SearchAds/ASAError.h"
#include "SearchAds/ASANumbers.h"
#include "SearchAds/ASAValues.h"
#include "SearchAds/AppleAdsPlatform.h"
#include "Services/LLMJson.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora;
using namespace Velmora::SearchAds;

namespace {

const double notANumberValue = std::numeric_limits<double>::quiet_NaN();

ASACampaign campaign()
{
    return ASACampaign{42, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {QStringLiteral("US"), QStringLiteral("GB")},
                       25.5, QStringLiteral("USD"), 123};
}

} // namespace

TEST(ASAValues, NumbersCompareByValueSoNegativeZeroEqualsZeroAndHashesAlikeAndNaNEqualsNothing)
{
    ASAKeyword zero{1, 2, QStringLiteral("yoga"), QStringLiteral("EXACT"), QStringLiteral("ENABLED"), 0.0, QStringLiteral("USD")};
    ASAKeyword negativeZero = zero;
    negativeZero.bidAmount = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    EXPECT_EQ(QSet<ASAKeyword>({zero, negativeZero}).size(), 1);

    ASAKeyword notANumber = zero;
    notANumber.bidAmount = notANumberValue;
    EXPECT_FALSE(notANumber == notANumber);

    ASASearchTerm term{QStringLiteral("yoga"), 10, 2, 1, -0.0};
    EXPECT_EQ(qHash(term), qHash(ASASearchTerm{QStringLiteral("yoga"), 10, 2, 1, 0.0}));

    const ASASearchTermRow row{7, QStringLiteral("yoga"), 10, 2, 1, 0.0};
    ASASearchTermRow negativeSpend = row;
    negativeSpend.spend = -0.0;
    EXPECT_EQ(QSet<ASASearchTermRow>({row, negativeSpend}).size(), 1);
    const ASASearchTermPopularity popularity{QStringLiteral("yoga"), QStringLiteral("Health"), 40, 3};
    EXPECT_EQ(QSet<ASASearchTermPopularity>({popularity, popularity}).size(), 1);
    const ASAAdAccount account{77, QStringLiteral("Main"), 9, {QStringLiteral("API Account Manager")}, QStringLiteral("USD")};
    EXPECT_EQ(QSet<ASAAdAccount>({account, account}).size(), 1);
}

TEST(ASAValues, CampaignsDifferByPresenceOfABudgetAndByCountryOrder)
{
    ASACampaign withoutBudget = campaign();
    withoutBudget.dailyBudget.reset();
    ASACampaign zeroBudget = campaign();
    zeroBudget.dailyBudget = 0.0;
    ASACampaign negativeZeroBudget = campaign();
    negativeZeroBudget.dailyBudget = -0.0;
    ASACampaign reordered = campaign();
    reordered.countriesOrRegions = {QStringLiteral("GB"), QStringLiteral("US")};

    EXPECT_EQ(campaign(), campaign());
    EXPECT_NE(campaign(), withoutBudget);
    EXPECT_NE(zeroBudget, withoutBudget);
    EXPECT_EQ(zeroBudget, negativeZeroBudget);
    EXPECT_EQ(qHash(zeroBudget), qHash(negativeZeroBudget));
    EXPECT_NE(campaign(), reordered);
}

TEST(ASAValues, CredentialsAreCompleteWithFourTextsWhateverTheOrganisation)
{
    ASACredentials credentials{QStringLiteral("c"), QStringLiteral("t"), QStringLiteral("k"), QStringLiteral("pem"), 0};
    EXPECT_TRUE(credentials.isComplete());
    ASACredentials spaces = credentials;
    spaces.teamId = QStringLiteral("   ");
    EXPECT_TRUE(spaces.isComplete()) << "held as given; trimming is the store's";
    ASACredentials noKey = credentials;
    noKey.privateKeyPEM.clear();
    noKey.orgId = 7;
    EXPECT_FALSE(noKey.isComplete());
}

TEST(ASAValues, TapThroughRateAndCostPerInstallOverAllTerms)
{
    SearchAdsPerformance empty;
    EXPECT_EQ(empty.tapThroughRate(), 0);
    EXPECT_FALSE(empty.costPerInstall());

    SearchAdsPerformance noTaps{{{QStringLiteral("a"), 100, 0, 0, 0}}, QStringLiteral("USD"), 1};
    EXPECT_EQ(noTaps.tapThroughRate(), 0);
    EXPECT_FALSE(noTaps.costPerInstall());

    SearchAdsPerformance free{{{QStringLiteral("a"), 100, 5, 2, 0}}, QStringLiteral("USD"), 1};
    ASSERT_TRUE(free.costPerInstall());
    EXPECT_EQ(*free.costPerInstall(), 0) << "installs without spend cost 0, not nothing";

    SearchAdsPerformance two{{{QStringLiteral("a"), 300, 12, 3, 9.0}, {QStringLiteral("b"), 100, 8, 1, 3.0}},
                             QStringLiteral("USD"), 2};
    EXPECT_DOUBLE_EQ(two.tapThroughRate(), 0.05);
    EXPECT_DOUBLE_EQ(*two.costPerInstall(), 3.0);
}

TEST(ASAValues, ErrorTexts)
{
    const struct {
        ASAError error;
        const char *text;
    } cases[] = {
        {ASAError::auth({}), "Authorization failed: "},
        {ASAError::auth(QStringLiteral("invalid_client")), "Authorization failed: invalid_client"},
        {ASAError::http(0, QStringLiteral("bad url")), "Apple Ads API error 0: bad url"},
        {ASAError::http(404, QStringLiteral("NOT_FOUND")), "Apple Ads API error 404: NOT_FOUND"},
        {ASAError::invalidKey(), "The private key could not be read. Paste the full PEM contents."},
        {ASAError::decoding(), "Could not read the Apple Ads response."},
        {ASAError::notConfigured(), "Apple Search Ads is not configured."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), QString::fromUtf8(c.text));
        EXPECT_STREQ(c.error.what(), c.text);
    }
}

TEST(ASANumbers, TextNumbersAreReadWholeInTheCLocaleAndOnlyWhenFinite)
{
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"25.50", 25.5}, {"-1", -1.0},      {"+2", 2.0},           {"1e2", 100.0},       {".5", 0.5},
        {"", {}},        {" 1", {}},        {"1 ", {}},            {"1,5", {}},          {"12abc", {}},
        {"nan", {}},     {"inf", {}},       {"-Infinity", {}},     {"1e999", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readTextNumber(QString::fromUtf8(c.text)), c.value) << c.text;

    const struct {
        const char *text;
        std::optional<qint64> value;
    } integers[] = {
        {"42", 42},  {"+42", 42}, {"-7", -7}, {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()}, {"9223372036854775808", {}},
        {"", {}},    {"+", {}},   {"4x2", {}}, {" 42", {}}, {"4.0", {}},
    };
    for (const auto &c : integers)
        EXPECT_EQ(readDecimalInteger(QString::fromUtf8(c.text)), c.value) << c.text;

    // Ids read from answers: whole JSON numbers, exact beyond 2^53.
    EXPECT_EQ(Services::LLMJson::integer(QJsonValue(5.0)), 5);
    EXPECT_EQ(Services::LLMJson::integer(QJsonDocument::fromJson("[9007199254740993]").array().at(0)), 9007199254740993);
    EXPECT_FALSE(Services::LLMJson::integer(QJsonValue(5.5)));
    EXPECT_FALSE(Services::LLMJson::integer(QJsonValue(QStringLiteral("5"))));
}
