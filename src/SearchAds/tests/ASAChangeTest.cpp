/*
 * Checks the ASAChange builders, which turn an intended edit into the texts shown for
 * confirmation, a spend impact and the exact request, along with the money helpers they depend on.
 * A builder has three possible results: a change, nothing at all when there is nothing to send, or
 * a problem text when an amount is unusable. The tests are tables run through one loop, so a new
 * case is usually a new row. No store or server is involved, but the locale tests alter settings
 * of the whole process and have to put them back.
 */
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAMoney.h"

#include <QJsonDocument>
#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace Velmora::SearchAds;

namespace {

// Expected bodies are compared as objects, so spacing and key order in the table do not matter.
// Text that does not parse gives an empty object, which equals the "{}" expected of deletes, so a
// typing error in such a row would not show.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Ad group 5 belongs to campaign 42 and keyword 9 to ad group 5. The keyword is paused while the
// other two are enabled, so the tables can cover both pausing and resuming.
const ASACampaign campaign{42, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {QStringLiteral("US")}, 20.0,
                           QStringLiteral("USD"), 10};
const ASAAdGroup adGroup{5, 42, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.0, QStringLiteral("USD")};
const ASAKeyword keyword{9, 5, QStringLiteral("yoga mat"), QStringLiteral("EXACT"), QStringLiteral("PAUSED"), 1.2,
                         QStringLiteral("USD")};

// One row is a builder's result followed by all that is expected of it. Both request and wording
// are fixed here, so a changed sentence needs its row changed too.
struct Golden
{
    const char *name;
    // Holds an optional change and a problem text. The delete builders return a change directly,
    // so their rows wrap it with an empty problem.
    ASAChange::Built built;
    ASAChange::Kind kind;
    // Names are trimmed before use: "  Brand US \n" becomes "Brand US" here and in the request
    // body alike.
    const char *summary;
    // Keywords are trimmed and put in lower case, and blank ones are dropped: "  Yoga MAT ", an
    // empty string and a line break leave one line, "yoga mat". Duplicates stay, so "yoga" and
    // "Yoga" give two equal lines and two items.
    QStringList details;
    // Status outranks the amount. A cap going from 20 to 30 together with a pause reduces, and a
    // bid going from 1.20 down to 1.00 together with a resume increases. Without a status, a
    // higher or first amount increases and an equal cap counts as reducing. Things created paused
    // are neutral.
    ASASpendImpact impact;
    // An empty optional means that no note is shown. Cap notes multiply by 30 days: 15.00 a day
    // gives 450.00, and 20.00 a day gives 600.00.
    std::optional<QString> note;
    ASARequest::Method method;
    // Relative, without the version prefix: the store tests see such paths under /v1/.
    const char *path;
    // JSON text read by json(). A status is sent as the caller wrote it, so "enabled" stays in
    // lower case, while the detail line shows both statuses in lower case. Items in bulk requests
    // are numbered from 0 by correlationId.
    const char *body;
};

// Reads a locale for the length of a test.
class LocaleScope
{
public:
    // The member is initialised before the body runs, so the old default is saved before it is
    // replaced. Scopes can be nested, as they are undone in reverse order.
    explicit LocaleScope(const QLocale &locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(m_previous); }

private:
    QLocale m_previous;
};

} // namespace

TEST(ASAChange, BuildersGiveTheirTextsImpactAndExactRequest)
{
    // Several rows differ in one point from their neighbour: a first cap against an equal one, or
    // a keyword bid of 1.202 against the current 1.20. The latter counts as a change, being 0.002
    // away, although both sides are shown and sent as 1.20.
    const Golden cases[] = {
        {"createCampaign",
         ASAChange::createCampaign(QStringLiteral("  Brand US \n"), 123456, QStringLiteral("Calm"),
                                   {QStringLiteral("us"), QStringLiteral("gb")}, 20, QStringLiteral("USD")),
         ASAChange::Kind::createCampaign,
         R"(Create campaign "Brand US" for Calm)",
         {QStringLiteral("Promoting Calm"), QStringLiteral("Countries US, GB"), QStringLiteral("Daily cap $20.00"),
          QStringLiteral("Created PAUSED, so it spends nothing until you start it")},
         ASASpendImpact::neutral,
         QStringLiteral("Nothing is spent while it is paused. Once started it can spend up to $20.00 a day, or $600.00 over 30 days."),
         ASARequest::Method::post, "campaigns",
         R"({"name":"Brand US","promotedObjectType":"APPSTORE_APP","promotedObjectId":"123456","billingEvent":"TAPS",
             "status":"PAUSED","dailyBudget":{"value":{"amount":"20.00","currency":"USD"}},
             "bidStrategy":{"bidStrategyType":"MANUAL_CPT","bidStrategyGoal":"TAP"},
             "targeting":{"countryOrRegion":{"include":["US","GB"]}},"supplySource":{"include":["APPSTORE"]},
             "supplyPlacement":{"include":["APPSTORE_SEARCH_RESULTS"]}})"},
        {"updateCampaign first cap",
         ASAChange::updateCampaign(campaign, QStringLiteral("USD"), 15, std::nullopt, std::nullopt),
         ASAChange::Kind::updateCampaign, "Update campaign Brand", {QStringLiteral("Daily cap set to $15.00")},
         ASASpendImpact::increases,
         QStringLiteral("At $15.00 a day this campaign can spend up to $450.00 over 30 days."), ASARequest::Method::put,
         "campaigns/42", R"({"dailyBudget":{"value":{"amount":"15.00","currency":"USD"}}})"},
        {"updateCampaign equal cap",
         ASAChange::updateCampaign(campaign, QStringLiteral("USD"), 20, 20, std::nullopt),
         ASAChange::Kind::updateCampaign, "Update campaign Brand", {QStringLiteral("Daily cap $20.00 to $20.00")},
         ASASpendImpact::reduces,
         QStringLiteral("At $20.00 a day this campaign can spend up to $600.00 over 30 days."), ASARequest::Method::put,
         "campaigns/42", R"({"dailyBudget":{"value":{"amount":"20.00","currency":"USD"}}})"},
        {"updateCampaign cap and pause",
         ASAChange::updateCampaign(campaign, QStringLiteral("USD"), 30, 20, QStringLiteral("PAUSED")),
         ASAChange::Kind::updateCampaign, "Update campaign Brand",
         {QStringLiteral("Daily cap $20.00 to $30.00"), QStringLiteral("Status enabled to paused")},
         ASASpendImpact::reduces,
         QStringLiteral("At $30.00 a day this campaign can spend up to $900.00 over 30 days."), ASARequest::Method::put,
         "campaigns/42", R"({"dailyBudget":{"value":{"amount":"30.00","currency":"USD"}},"status":"PAUSED"})"},
        {"updateCampaign status written in lower case",
         ASAChange::updateCampaign(campaign, QStringLiteral("USD"), std::nullopt, std::nullopt, QStringLiteral("enabled")),
         ASAChange::Kind::updateCampaign, "Update campaign Brand", {QStringLiteral("Status enabled to enabled")},
         ASASpendImpact::increases, QStringLiteral("Resuming starts spending against the daily cap again."),
         ASARequest::Method::put, "campaigns/42", R"({"status":"enabled"})"},
        {"createAdGroup",
         ASAChange::createAdGroup(QStringLiteral(" Exact "), campaign, QStringLiteral("USD"), 1.5),
         ASAChange::Kind::createAdGroup, R"(Create ad group "Exact" in Brand)",
         {QStringLiteral("Default bid $1.50"), QStringLiteral("Automated keywords off"),
          QStringLiteral("Created PAUSED, so it spends nothing until you start it")},
         ASASpendImpact::neutral,
         QStringLiteral("Keywords added here bid $1.50 unless they set their own. It draws on the campaign's existing "
                        "daily cap rather than adding to it."),
         ASARequest::Method::post, "adgroups",
         R"({"campaignId":42,"name":"Exact","status":"PAUSED","pricingModel":"CPT",
             "bidStrategy":{"bidStrategyType":"MANUAL_CPT","bidStrategyGoal":"TAP","bid":{"amount":"1.50","currency":"USD"}},
             "automatedKeywordsOptIn":false})"},
        {"updateAdGroup",
         ASAChange::updateAdGroup(adGroup, 0.75, QStringLiteral("PAUSED")), ASAChange::Kind::updateAdGroup,
         "Update ad group Exact",
         {QStringLiteral("Default bid $1.00 to $0.75"), QStringLiteral("Applies to every keyword here without its own bid"),
          QStringLiteral("Status enabled to paused")},
         ASASpendImpact::reduces, std::nullopt, ASARequest::Method::put, "adgroups/5",
         R"({"bidStrategy":{"bid":{"amount":"0.75","currency":"USD"}},"status":"PAUSED"})"},
        {"addKeywords without a bid",
         ASAChange::addKeywords({QStringLiteral("  Yoga MAT "), QString(), QStringLiteral("\n")}, QStringLiteral("EXACT"),
                                std::nullopt, adGroup, QStringLiteral("Brand")),
         ASAChange::Kind::addKeywords, "Add 1 keyword to Brand / Exact",
         {QStringLiteral("yoga mat   exact   $1.00 (ad group default)")}, ASASpendImpact::increases,
         QStringLiteral("Each keyword can win auctions at up to $1.00 per tap. Your campaign's daily cap is unchanged, so "
                        "this changes what the budget is spent ON, not how much can be spent."),
         ASARequest::Method::post, "keywords/bulk-create",
         R"({"allowPartialSuccess":true,"items":[{"correlationId":0,"data":{"adGroupId":5,"text":"yoga mat",
             "matchType":"EXACT","status":"ENABLED"}}]})"},
        {"addKeywords with a bid keeps duplicates",
         ASAChange::addKeywords({QStringLiteral("yoga"), QStringLiteral("Yoga")}, QStringLiteral("BROAD"), 2.0, adGroup,
                                QStringLiteral("Brand")),
         ASAChange::Kind::addKeywords, "Add 2 keywords to Brand / Exact",
         {QStringLiteral("yoga   broad   $2.00"), QStringLiteral("yoga   broad   $2.00")}, ASASpendImpact::increases,
         QStringLiteral("Each keyword can win auctions at up to $2.00 per tap. Your campaign's daily cap is unchanged, so "
                        "this changes what the budget is spent ON, not how much can be spent."),
         ASARequest::Method::post, "keywords/bulk-create",
         R"({"allowPartialSuccess":true,"items":[
             {"correlationId":0,"data":{"adGroupId":5,"text":"yoga","matchType":"BROAD","status":"ENABLED","bid":{"amount":"2.00","currency":"USD"}}},
             {"correlationId":1,"data":{"adGroupId":5,"text":"yoga","matchType":"BROAD","status":"ENABLED","bid":{"amount":"2.00","currency":"USD"}}}]})"},
        {"updateKeyword lower bid but resume",
         ASAChange::updateKeyword(keyword, 1.0, QStringLiteral("ENABLED")), ASAChange::Kind::updateKeyword,
         R"(Update "yoga mat")", {QStringLiteral("Bid $1.20 to $1.00"), QStringLiteral("Status paused to enabled")},
         ASASpendImpact::increases, std::nullopt, ASARequest::Method::put, "keywords/9",
         R"({"bid":{"amount":"1.00","currency":"USD"},"status":"ENABLED"})"},
        {"updateKeyword bid beyond a tenth of a cent",
         ASAChange::updateKeyword(keyword, 1.202, std::nullopt), ASAChange::Kind::updateKeyword, R"(Update "yoga mat")",
         {QStringLiteral("Bid $1.20 to $1.20")}, ASASpendImpact::increases, std::nullopt, ASARequest::Method::put,
         "keywords/9", R"({"bid":{"amount":"1.20","currency":"USD"}})"},
        {"addNegativeKeywords",
         ASAChange::addNegativeKeywords({QStringLiteral("Free "), QStringLiteral("cheap")}, QStringLiteral("EXACT"), 42,
                                        QStringLiteral("Brand")),
         ASAChange::Kind::addNegativeKeywords, "Exclude 2 terms from Brand",
         {QStringLiteral("free   exact"), QStringLiteral("cheap   exact")}, ASASpendImpact::reduces,
         QStringLiteral("Excluded terms stop matching, so this can only lower what the campaign spends."),
         ASARequest::Method::post, "negative-keywords/bulk-create",
         R"({"allowPartialSuccess":true,"items":[
             {"correlationId":0,"data":{"campaignId":42,"text":"free","matchType":"EXACT","status":"ENABLED"}},
             {"correlationId":1,"data":{"campaignId":42,"text":"cheap","matchType":"EXACT","status":"ENABLED"}}]})"},
        {"deleteCampaign", {ASAChange::deleteCampaign(campaign), {}}, ASAChange::Kind::deleteCampaign,
         R"(Delete campaign "Brand")",
         {QStringLiteral("Every ad group and keyword inside it goes too"), QStringLiteral("Its reporting history goes with it"),
          QStringLiteral("Permanent. Pausing it stops the spend and keeps everything.")},
         ASASpendImpact::reduces, std::nullopt, ASARequest::Method::delete_, "campaigns/42", "{}"},
        {"deleteAdGroup", {ASAChange::deleteAdGroup(adGroup), {}}, ASAChange::Kind::deleteAdGroup,
         R"(Delete ad group "Exact")",
         {QStringLiteral("Every keyword inside it goes too"),
          QStringLiteral("Permanent. Pausing it stops the spend and keeps the history.")},
         ASASpendImpact::reduces, std::nullopt, ASARequest::Method::delete_, "adgroups/5", "{}"},
        {"deleteKeyword", {ASAChange::deleteKeyword(keyword), {}}, ASAChange::Kind::deleteKeyword,
         R"(Delete keyword "yoga mat")", {QStringLiteral("Permanent. Pausing it stops the spend and keeps the history.")},
         ASASpendImpact::reduces, std::nullopt, ASARequest::Method::delete_, "keywords/9", "{}"},
    };
    for (const Golden &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to stop the test, because the change is dereferenced just below.
        ASSERT_TRUE(c.built.change);
        EXPECT_TRUE(c.built.problem.isEmpty());
        const ASAChange &change = *c.built.change;
        EXPECT_FALSE(change.id.isNull());
        EXPECT_EQ(change.kind, c.kind);
        EXPECT_EQ(change.summary, QString::fromUtf8(c.summary));
        EXPECT_EQ(change.details, c.details);
        EXPECT_EQ(change.impact, c.impact);
        EXPECT_EQ(change.budgetNote, c.note);
        EXPECT_EQ(change.request.method, c.method);
        EXPECT_EQ(change.request.path, QString::fromUtf8(c.path));
        EXPECT_EQ(change.request.body, json(c.body));
    }
    // Two builds of the same edit get different ids. The store approves by id, so equal ids would
    // let an approval for one proposal send another.
    EXPECT_NE(ASAChange::deleteKeyword(keyword).id, ASAChange::deleteKeyword(keyword).id);
}

// An edit that comes to nothing is not an error: there is no change and no problem text either, so
// a caller can tell it from a refused amount.
TEST(ASAChange, NothingToSendGivesNoChange)
{
    // The unchanged rows depend on a tolerance of a tenth of a cent. 1.0005 against 1.0 and 1.2005
    // against 1.2 are 0.0005 apart and count as equal. Names and terms count as blank once
    // trimmed, so spaces and line breaks leave nothing to send.
    const struct {
        const char *name;
        ASAChange::Built built;
    } cases[] = {
        {"blank campaign name", ASAChange::createCampaign(QStringLiteral(" \n"), 1, QStringLiteral("Calm"),
                                                          {QStringLiteral("us")}, 10, QStringLiteral("USD"))},
        {"no storefront", ASAChange::createCampaign(QStringLiteral("Brand"), 1, QStringLiteral("Calm"), {}, 10,
                                                    QStringLiteral("USD"))},
        {"campaign unchanged", ASAChange::updateCampaign(campaign, QStringLiteral("USD"), std::nullopt, 20,
                                                         QStringLiteral("ENABLED"))},
        {"blank ad group name", ASAChange::createAdGroup(QStringLiteral("   "), campaign, QStringLiteral("USD"), 1)},
        {"bid within a tenth of a cent", ASAChange::updateAdGroup(adGroup, 1.0005, QStringLiteral("ENABLED"))},
        {"keyword bid within a tenth of a cent", ASAChange::updateKeyword(keyword, 1.2005, std::nullopt)},
        {"no term left", ASAChange::addKeywords({QStringLiteral(" "), QStringLiteral("\n")}, QStringLiteral("EXACT"),
                                                std::nullopt, adGroup, QStringLiteral("Brand"))},
        {"no excluded term left", ASAChange::addNegativeKeywords({}, QStringLiteral("EXACT"), 42, QStringLiteral("Brand"))},
    };
    for (const auto &c : cases) {
        EXPECT_FALSE(c.built.change) << c.name;
        EXPECT_TRUE(c.built.problem.isEmpty()) << c.name;
    }
}

TEST(ASAChange, AmountsThatAreNotANumberAboveZeroAreRefusedWithAReason)
{
    // NaN needs its own row because comparisons with it are false, so a plain "amount <= 0" test
    // would let it through. Positive infinity would pass that test too.
    const double amounts[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), 0.0, -0.0, -2.5};
    for (const double amount : amounts) {
        SCOPED_TRACE(amount);
        // The update also asks for a pause, which would be a valid change by itself. The bad cap
        // still refuses the whole edit instead of sending the status alone.
        const ASAChange::Built caps[] = {
            ASAChange::createCampaign(QStringLiteral("Brand"), 1, QStringLiteral("Calm"), {QStringLiteral("us")}, amount,
                                      QStringLiteral("USD")),
            ASAChange::updateCampaign(campaign, QStringLiteral("USD"), amount, 20, QStringLiteral("PAUSED")),
        };
        for (const ASAChange::Built &built : caps) {
            EXPECT_FALSE(built.change);
            // The sentence is written out here, while the next test uses the constant, so this is
            // where a change of wording is noticed.
            EXPECT_EQ(built.problem, QStringLiteral("The daily cap must be a number above 0."));
        }
        // The same rule for bids, again with a valid status change beside the bad amount in both
        // updates. For keywords the bid may be left out, but one that is given has to be usable.
        const ASAChange::Built bids[] = {
            ASAChange::createAdGroup(QStringLiteral("Exact"), campaign, QStringLiteral("USD"), amount),
            ASAChange::updateAdGroup(adGroup, amount, QStringLiteral("PAUSED")),
            ASAChange::addKeywords({QStringLiteral("yoga")}, QStringLiteral("EXACT"), amount, adGroup, QStringLiteral("Brand")),
            ASAChange::updateKeyword(keyword, amount, QStringLiteral("ENABLED")),
        };
        for (const ASAChange::Built &built : bids) {
            EXPECT_FALSE(built.change);
            EXPECT_EQ(built.problem, QStringLiteral("The bid must be a number above 0."));
        }
    }
}

TEST(ASAChange, AnAmountThatRoundsToNothingInItsCurrencyIsRefusedAndOthersAreSentRounded)
{
    // The limit is whether the amount rounds to zero in the currency's smallest unit. In USD
    // 0.0049 rounds to 0.00 and is refused, while 0.005 rounds up and is sent as 0.01. JPY rounds
    // to whole yen, so 0.4 is refused, yet 3 is still written with two decimals as 3.00.
    const struct {
        double amount;
        const char *currency;
        const char *sent; // the request's amount, none when refused
    } cases[] = {
        {0.004, "USD", nullptr},
        {0.0049, "USD", nullptr},
        {1e-9, "USD", nullptr},
        {-0.0, "USD", nullptr},
        {0.005, "USD", "0.01"},
        {0.01, "USD", "0.01"},
        {1e18, "USD", "1000000000000000000.00"}, // cents beyond any integer type
        {0.4, "JPY", nullptr},                    // no minor unit
        {3, "JPY", "3.00"},
        {0.004, "points", nullptr}, // not a currency code: cents
    };
    for (const auto &c : cases) {
        const QString currency = QString::fromUtf8(c.currency);
        SCOPED_TRACE(QString::number(c.amount, 'g', 17).toStdString() + " " + c.currency);
        // The helper has to agree with the builders below for the same amount, so that a caller
        // who asks it first gets the answer the builder will give.
        EXPECT_EQ(isSpendableAmount(currency, c.amount), c.sent != nullptr);
        // Updates and keywords take their currency from the ad group or keyword itself, while the
        // campaign builders and createAdGroup get it as an argument. The copies make both routes
        // use the currency of the row.
        ASACampaign inCurrency = campaign;
        inCurrency.currency = currency;
        ASAAdGroup group = adGroup;
        group.currency = currency;
        ASAKeyword word = keyword;
        word.currency = currency;
        // For a refused row the amount is empty and the object goes unused, because the loop below
        // moves on before comparing bodies.
        const QJsonObject money{{QStringLiteral("amount"), QString::fromUtf8(c.sent ? c.sent : "")},
                                {QStringLiteral("currency"), currency}};
        // Daily caps are wrapped in a "value" object and bids are not, hence the two shapes of
        // expected money. None of the accepted amounts equals the current cap of 20 or the current
        // bids of 1.0 and 1.2, so no row is taken for an unchanged edit.
        const struct {
            ASAChange::Built built;
            QString refusal;
            QJsonValue sent;
        } builders[] = {
            {ASAChange::createCampaign(QStringLiteral("Brand"), 1, QStringLiteral("Calm"), {QStringLiteral("us")},
                                       c.amount, currency),
             ASAChange::badDailyCapText, QJsonObject{{QStringLiteral("value"), money}}},
            {ASAChange::updateCampaign(inCurrency, currency, c.amount, 20, std::nullopt), ASAChange::badDailyCapText,
             QJsonObject{{QStringLiteral("value"), money}}},
            {ASAChange::createAdGroup(QStringLiteral("Exact"), inCurrency, currency, c.amount), ASAChange::badBidText,
             money},
            {ASAChange::updateAdGroup(group, c.amount, std::nullopt), ASAChange::badBidText, money},
            {ASAChange::addKeywords({QStringLiteral("yoga")}, QStringLiteral("EXACT"), c.amount, group,
                                    QStringLiteral("Brand")),
             ASAChange::badBidText, money},
            {ASAChange::updateKeyword(word, c.amount, std::nullopt), ASAChange::badBidText, money},
        };
        for (const auto &b : builders) {
            if (!c.sent) {
                EXPECT_FALSE(b.built.change);
                EXPECT_EQ(b.built.problem, b.refusal);
                continue;
            }
            ASSERT_TRUE(b.built.change);
            const QJsonObject body = b.built.change->request.body;
            // Looking for the money as text spares a separate path into each body, since it sits
            // at different depths. This works because QJsonObject keeps its keys sorted, so equal
            // objects are written alike.
            const QString written = QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
            const QString expected = QString::fromUtf8(QJsonDocument(b.sent.toObject()).toJson(QJsonDocument::Compact));
            EXPECT_TRUE(written.contains(expected)) << written.toStdString();
        }
    }
}

// The raw value is spelled exactly like the case, and reading it back is case-sensitive:
// "DeleteKeyword" gives nothing. The method is named delete_ because delete is a C++ keyword, but
// its text is the plain HTTP verb.
TEST(ASAChange, KindsHaveTheirCaseNamesAsRawValues)
{
    EXPECT_EQ(ASAChange::rawValue(ASAChange::Kind::addNegativeKeywords), QStringLiteral("addNegativeKeywords"));
    EXPECT_EQ(ASAChange::kindFromRawValue(QStringLiteral("deleteKeyword")), ASAChange::Kind::deleteKeyword);
    EXPECT_FALSE(ASAChange::kindFromRawValue(QStringLiteral("DeleteKeyword")));
    EXPECT_EQ(ASARequest::methodText(ASARequest::Method::delete_), QStringLiteral("DELETE"));
}

TEST(ASAMoney, RequestMoneyHasTwoDecimalsAndAPointInEveryLocale)
{
    // Two settings can turn the point into a comma: Qt's default locale, and the C library's
    // LC_NUMERIC, which printf-style formatting follows. Both are set to German here.
    LocaleScope german(QLocale(QLocale::German, QLocale::Germany));
    const char *previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string because a later setlocale() call may overwrite the text this pointer
    // refers to.
    const std::string restore = previous ? previous : "C";
    // On a host without this locale the call changes nothing, and the test then covers the Qt
    // setting alone.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(moneyJSON(QStringLiteral("EUR"), 1), json(R"({"amount":"1.00","currency":"EUR"})"));
    EXPECT_EQ(moneyJSON(QStringLiteral("EUR"), 12.3), json(R"({"amount":"12.30","currency":"EUR"})"));
    // Also shows that the thousands are not grouped and that the third decimal is rounded away:
    // 1234567.891 becomes "1234567.89".
    EXPECT_EQ(moneyJSON(QStringLiteral("USD"), 1234567.891), json(R"({"amount":"1234567.89","currency":"USD"})"));
    // LC_NUMERIC belongs to the whole process and LocaleScope does not cover it, so without this
    // line later tests would run with German number formatting.
    std::setlocale(LC_NUMERIC, restore.c_str());
}

TEST(ASAMoney, AmountsShownInTheUsersLocaleWithAtMostTwoDecimals)
{
    // A three-letter code is shown in the locale's own way, with its symbol, grouping and number
    // of decimals. Other text is put after a plain number and a space, so "EURO" gives "2.5 EURO"
    // and an empty currency leaves "3 " with the space at its end.
    const struct {
        QLocale locale;
        const char *currency;
        double amount;
        QString text;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "USD", 2.5, QStringLiteral("$2.50")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "USD", 1234.567, QStringLiteral("$1,234.57")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "EUR", 2.5, QStringLiteral("€2.50")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "JPY", 1234, QStringLiteral("¥1,234")},
        {QLocale(QLocale::German, QLocale::Germany), "EUR", 2.5, QStringLiteral("2,50\u00a0€")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "EURO", 2.5, QStringLiteral("2.5 EURO")},
        {QLocale(QLocale::English, QLocale::UnitedStates), "", 3, QStringLiteral("3 ")},
    };
    for (const auto &c : cases) {
        // Lives for one round, so the next case starts from the original default locale.
        LocaleScope scope(c.locale);
        EXPECT_EQ(currencyAmountText(QString::fromUtf8(c.currency), c.amount), c.text) << c.currency;
    }
    LocaleScope english(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString yen = currencyAmountText(QStringLiteral("JPY"), 1234.5678);
    // Two results are accepted, as the locale data may or may not allow decimals for yen: 1,234.57
    // or a whole number. What must not appear is the unrounded .5678.
    EXPECT_TRUE(yen.endsWith(QStringLiteral(".57")) || !yen.contains(u'.')) << yen.toStdString();
}
