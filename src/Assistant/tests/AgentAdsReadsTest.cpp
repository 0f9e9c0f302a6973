// The assistant's Apple Ads reads: the campaign list with its levels read only when the store
// lacks them, and the 30-day search-term performance with its totals, rates and money texts.

#include "AgentAdsFixture.h"

#include "SearchAds/ASAMoney.h"

#include <QLocale>

namespace Velmora::Assistant::Testing {
namespace {

using SearchAds::Testing::resultRows;
using SearchAds::Testing::searchTermRow;

// Tests arrange the fake account first, through account() or report(), then call run() with a tool
// name and compare the JSON, the one-line detail and the widget that come back. The static helpers
// pull ids and metric cells out of an answer so that the checks stay short. The row members set
// here come from the fixture and are what the fake server answers with, so they must be filled
// before the first read that should see them.
class AgentAdsReadsTest : public AgentAdsFixture
{
protected:
    // "Summer Sale US" (1, $25 a day): ad groups Exact (two keywords) and Broad (none), the
    // negative "free"; "Brand" (1234, shared budget): ad group Core with one keyword; "Promo 1234"
    // (3, $10 a day): no ad groups.
    void account()
    {
        // The number 1234 occurs twice, as the id of "Brand" and inside the name "Promo 1234". The
        // filter test relies on this overlap to tell an id match from a name match, so changing
        // either one alters its expected lists.
        campaignRows = {campaignRecord(1, QStringLiteral("Summer Sale US"), 25), campaignRecord(1234, QStringLiteral("Brand"), std::nullopt),
                        campaignRecord(3, QStringLiteral("Promo 1234"), 10, QStringLiteral("PAUSED"))};
        // Ad groups are keyed by campaign id. Campaign 3 has no entry, and the list then shows it
        // with an empty adGroups array.
        adGroupRows = {{1, {adGroupRecord(11, QStringLiteral("Exact"), 1.25), adGroupRecord(12, QStringLiteral("Broad"), 0.8)}},
                       {1234, {adGroupRecord(13, QStringLiteral("Core"), 2)}}};
        // Keywords are keyed by ad group id, not campaign id. Ad group 12 has no entry, which
        // gives the empty keywords array expected for "Broad".
        keywordRows = {{11, {keywordRecord(21, QStringLiteral("yoga app"), 1.5), keywordRecord(22, QStringLiteral("yoga"), 0.9, QStringLiteral("PAUSED"), QStringLiteral("BROAD"))}},
                       {13, {keywordRecord(23, QStringLiteral("brand name"), 3)}}};
        // Negative keywords hang on the campaign, so this key is a campaign id again.
        negativeRows = {{1, {QJsonObject{{QStringLiteral("id"), 31}, {QStringLiteral("text"), QStringLiteral("free")}}}}};
    }

    // A report of the terms (term, impressions, taps, installs, spend) from campaign 1, which serves
    // every storefront.
    void report(const QList<std::tuple<QString, qint64, qint64, qint64, QString>> &terms)
    {
        // This replaces whatever account() may have set. The single campaign carries no country
        // list, which is what makes it count for any storefront a test asks about.
        campaignRows = {QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("name"), QStringLiteral("All")}}};
        QJsonArray rows;
        for (const auto &[term, impressions, taps, installs, spend] : terms)
            rows.append(searchTermRow(term, 1, impressions, taps, installs, spend));
        // The route matches on method and path, so the same rows are answered whichever storefront
        // the request names. Spend travels as text, which keeps amounts such as 2.125 exactly as
        // the test wrote them.
        ads.server.route("POST", reportPath, FakeReply::json(resultRows(rows)));
    }

    // The ids come in the order of the answer, so comparing the list also checks the order of the
    // campaigns. JSON numbers are read as doubles, which is exact for ids as small as these.
    static QList<qint64> campaignIds(const AgentToolOutput &output)
    {
        QList<qint64> ids;
        for (const AgentJSON &campaign : output.json[QStringLiteral("campaigns")].toArray())
            ids.append(qint64(campaign[QStringLiteral("campaignId")].toDouble()));
        return ids;
    }

    // The widget is an optional holding a variant. A missing widget and a widget of another kind
    // both give an empty list, so a test fails on its size check instead of throwing. The optional
    // is tested before it is dereferenced.
    static QList<AgentMetricCell> metrics(const AgentToolOutput &output)
    {
        const auto *cells = output.widget ? std::get_if<QList<AgentMetricCell>>(&*output.widget) : nullptr;
        return cells ? *cells : QList<AgentMetricCell>();
    }

    // A missing label gives "(none)", a text no real cell shows here, so a test can assert that a
    // cell is absent with the same comparison it uses for values.
    static QString cellValue(const AgentToolOutput &output, const QString &label)
    {
        for (const AgentMetricCell &cell : metrics(output)) {
            if (cell.label == label)
                return cell.value;
        }
        return QStringLiteral("(none)");
    }
};

TEST_F(AgentAdsReadsTest, NeitherReadStartsWithoutAUsableConnection)
{
    // Each case spoils one condition of an otherwise working connection: the switch, the key id
    // (blanks count as empty), or the outcome of connecting.
    const struct {
        const char *name;
        std::function<void()> arrange;
    } cases[] = {
        {"switched off", [&] { asa->setEnabled(false); }},
        {"a credential left blank", [&] { asa->setKeyId(QStringLiteral("  ")); }},
        {"connection failed", [&] {
             // The empty account list has to be routed before connect() runs, since it is the
             // reply to that call that makes the connection fail.
             ads.routeAccounts({});
             Support::syncWait(asa->connect());
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The server has campaigns to offer, so the empty store checked at the end shows that no
        // read took place, not that there was nothing to read.
        account();
        c.arrange();
        // Connecting sends requests of its own. Clearing after the arrangement leaves only what
        // the two tools send, which must be nothing.
        ads.server.clearRequests();
        const Outcome campaignsRead = run(QStringLiteral("get_campaigns"), {});
        const Outcome performanceRead = run(QStringLiteral("get_ads_performance"), {});
        // Having no connection is an ordinary answer with an output, not a tool error, so the
        // output must be there before it is dereferenced below.
        ASSERT_TRUE(campaignsRead.output && performanceRead.output);
        EXPECT_EQ(campaignsRead.output->json,
                  json(R"({"notConnected": true, "message": "Apple Search Ads is not connected. It is set up in Settings under Apple Search Ads, with an API key from the Apple Ads account."})"));
        EXPECT_EQ(performanceRead.output->json,
                  json(R"({"notConnected": true, "message": "Apple Search Ads is not connected, so there is no reported spend to read."})"));
        for (const Outcome *outcome : {&campaignsRead, &performanceRead}) {
            EXPECT_EQ(outcome->output->detail, QStringLiteral("Not connected"));
            EXPECT_FALSE(outcome->output->widget);
        }
        EXPECT_TRUE(ads.apiRequests().isEmpty());
        EXPECT_TRUE(campaignStore->campaigns().isEmpty());
        // Back to a working connection for the next case.
        ads.routeAccounts({{101, 7}});
        asa->setEnabled(true);
        asa->setKeyId(QStringLiteral("key-1"));
        Support::syncWait(asa->connect());
    }
}

TEST_F(AgentAdsReadsTest, CampaignsListEveryLevelAndASecondCallReadsNothing)
{
    account();
    const Outcome first = run(QStringLiteral("get_campaigns"), {});
    ASSERT_TRUE(first.output) << first.error.toStdString();
    // The shared budget appears as an explicit null and not as a missing key, paused campaigns and
    // keywords are listed like enabled ones, and levels without rows appear as empty arrays.
    EXPECT_EQ(first.output->json, json(R"({
        "note": "A campaign with no dailyBudget is on a shared budget; it has no cap of its own and none should be invented for it.",
        "campaigns": [
          {"campaignId": 1, "name": "Summer Sale US", "status": "ENABLED", "dailyBudget": 25, "currency": "USD",
           "countries": ["US"], "promotedAppId": 111, "negativeKeywords": ["free"],
           "adGroups": [
             {"adGroupId": 11, "name": "Exact", "status": "ENABLED", "defaultBid": 1.25, "currency": "USD",
              "keywords": [{"text": "yoga app", "matchType": "EXACT", "status": "ENABLED", "bid": 1.5},
                           {"text": "yoga", "matchType": "BROAD", "status": "PAUSED", "bid": 0.9}]},
             {"adGroupId": 12, "name": "Broad", "status": "ENABLED", "defaultBid": 0.8, "currency": "USD", "keywords": []}]},
          {"campaignId": 1234, "name": "Brand", "status": "ENABLED", "dailyBudget": null, "currency": "USD",
           "countries": ["US"], "promotedAppId": 111, "negativeKeywords": [],
           "adGroups": [{"adGroupId": 13, "name": "Core", "status": "ENABLED", "defaultBid": 2, "currency": "USD",
                         "keywords": [{"text": "brand name", "matchType": "EXACT", "status": "ENABLED", "bid": 3}]}]},
          {"campaignId": 3, "name": "Promo 1234", "status": "PAUSED", "dailyBudget": 10, "currency": "USD",
           "countries": ["US"], "promotedAppId": 111, "negativeKeywords": [], "adGroups": []}]})"));
    EXPECT_EQ(first.output->detail, QStringLiteral("3 campaigns"));
    ASSERT_TRUE(first.output->widget);
    const auto cells = std::get<QList<AgentCampaignCell>>(*first.output->widget);
    ASSERT_EQ(cells.size(), 3);
    EXPECT_EQ(cells[0].dailyBudget, SearchAds::currencyAmountText(QStringLiteral("USD"), 25) + QStringLiteral("/day"));
    // Keywords are counted across the ad groups of the campaign: two in "Exact", one of them
    // paused, plus none in "Broad".
    EXPECT_EQ(cells[0].detail, QStringLiteral("2 ad groups, 2 keywords"));
    EXPECT_EQ(cells[1].dailyBudget, std::nullopt) << "a shared budget shows no cap";
    EXPECT_EQ(cells[1].detail, QStringLiteral("1 ad group, 1 keyword"));
    EXPECT_EQ(cells[2].detail, QStringLiteral("0 ad groups, 0 keywords"));
    EXPECT_EQ((std::tuple(cells[2].id, cells[2].name, cells[2].status)),
              (std::tuple(qint64(3), QStringLiteral("Promo 1234"), QStringLiteral("PAUSED"))));

    EXPECT_EQ(requestsTo("POST", campaignsPath), 1);
    // Ad groups and negatives take one request per campaign, three each. Keywords take one per ad
    // group, also three (11, 12 and 13). Levels that turn out empty cost a request too.
    EXPECT_EQ(requestsTo("POST", adGroupsPath), 3);
    EXPECT_EQ(requestsTo("POST", negativesPath), 3);
    EXPECT_EQ(requestsTo("POST", keywordsPath), 3);
    // The counters start again from zero here, so the check after the second call covers that call
    // alone.
    ads.server.clearRequests();
    const Outcome second = run(QStringLiteral("get_campaigns"), {});
    ASSERT_TRUE(second.output);
    EXPECT_EQ(second.output->json, first.output->json);
    EXPECT_TRUE(ads.apiRequests().isEmpty()) << "everything is held by the campaign store";
}

TEST_F(AgentAdsReadsTest, TheFilterKeepsNamesHoldingItAndTheExactId)
{
    account();
    // Names match on any part, ignoring case, while an id must match whole. So "1234" keeps
    // campaign 1234 by id and campaign 3 by name, but "123" keeps only campaign 3, whose name
    // contains it. A filter of blanks counts as no filter and keeps the account's order.
    const struct {
        const char *filter;
        QList<qint64> kept;
        const char *detail;
    } cases[] = {
        {"summer", {1}, "1 campaign"},
        {"SALE us", {1}, "1 campaign"},
        {"1234", {1234, 3}, "2 campaigns"},
        {"123", {3}, "1 campaign"},
        {"  ", {1, 1234, 3}, "3 campaigns"},
        {"winter", {}, "No campaigns"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        AgentJSON::Object arguments{{QStringLiteral("campaign"), AgentJSON(c.filter)},
                                    {QStringLiteral("includeKeywords"), false}};
        const Outcome outcome = run(QStringLiteral("get_campaigns"), arguments);
        ASSERT_TRUE(outcome.output);
        EXPECT_EQ(campaignIds(*outcome.output), c.kept);
        EXPECT_EQ(outcome.output->detail, QString::fromLatin1(c.detail));
        // The widget is left out when nothing matched, whereas the note below stays even beside an
        // empty list.
        EXPECT_EQ(outcome.output->widget.has_value(), !c.kept.isEmpty());
        EXPECT_TRUE(outcome.output->json.contains(QStringLiteral("note")));
    }
}

TEST_F(AgentAdsReadsTest, KeywordsAreReadOnlyWhenAskedButHeldOnesAreAlwaysListed)
{
    account();
    // Text flags ignore case but are not trimmed: "YES" reads, " yes" does not. Null behaves as if
    // the flag were absent and reads the keywords, and a number reads them unless it is zero.
    const struct {
        AgentJSON flag;
        bool reads;
    } cases[] = {
        {AgentJSON("no"), false}, {AgentJSON("0"), false},  {AgentJSON(0), false},
        {AgentJSON(false), false}, {AgentJSON(" yes"), false}, {AgentJSON("YES"), true},
        {AgentJSON(nullptr), true}, {AgentJSON(2), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flag.jsonText().toStdString());
        // Keywords held from an earlier case would hide the requests counted below: three reading
        // cases follow one another, and each expects two. The reload sends requests itself, so the
        // log is cleared after it and not before.
        Support::syncWait(campaignStore->reload());
        ads.server.clearRequests();
        const Outcome outcome = run(QStringLiteral("get_campaigns"), {{QStringLiteral("campaign"), AgentJSON("summer")},
                                                                       {QStringLiteral("includeKeywords"), c.flag}});
        ASSERT_TRUE(outcome.output);
        // The filter leaves campaign 1 alone, which has two ad groups, hence two keyword requests.
        // Ad group 13 of "Brand" is not asked for.
        EXPECT_EQ(requestsTo("POST", keywordsPath), c.reads ? 2 : 0);
        const auto cells = std::get<QList<AgentCampaignCell>>(*outcome.output->widget);
        // Without a keyword read the text leaves the count out altogether, since "0 keywords"
        // would claim something that was not looked up.
        EXPECT_EQ(cells.at(0).detail, c.reads ? QStringLiteral("2 ad groups, 2 keywords") : QStringLiteral("2 ad groups"));
    }
    // Keywords read earlier are listed with includeKeywords false, though the cell counts none.
    const Outcome held = run(QStringLiteral("get_campaigns"), {{QStringLiteral("campaign"), AgentJSON("summer")},
                                                                {QStringLiteral("includeKeywords"), false}});
    // The first ad group of the only campaign kept is "Exact", whose two keywords were read by the
    // last case of the loop.
    const AgentJSON exact = held.output->json[QStringLiteral("campaigns")].toArray().at(0)[QStringLiteral("adGroups")].toArray().at(0);
    EXPECT_EQ(exact[QStringLiteral("keywords")].toArray().size(), 2);
}

TEST_F(AgentAdsReadsTest, ALoadErrorIsReportedOnceTheListIsCheckedAndAnEmptyAccountIsReadAgain)
{
    // No campaigns: an ordinary answer, and the next call reads the list again.
    for (int call = 1; call <= 2; ++call) {
        const Outcome empty = run(QStringLiteral("get_campaigns"), {});
        ASSERT_TRUE(empty.output);
        EXPECT_EQ(empty.output->json[QStringLiteral("campaigns")], json("[]"));
        EXPECT_EQ(empty.output->detail, QStringLiteral("No campaigns"));
        EXPECT_FALSE(empty.output->widget);
        // The log is not cleared between the calls, so the count grows with them: one request
        // after the first call, two after the second.
        EXPECT_EQ(requestsTo("POST", campaignsPath), call);
    }

    // The list is still empty, so the next call asks for it again and meets the failure.
    failing.insert(campaignsPath);
    const Outcome failed = run(QStringLiteral("get_campaigns"), {});
    ASSERT_TRUE(failed.output);
    ASSERT_TRUE(campaignStore->loadError());
    // The store's own error text is passed on unchanged as the only key. No empty campaign list
    // stands beside it that could be taken for an account without campaigns.
    EXPECT_EQ(failed.output->json, AgentJSON::object({{QStringLiteral("error"), *campaignStore->loadError()}}));
    EXPECT_EQ(failed.output->detail, QStringLiteral("Apple Ads returned an error"));
    EXPECT_FALSE(failed.output->widget);

    // A failed ad group read is listed as empty, then reported by the next call though the list is held.
    failing.clear();
    account();
    // Only the ad group path fails now. The campaign list itself loads, so this call still answers
    // with the campaign and a widget.
    failing.insert(adGroupsPath);
    const Outcome partly = run(QStringLiteral("get_campaigns"), {{QStringLiteral("campaign"), AgentJSON("summer")}});
    ASSERT_TRUE(partly.output);
    EXPECT_EQ(partly.output->detail, QStringLiteral("1 campaign"));
    EXPECT_EQ(std::get<QList<AgentCampaignCell>>(*partly.output->widget).at(0).detail, QStringLiteral("0 ad groups, 0 keywords"));
    ads.server.clearRequests();
    const Outcome next = run(QStringLiteral("get_campaigns"), {});
    ASSERT_TRUE(next.output);
    // The error outlives the call that caused it: the store keeps it, and this call answers with
    // it in spite of the list it holds.
    EXPECT_TRUE(next.output->json.contains(QStringLiteral("error")));
    EXPECT_EQ(requestsTo("POST", campaignsPath), 0) << "the held list is not read again";
}

TEST_F(AgentAdsReadsTest, PerformanceRowsRoundToCentsAndRatesHalfAwayFromZero)
{
    // The spends add up to 14.749, shown as 14.75. The value 2.125 is exact in binary, so it is a
    // true tie: it becomes 2.13, where rounding half to even would give 2.12. The spend of 2.124
    // goes down to 2.12.
    report({{QStringLiteral("half up"), 100, 5, 1, QStringLiteral("2.125")},
            {QStringLiteral("under half"), 200, 3, 1, QStringLiteral("2.124")},
            {QStringLiteral("thirds"), 97, 5, 3, QStringLiteral("10")},
            {QStringLiteral("no installs"), 3, 0, 0, QStringLiteral("0.50")}});
    const Outcome outcome = run(QStringLiteral("get_ads_performance"), {{QStringLiteral("country"), AgentJSON("US")}});
    ASSERT_TRUE(outcome.output) << outcome.error.toStdString();
    // Rows are ordered by spend, highest first. The cost per install is 10 / 3 = 3.33 for
    // "thirds", and null for the term without installs, so nothing is divided by zero.
    EXPECT_EQ(outcome.output->json, json(R"({
        "note": "Reported by Apple, not estimated. These are the only spend figures in this app that are facts rather than inferences.",
        "currency": "USD", "campaignsIncluded": 1,
        "totals": {"spend": 14.75, "installs": 5, "taps": 13, "impressions": 400},
        "terms": [
          {"term": "thirds", "impressions": 97, "taps": 5, "installs": 3, "spend": 10, "costPerInstall": 3.33},
          {"term": "half up", "impressions": 100, "taps": 5, "installs": 1, "spend": 2.13, "costPerInstall": 2.13},
          {"term": "under half", "impressions": 200, "taps": 3, "installs": 1, "spend": 2.12, "costPerInstall": 2.12},
          {"term": "no installs", "impressions": 3, "taps": 0, "installs": 0, "spend": 0.5, "costPerInstall": null}]})"));
    // The money text is made from the unrounded total, and so is the cost per install below,
    // 14.749 / 5 = 2.9498. Rounding happens once, in the text.
    EXPECT_EQ(outcome.output->detail, SearchAds::currencyAmountText(QStringLiteral("USD"), 14.749) + QStringLiteral(" over 5 installs"));
    const QList<AgentMetricCell> cells = metrics(*outcome.output);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells[0].footnote, QStringLiteral("Last 30 days, reported by Apple"));
    EXPECT_EQ(cells[2].value, QStringLiteral("3.3%")) << "13 taps over 400 impressions: 32.5 tenths round up";
    EXPECT_EQ(cells[3].label, QStringLiteral("Cost per install"));
    EXPECT_EQ(cells[3].value, SearchAds::currencyAmountText(QStringLiteral("USD"), 14.749 / 5));
    for (const AgentMetricCell &cell : cells) {
        EXPECT_EQ(cell.polarity, AgentMetricCell::Polarity::neutral);
        EXPECT_FALSE(cell.score);
    }
}

// The cells read alike under every locale, as the figures of every other screen: "33.3%" and
// "1,234", never "33,3%" or "1.234".
TEST_F(AgentAdsReadsTest, TapThroughAndInstallCellsFollowTheTotals)
{
    // One tap in eight impressions is 12.5%. No impressions give "0%" instead of a division by
    // zero, and a whole percentage drops its decimal. Installs may exceed taps and are not capped.
    // The cost cell depends on installs alone: the third case has spend but no installs, so it has
    // no such cell.
    const struct {
        qint64 impressions, taps, installs;
        const char *tapThrough;
        const char *installsCell;
        bool costCell;
        const char *detailEnd;
    } cases[] = {
        {8, 1, 1, "12.5%", "1", true, " over 1 install"},
        {3, 1, 2, "33.3%", "2", true, " over 2 installs"},
        {0, 0, 0, "0%", "0", false, " over 0 installs"},
        {1000, 1000, 1234, "100%", "1,234", true, " over 1234 installs"},
    };
    for (const QLocale &locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::French, QLocale::France)}) {
        // The default locale is shared by the whole process and is picked up by any QLocale built
        // without arguments, so formatting that relied on it would turn 12.5% into "12,5%" under
        // German.
        QLocale::setDefault(locale);
        for (const auto &c : cases) {
            SCOPED_TRACE(locale.name().toStdString() + " " + c.tapThrough);
            asa->setEnabled(false);
            asa->setEnabled(true); // forgets the cached report
            report({{QStringLiteral("term"), c.impressions, c.taps, c.installs, QStringLiteral("1.00")}});
            const Outcome outcome = run(QStringLiteral("get_ads_performance"), {});
            ASSERT_TRUE(outcome.output) << outcome.error.toStdString();
            EXPECT_EQ(cellValue(*outcome.output, QStringLiteral("Tap-through")), QString::fromLatin1(c.tapThrough));
            EXPECT_EQ(cellValue(*outcome.output, QStringLiteral("Installs")), QString::fromLatin1(c.installsCell));
            EXPECT_EQ(metrics(*outcome.output).size(), c.costCell ? 4 : 3);
            // Only the end is compared because the text begins with a money amount. The install
            // count here is plain, 1234, while the cell groups it as "1,234".
            EXPECT_TRUE(outcome.output->detail.endsWith(QString::fromLatin1(c.detailEnd)))
                << outcome.output->detail.toStdString();
        }
    }
    // The loop ends on French, which tests run later in this process would otherwise inherit.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(AgentAdsReadsTest, AHundredTermsGiveFortyRowsOfTheMostSpentAndTotalsOverAll)
{
    QList<std::tuple<QString, qint64, qint64, qint64, QString>> terms;
    // Spend runs from 1 to 50 twice, so terms 049 and 099 both spend 50. The number is padded to
    // three digits, which makes text order and number order agree when a tie is broken by term.
    for (int i = 0; i < 100; ++i)
        terms.append({QStringLiteral("term %1").arg(i, 3, 10, QLatin1Char('0')), 10, 1, 1, QString::number(1 + i % 50)});
    report(terms);
    const Outcome outcome = run(QStringLiteral("get_ads_performance"), {});
    ASSERT_TRUE(outcome.output);
    const AgentJSON::Array rows = outcome.output->json[QStringLiteral("terms")].toArray();
    ASSERT_EQ(rows.size(), 40);
    // Spends 50 down to 31, two terms each, the lower term first on a tie.
    EXPECT_EQ(rows[0][QStringLiteral("term")], AgentJSON("term 049"));
    EXPECT_EQ(rows[1][QStringLiteral("term")], AgentJSON("term 099"));
    EXPECT_EQ(rows[39][QStringLiteral("spend")], AgentJSON(31.0));
    // The totals cover all hundred terms and not just the forty listed: twice the sum of 1 to 50
    // is 2 × 1275 = 2550.
    EXPECT_EQ(outcome.output->json[QStringLiteral("totals")],
              json(R"({"spend": 2550, "installs": 100, "taps": 100, "impressions": 1000})"));
}

TEST_F(AgentAdsReadsTest, EmptyAndMissingReportsAndTheStorefrontAsked)
{
    // A report without rows is still a report. It gives zero totals and an empty list, unlike the
    // unreadable report further down, which gives only a message.
    report({});
    const Outcome empty = run(QStringLiteral("get_ads_performance"), {});
    ASSERT_TRUE(empty.output);
    EXPECT_EQ(empty.output->json[QStringLiteral("terms")], json("[]"));
    EXPECT_EQ(empty.output->json[QStringLiteral("totals")], json(R"({"spend": 0, "installs": 0, "taps": 0, "impressions": 0})"));
    EXPECT_EQ(cellValue(*empty.output, QStringLiteral("Spend")), SearchAds::currencyAmountText(QStringLiteral("USD"), 0));
    EXPECT_EQ(cellValue(*empty.output, QStringLiteral("Tap-through")), QStringLiteral("0%"));
    EXPECT_EQ(cellValue(*empty.output, QStringLiteral("Cost per install")), QStringLiteral("(none)"));
    EXPECT_TRUE(empty.output->detail.endsWith(QStringLiteral(" over 0 installs")));

    // A storefront whose report cannot be read: nothing to show, and the storefront named upper-cased.
    ads.server.route("POST", reportPath, FakeReply::json("{}", 500));
    // The blanks around the storefront are trimmed before it is used, as the message naming plain
    // GB shows.
    const Outcome missing = run(QStringLiteral("get_ads_performance"), {{QStringLiteral("country"), AgentJSON(" GB ")}});
    ASSERT_TRUE(missing.output);
    EXPECT_EQ(missing.output->json, json(R"({"message": "No Apple Ads results for GB in the last 30 days."})"));
    EXPECT_EQ(missing.output->detail, QStringLiteral("No results"));
    EXPECT_FALSE(missing.output->widget);

    // The US report is served from the store's cache, never forced.
    ads.server.clearRequests();
    // The route still answers 500 at this point, so the request count is what proves the cache was
    // used.
    ASSERT_TRUE(run(QStringLiteral("get_ads_performance"), {}).output);
    EXPECT_EQ(requestsTo("POST", reportPath), 0);
    EXPECT_EQ(writes(), 0);
}

} // namespace
} // namespace Velmora::Assistant::Testing
