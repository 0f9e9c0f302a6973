// The assistant's Apple Ads proposals: which campaign and ad group the arguments name, the exact
// request each target builds, every refusal in its order, the money the model may give, and that
// a proposal only becomes the campaign store's pending change: nothing is written to the account.

#include "AgentAdsFixture.h"

#include "SearchAds/ASAChange.h"

#include <cmath>
#include <limits>

namespace Velmora::Assistant::Testing {
namespace {

using SearchAds::ASARequest;

// Shared by propose_ad_change and propose_ad_keywords. Creation refuses with its own wording,
// which the connection test spells out in place.
const QString notConnectedText = QStringLiteral(
    "Apple Search Ads is not connected, so campaigns cannot be changed. It is set up in Settings under Apple Search Ads.");
// The names of campaignRows in row order, as the refusals list them. Adding, renaming or
// reordering a campaign in SetUp means changing this text too.
const QString allNames = QStringLiteral("Brand US, Brand UK, Kids, Kids Pro, Summer, 123, Promo 456");

// Each test shapes the rows the fake account answers with, runs a tool through propose(), and then
// looks at two places: the change left pending in campaignStore and the requests the server
// recorded. The names, ids and currencies in SetUp are chosen to collide, so most expected values
// in this file depend on them.
class AgentAdsProposalsTest : public AgentAdsFixture
{
protected:
    // Rows are assigned after the base set-up, so these are the ones in place when a test starts.
    // "Kids" is equal to one name and part of another, 123 is the id of Summer but also the name
    // of campaign 14, and 456 occurs only inside a name. Kids has no daily budget, and Brand UK
    // and Kids Pro are not in US dollars.
    void SetUp() override
    {
        AgentAdsFixture::SetUp();
        campaignRows = {campaignRecord(10, QStringLiteral("Brand US"), 20),
                        campaignRecord(11, QStringLiteral("Brand UK"), 20, QStringLiteral("ENABLED"), QStringLiteral("GBP")),
                        campaignRecord(12, QStringLiteral("Kids"), std::nullopt),
                        campaignRecord(13, QStringLiteral("Kids Pro"), 30, QStringLiteral("PAUSED"), QStringLiteral("EUR")),
                        campaignRecord(123, QStringLiteral("Summer")),
                        campaignRecord(14, QStringLiteral("123")),
                        campaignRecord(15, QStringLiteral("Promo 456"))};
        // Keyed by campaign id. Kids has two ad groups, so one must be named; Kids Pro has a
        // single one, so the arguments may leave it out. Campaigns without an entry have no ad
        // groups.
        adGroupRows = {{12, {adGroupRecord(21, QStringLiteral("Exact"), 1.0), adGroupRecord(22, QStringLiteral("Exact 2"), 1.5)}},
                       {13, {adGroupRecord(23, QStringLiteral("Solo"), 0.75, QStringLiteral("PAUSED"))}}};
        // Keyed by ad group id, so only Solo has keywords. One of them is paused, which gives the
        // tests something to enable and a state to match exactly.
        keywordRows = {{23, {keywordRecord(31, QStringLiteral("running app"), 1.0),
                             keywordRecord(32, QStringLiteral("jogging"), 0.5, QStringLiteral("PAUSED"))}}};
    }

    // Runs the tool; the pending change and every account request must be left alone on a refusal,
    // and no tool run may write to the account.
    Outcome propose(const QString &tool, const char *arguments)
    {
        // Taken before the run so a refusal can be compared with it. Since both sides are
        // optionals, a refusal that creates a first pending change fails as well as one that
        // replaces an existing change.
        const std::optional<QUuid> before = pendingId();
        const Outcome outcome = run(tool, args(arguments));
        // Checked on success too: a proposal that was accepted must still not have sent anything.
        EXPECT_EQ(writes(), 0) << arguments;
        if (!outcome.output) {
            EXPECT_EQ(pendingId(), before) << "a refusal leaves the pending change: " << arguments;
        }
        return outcome;
    }

    // Does not itself check that the run failed; the caller's comparison with the expected text
    // does that.
    QString refusal(const QString &tool, const char *arguments) { return propose(tool, arguments).error; }

    // The summary of the change a successful run prepared, or its refusal.
    QString result(const QString &tool, const char *arguments)
    {
        // Folds success and refusal into one string, so a table can mix both kinds of outcome in a
        // single expected column.
        const Outcome outcome = propose(tool, arguments);
        return outcome.output ? outcome.output->detail : outcome.error;
    }

    // Parses the body from JSON text, so key order and spacing in the tables do not matter. Text
    // that is not valid JSON turns into an empty object and shows up as a mismatch, not as a parse
    // error.
    static ASARequest request(ASARequest::Method method, const char *path, const char *body)
    {
        return ASARequest{method, QString::fromLatin1(path), QJsonDocument::fromJson(QByteArray(body)).object()};
    }

    // Counts every recorded API request whatever its method, so a result of 0 means the account
    // was not contacted through the API at all.
    int reads() const { return int(ads.apiRequests().size()); }
    // Tests compare ids because two different changes can carry the same summary.
    std::optional<QUuid> pendingId() const
    {
        const std::optional<SearchAds::ASAChange> pending = campaignStore->pending();
        return pending ? std::optional<QUuid>(pending->id) : std::nullopt;
    }
};

TEST_F(AgentAdsProposalsTest, WithoutAUsableConnectionEveryProposalIsRefusedAndNothingIsRead)
{
    // Two separate ways to lose the connection: switched off, and a client id that is only white
    // space. Each is undone at the end of its round.
    const std::function<void()> breakings[] = {
        [&] { asa->setEnabled(false); },
        [&] { asa->setClientId(QStringLiteral(" ")); },
    };
    for (const auto &breaking : breakings) {
        breaking();
        // Drops what was recorded before this point, so the count at the end of the round covers
        // only the proposals made in it.
        ads.server.clearRequests();
        // Each of these arguments has a second fault, such as a bid that is no number, a missing
        // campaign or a budget of 0. Getting the connection text back shows that the connection is
        // tested before any of them.
        for (const char *arguments : {R"({"target": "keyword", "campaign": "Kids", "keyword": "x", "bid": "oops"})",
                                      R"({"target": "AdGroup"})", R"({"target": "campaign", "dailyBudget": 0})",
                                      R"({"target": "negative", "terms": "free"})"}) {
            SCOPED_TRACE(arguments);
            EXPECT_EQ(refusal(QStringLiteral("propose_ad_change"), arguments), notConnectedText);
        }
        EXPECT_EQ(refusal(QStringLiteral("propose_ad_keywords"), R"({"campaign": "Kids", "terms": "a", "bid": -1})"),
                  notConnectedText);
        EXPECT_EQ(refusal(QStringLiteral("propose_ad_change"), R"({"target": "delete"})"),
                  QStringLiteral("Unknown target \"delete\". Use keyword, adGroup, campaign or negative."))
            << "the target is tested before the connection";
        EXPECT_EQ(refusal(QStringLiteral("propose_ad_creation"), R"({"target": "delete", "name": "x"})"),
                  QStringLiteral("Apple Search Ads is not connected, so nothing can be created. It is set up in Settings "
                                 "under Apple Search Ads."))
            << "creation tests the connection before the target";
        EXPECT_EQ(reads(), 0);
        // Brings the connection back before the next round. Otherwise the blank client id would be
        // tested on an account that is still switched off, and the second case would prove
        // nothing.
        asa->setEnabled(true);
        asa->setClientId(QStringLiteral("SEARCHADS.client-1"));
        Support::syncWait(asa->connect());
    }
}

TEST_F(AgentAdsProposalsTest, CampaignsAndAdGroupsAreFoundByIdThenEqualNameThenOnePartialMatch)
{
    const QString change = QStringLiteral("propose_ad_change");
    // "kids" finds Kids although it is also part of Kids Pro, because an equal name wins over a
    // partial one. "123" and "+123" are read as an id and give Summer, not the campaign named 123;
    // "456" is no id, so it falls through to the one name containing it. Ad groups follow the same
    // steps: "22" is an id, while " 2 " is trimmed and matches only Exact 2. Several partial
    // matches are worded differently: campaigns list the matches, while ad groups answer as if
    // nothing was found.
    const struct {
        const char *arguments;
        QString expected;
    } cases[] = {
        // Campaigns, through the campaign target (a pause names the campaign in the summary).
        {R"({"target": "campaign", "status": "paused", "campaign": "brand"})",
         QStringLiteral("\"brand\" matches several campaigns: Brand US, Brand UK")},
        {R"({"target": "campaign", "status": "paused", "campaign": "BRAND us"})", QStringLiteral("Update campaign Brand US")},
        {R"({"target": "campaign", "status": "paused", "campaign": "kids"})", QStringLiteral("Update campaign Kids")},
        {R"({"target": "campaign", "status": "paused", "campaign": "123"})", QStringLiteral("Update campaign Summer")},
        {R"({"target": "campaign", "status": "paused", "campaign": 123})", QStringLiteral("Update campaign Summer")},
        {R"({"target": "campaign", "status": "paused", "campaign": "+123"})", QStringLiteral("Update campaign Summer")},
        {R"({"target": "campaign", "status": "paused", "campaign": "456"})", QStringLiteral("Update campaign Promo 456")},
        {R"({"target": "campaign", "status": "paused"})", QStringLiteral("Which campaign? ") + allNames},
        {R"({"target": "campaign", "status": "paused", "campaign": "x"})",
         QStringLiteral("No campaign called \"x\". There is: ") + allNames},
        // Ad groups, through the ad group target.
        {R"({"target": "adGroup", "status": "paused", "campaign": "Kids"})",
         QStringLiteral("Which ad group in Kids? Exact, Exact 2")},
        {R"({"target": "adGroup", "status": "paused", "campaign": "Kids", "adGroup": "exa"})",
         QStringLiteral("No ad group called \"exa\" in Kids. There is: Exact, Exact 2")},
        {R"({"target": "adGroup", "status": "paused", "campaign": "Kids", "adGroup": "EXACT"})",
         QStringLiteral("Update ad group Exact")},
        {R"({"target": "adGroup", "status": "paused", "campaign": "Kids", "adGroup": "22"})",
         QStringLiteral("Update ad group Exact 2")},
        {R"({"target": "adGroup", "status": "paused", "campaign": "Kids", "adGroup": " 2 "})",
         QStringLiteral("Update ad group Exact 2")},
        {R"({"target": "ad_group", "status": "enabled", "campaign": "Kids Pro"})", QStringLiteral("Update ad group Solo")},
        {R"({"target": "adGroup", "status": "paused", "campaign": "Summer"})", QStringLiteral("Summer has no ad groups.")},
    };
    // All cases share one store, so what an early case reads is there for the later ones. The
    // request counts after the loop depend on that.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(result(change, c.arguments), c.expected);
    }
    EXPECT_EQ(requestsTo("POST", campaignsPath), 1) << "the list is read once, when the store holds none";
    // The three are Kids, Kids Pro and Summer. Kids is named by five of the cases and still read
    // only once.
    EXPECT_EQ(requestsTo("POST", adGroupsPath), 3) << "each campaign's ad groups once, an empty answer included";

    // The progress line comes every time, also when nothing has to be read.
    const Outcome cached = run(change, args(R"({"target": "adGroup", "status": "paused", "campaign": "Kids Pro"})"));
    // Kids Pro was already read by the ad_group case in the table, so this run sends no request,
    // which the unchanged count of 3 confirms.
    EXPECT_EQ(cached.progress, QStringList{QStringLiteral("Reading Kids Pro\u2026")});
    EXPECT_EQ(requestsTo("POST", adGroupsPath), 3);
    // A campaign change needs no ad groups, so there is nothing to announce.
    const Outcome campaignOnly = run(change, args(R"({"target": "campaign", "status": "paused", "campaign": "Kids"})"));
    EXPECT_TRUE(campaignOnly.progress.isEmpty());
}

TEST_F(AgentAdsProposalsTest, AnEmptyAccountNamesNothing)
{
    // Emptied before the first proposal, while the store has not read any campaigns. With no names
    // to list, both refusals end right after their fixed text, trailing space included.
    campaignRows = {};
    EXPECT_EQ(refusal(QStringLiteral("propose_ad_change"), R"({"target": "campaign", "status": "PAUSED"})"),
              QStringLiteral("Which campaign? "));
    EXPECT_EQ(refusal(QStringLiteral("propose_ad_keywords"), R"({"campaign": "x", "terms": "a"})"),
              QStringLiteral("No campaign called \"x\". There is: "));
    // One read for each of the two proposals: an empty list is treated like one that was never
    // loaded.
    EXPECT_EQ(requestsTo("POST", campaignsPath), 2) << "an empty list is read again";
}

TEST_F(AgentAdsProposalsTest, EachTargetPreparesItsExactRequestAndOnlyProposesIt)
{
    using Method = ASARequest::Method;
    // Each row is one successful proposal and is compared in full, so these literals are the
    // reference for the request format. A deliberate change to a request body must be made here as
    // well.
    const struct {
        const char *tool;
        // The arguments are untidy on purpose. Terms are trimmed and lower-cased, blank ones are
        // dropped, and "running app" is sent even though Solo already has it. A match type is
        // accepted in any case, but "phrase" becomes EXACT, and a negative is sent as EXACT even
        // when BROAD is asked for. "AdGroup" is accepted as a target.
        const char *arguments;
        // Kids Pro is a EUR campaign, yet bids in it go out in USD and only its daily budget in
        // EUR: a bid does not take the campaign's currency when the campaign already has an ad
        // group. Without a bid in the arguments, the key is left out of a keyword altogether.
        ASARequest request;
        // Follows from comparing old and new values: 2.5 against a bid of 1.0 can increase spend,
        // 0.5 against 1.0 cannot. Kids has no budget to compare with, so even 5 counts as a
        // possible increase. New campaigns and ad groups are created PAUSED and therefore have no
        // effect.
        const char *impact;
    } cases[] = {
        {"propose_ad_keywords", R"({"campaign": "Kids Pro", "terms": "Running App, jogging ", "matchType": "broad", "bid": 1.5})",
         request(Method::post, "keywords/bulk-create", R"({"allowPartialSuccess": true, "items": [
            {"correlationId": 0, "data": {"adGroupId": 23, "text": "running app", "matchType": "BROAD", "status": "ENABLED", "bid": {"amount": "1.50", "currency": "USD"}}},
            {"correlationId": 1, "data": {"adGroupId": 23, "text": "jogging", "matchType": "BROAD", "status": "ENABLED", "bid": {"amount": "1.50", "currency": "USD"}}}]})"),
         "Can increase spend"},
        {"propose_ad_keywords", R"({"campaign": "Kids", "adGroup": "Exact 2", "terms": ["yoga"], "matchType": "phrase"})",
         request(Method::post, "keywords/bulk-create", R"({"allowPartialSuccess": true, "items": [
            {"correlationId": 0, "data": {"adGroupId": 22, "text": "yoga", "matchType": "EXACT", "status": "ENABLED"}}]})"),
         "Can increase spend"},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "Running App", "status": "paused"})",
         request(Method::put, "keywords/31", R"({"status": "PAUSED"})"), "Cannot increase spend"},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "jogging", "status": "enabled"})",
         request(Method::put, "keywords/32", R"({"status": "ENABLED"})"), "Can increase spend"},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "running app", "bid": "2.5"})",
         request(Method::put, "keywords/31", R"({"bid": {"amount": "2.50", "currency": "USD"}})"), "Can increase spend"},
        {"propose_ad_change", R"({"target": "AdGroup", "campaign": "Kids", "adGroup": "Exact", "bid": 0.5})",
         request(Method::put, "adgroups/21", R"({"bidStrategy": {"bid": {"amount": "0.50", "currency": "USD"}}})"),
         "Cannot increase spend"},
        {"propose_ad_change", R"({"target": "campaign", "campaign": "Kids Pro", "dailyBudget": 45})",
         request(Method::put, "campaigns/13", R"({"dailyBudget": {"value": {"amount": "45.00", "currency": "EUR"}}})"),
         "Can increase spend"},
        {"propose_ad_change", R"({"target": "campaign", "campaign": "Kids", "dailyBudget": 5})",
         request(Method::put, "campaigns/12", R"({"dailyBudget": {"value": {"amount": "5.00", "currency": "USD"}}})"),
         "Can increase spend"},
        {"propose_ad_change", R"({"target": "negative", "campaign": "Brand UK", "terms": ["Free ", " "], "matchType": "BROAD"})",
         request(Method::post, "negative-keywords/bulk-create", R"({"allowPartialSuccess": true, "items": [
            {"correlationId": 0, "data": {"campaignId": 11, "text": "free", "matchType": "EXACT", "status": "ENABLED"}}]})"),
         "Cannot increase spend"},
        {"propose_ad_creation", R"({"target": "adGroup", "campaign": "Kids Pro", "name": " Kids Exact ", "bid": "0.9"})",
         request(Method::post, "adgroups", R"({"campaignId": 13, "name": "Kids Exact", "status": "PAUSED", "pricingModel": "CPT",
            "bidStrategy": {"bidStrategyType": "MANUAL_CPT", "bidStrategyGoal": "TAP", "bid": {"amount": "0.90", "currency": "USD"}},
            "automatedKeywordsOptIn": false})"),
         "No effect on spend"},
        {"propose_ad_creation", R"({"target": "campaign", "name": "Habit US", "dailyBudget": 25, "countries": "us, gb"})",
         request(Method::post, "campaigns", R"({"name": "Habit US", "promotedObjectType": "APPSTORE_APP", "promotedObjectId": "111",
            "billingEvent": "TAPS", "status": "PAUSED", "dailyBudget": {"value": {"amount": "25.00", "currency": "USD"}},
            "bidStrategy": {"bidStrategyType": "MANUAL_CPT", "bidStrategyGoal": "TAP"},
            "targeting": {"countryOrRegion": {"include": ["US", "GB"]}},
            "supplySource": {"include": ["APPSTORE"]}, "supplyPlacement": {"include": ["APPSTORE_SEARCH_RESULTS"]}})"),
         "No effect on spend"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = propose(QString::fromLatin1(c.tool), c.arguments);
        // Ends the whole test at the first refused case, because everything below reads the
        // output.
        ASSERT_TRUE(outcome.output) << outcome.error.toStdString();
        // Read again for each case, since every proposal replaces the pending change of the one
        // before.
        const std::optional<SearchAds::ASAChange> pending = campaignStore->pending();
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->request, c.request) << QJsonDocument(pending->request.body).toJson().toStdString();
        const AgentToolOutput &output = *outcome.output;
        // The whole object is compared, so an added or missing key fails. The applied and
        // awaitingUser fields named in the message are not part of what the tool itself returns.
        EXPECT_EQ(output.json, AgentJSON::object({{QStringLiteral("prepared"), true},
                                                  {QStringLiteral("summary"), pending->summary},
                                                  {QStringLiteral("spendImpact"), AgentJSON(c.impact)},
                                                  {QStringLiteral("message"),
                                                   QStringLiteral("Built and described. Whether it was sent or is waiting on "
                                                                  "the user is in the applied/awaitingUser fields below; go by "
                                                                  "those.")}}));
        EXPECT_EQ(output.detail, pending->summary);
        // Both are dereferenced below, so a missing one has to stop the test here.
        ASSERT_TRUE(output.approval && output.widget);
        EXPECT_EQ(output.approval->changeId, pending->id) << "the card sends exactly this change";
        EXPECT_EQ(output.approval->details, pending->details);
        // Only a change that can increase spend is marked destructive; neutral ones and those that
        // cannot raise spend are not.
        EXPECT_EQ(output.approval->isDestructive, pending->impact == SearchAds::ASASpendImpact::increases);
        // Throws, and so fails the test, if the widget holds another kind of card.
        const auto card = std::get<AgentChangeCard>(*output.widget);
        EXPECT_EQ(std::tie(card.summary, card.details, card.impact, card.budgetNote),
                  std::tuple(pending->summary, pending->details, QString::fromLatin1(c.impact), pending->budgetNote));
    }
}

TEST_F(AgentAdsProposalsTest, RefusalsComeInTheirOrder)
{
    // Most rows break more than one rule or stop one step further than the row before, which pins
    // the order of the checks. An unknown campaign is reported before empty terms, an unclear ad
    // group before a missing keyword, and a missing name before a missing budget. A keyword must
    // match in full, so "running" does not find "running app". A bid of 0.7505 counts as Solo's
    // present 0.75 and is no change.
    const struct {
        const char *tool;
        const char *arguments;
        // A text ending in "There is: " gets the campaign names appended in the loop. A null
        // pointer stands for a refusal whose wording is not fixed here, only that there is one.
        const char *refusal;
    } cases[] = {
        {"propose_ad_keywords", R"({"campaign": "Nope", "terms": []})", "No campaign called \"Nope\". There is: "},
        {"propose_ad_keywords", R"({"campaign": "Kids Pro", "terms": []})", "No keywords to add."},
        {"propose_ad_keywords", R"({"campaign": "Kids Pro"})", "No keywords to add."},
        {"propose_ad_keywords", R"({"campaign": "Kids Pro", "terms": [" ", ""]})", "Nothing to add: every term was empty."},
        {"propose_ad_change", R"({"target": "ad group", "campaign": "Kids"})",
         "Unknown target \"ad group\". Use keyword, adGroup, campaign or negative."},
        {"propose_ad_change", R"({})", "Unknown target \"\". Use keyword, adGroup, campaign or negative."},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids"})", "Which ad group in Kids? Exact, Exact 2"},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro"})", "A \"keyword\" is required for a keyword change."},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "running"})",
         "Solo has no keyword \"running\". Call get_campaigns to see what it has."},
        {"propose_ad_change", R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "jogging", "status": "paused", "bid": 0.5})",
         "That keyword is already set that way, so there is nothing to change."},
        {"propose_ad_change", R"({"target": "adGroup", "campaign": "Kids Pro", "bid": 0.7505})", "That ad group is already set that way."},
        {"propose_ad_change", R"({"target": "campaign", "campaign": "Kids Pro"})", "That campaign is already set that way."},
        {"propose_ad_change", R"({"target": "negative", "campaign": "Kids Pro", "terms": " , "})", "No terms to exclude."},
        {"propose_ad_creation", R"({"target": "ad group"})", "Unknown target \"ad group\". Use campaign or adGroup."},
        {"propose_ad_creation", R"({"target": "campaign", "app": "Nowhere", "name": "x"})", nullptr},
        {"propose_ad_creation", R"({"target": "campaign", "dailyBudget": 5})", "A \"name\" for the campaign is required."},
        {"propose_ad_creation", R"({"target": "campaign", "name": "x"})", "A positive \"dailyBudget\" is required."},
        {"propose_ad_creation", R"({"target": "adGroup", "campaign": "x", "bid": 1})", "No campaign called \"x\". There is: "},
        {"propose_ad_creation", R"({"target": "adGroup", "campaign": "Kids", "bid": 1})", "A \"name\" for the ad group is required."},
        {"propose_ad_creation", R"({"target": "adGroup", "campaign": "Kids", "name": "x"})", "A positive default \"bid\" is required."},
    };
    // Something pending that no refusal may move.
    ASSERT_TRUE(propose(QStringLiteral("propose_ad_change"), R"({"target": "campaign", "campaign": "Summer", "status": "PAUSED"})").output);
    // The proposal above also loads the campaign list, so these cases run on a filled store with
    // Summer pending. refusal() checks the pending id after each one.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments);
        const QString error = refusal(QString::fromLatin1(c.tool), c.arguments);
        if (c.refusal && QByteArray(c.refusal).endsWith("There is: "))
            EXPECT_EQ(error, QString::fromUtf8(c.refusal) + allNames);
        else if (c.refusal)
            EXPECT_EQ(error, QString::fromUtf8(c.refusal));
        else
            EXPECT_FALSE(error.isEmpty()) << "the app look-up's own refusal";
    }
    // The change prepared before the loop has outlasted every refusal.
    EXPECT_EQ(campaignStore->pending()->summary, QStringLiteral("Update campaign Summer"));
}

TEST_F(AgentAdsProposalsTest, MoneyIsCheckedBeforeAnythingIsRead)
{
    const QString badBid = QStringLiteral("\"bid\" must be a number above 0 in the account currency, such as 1.25.");
    const QString badBudget = QStringLiteral("\"dailyBudget\" must be a number above 0 in the account currency, such as 50.");
    // Null and an empty string count as not given, while 0 and negative numbers are errors.
    // Numbers in strings are accepted with a leading space but not with a decimal comma. The upper
    // limit is inclusive: 1000000000 passes and 1000000001 does not.
    const struct {
        // Pasted unchanged into the argument text, which is why string values bring their own
        // quotes.
        const char *value; // JSON, or null for absent
        // "(none)" marks a value that is accepted but leads to no amount in the request, in
        // contrast to an empty optional, which marks a refusal.
        std::optional<const char *> amount; // the amount sent, or none when refused
    } cases[] = {
        {nullptr, "(none)"}, {"null", "(none)"}, {"\"\"", "(none)"}, {"0", std::nullopt}, {"-1", std::nullopt},
        {"\"2.5\"", "2.50"}, {"\" 5\"", "5.00"}, {"\"1,50\"", std::nullopt}, {"\"inf\"", std::nullopt},
        {"\"nan\"", std::nullopt}, {"true", std::nullopt}, {"[]", std::nullopt}, {"1e300", std::nullopt},
        {"1000000001", std::nullopt}, {"1000000000", "1000000000.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        const QByteArray given = c.value ? QByteArray(c.value) : QByteArray();
        // A new store each time: a refusal must come before the campaign list is read.
        campaignStore = std::make_unique<SearchAds::ASACampaignStore>(*asa);
        // The workspace is made from the new store and the kit from the new workspace, so both are
        // rebuilt, in this order. Keeping the old kit would run the tools on the replaced objects.
        adsWorkspace = std::make_unique<Store::Workspace>(stores->withAds(*asa, *campaignStore));
        kit = std::make_unique<AgentToolKit>(*adsWorkspace, caches, relayClock);
        // From here on, reads() counts only what the proposals of this case cause.
        ads.server.clearRequests();

        // For the value 0 this gives "keyword": "jogging", "bid": 0, "status": "ENABLED". The
        // status is there because jogging is paused: without it, a case with no bid would be
        // refused as having nothing to change.
        const QByteArray bidArguments = R"({"target": "keyword", "campaign": "Kids Pro", "keyword": "jogging")" +
                                        (c.value ? ", \"bid\": " + given : QByteArray()) + ", \"status\": \"ENABLED\"}";
        const Outcome bid = propose(QStringLiteral("propose_ad_change"), bidArguments.constData());
        // Built the same way; pausing Kids keeps the change real when no budget is given.
        const QByteArray budgetArguments = R"({"target": "campaign", "campaign": "Kids")" +
                                           (c.value ? ", \"dailyBudget\": " + given : QByteArray()) + ", \"status\": \"PAUSED\"}";
        if (!c.amount) {
            EXPECT_EQ(bid.error, badBid);
            // The campaign list of the new store is still unread, so any look-up before the money
            // check would show up here.
            EXPECT_EQ(reads(), 0);
            EXPECT_EQ(refusal(QStringLiteral("propose_ad_change"), budgetArguments.constData()), badBudget);
            EXPECT_EQ(refusal(QStringLiteral("propose_ad_keywords"),
                              (R"({"campaign": "Kids Pro", "terms": "a", "bid": )" + given + "}").constData()),
                      badBid);
            // Creation has one text for a missing and for an invalid budget. The name is supplied
            // so that its absence cannot be the reason.
            EXPECT_EQ(refusal(QStringLiteral("propose_ad_creation"),
                              (R"({"target": "campaign", "name": "x", "dailyBudget": )" + given + "}").constData()),
                      QStringLiteral("A positive \"dailyBudget\" is required."));
            // Neither the campaign nor a name is valid here, and the bid is still what gets
            // reported. A bid that is missing altogether is reported only after the campaign and
            // the name, as the refusal order test shows.
            EXPECT_EQ(refusal(QStringLiteral("propose_ad_creation"),
                              (R"({"target": "adGroup", "campaign": "Nope", "bid": )" + given + "}").constData()),
                      QStringLiteral("A positive default \"bid\" is required."))
                << "refused before the campaign is looked up";
            EXPECT_EQ(reads(), 0);
            continue;
        }
        ASSERT_TRUE(bid.output) << bid.error.toStdString();
        const QJsonObject sent = campaignStore->pending()->request.body;
        const QString amount = QString::fromLatin1(*c.amount);
        // Looking up a missing key yields an empty string, so the "(none)" cases check that no bid
        // was sent.
        EXPECT_EQ(sent.value(QStringLiteral("bid")).toObject().value(QStringLiteral("amount")).toString(),
                  amount == QLatin1String("(none)") ? QString() : amount);
        // Only acceptance is checked for the budget; the amount sent is compared for the bid
        // alone.
        const Outcome budget = propose(QStringLiteral("propose_ad_change"), budgetArguments.constData());
        ASSERT_TRUE(budget.output) << budget.error.toStdString();
    }
}

// Both changes concern the same campaign and read alike in their summary, so only the ids can show
// which one is pending. The id on the first card no longer matches the store once the second
// proposal is made.
TEST_F(AgentAdsProposalsTest, ASecondProposalReplacesTheFirst)
{
    const Outcome first = propose(QStringLiteral("propose_ad_change"), R"({"target": "campaign", "campaign": "Kids", "status": "PAUSED"})");
    const Outcome second = propose(QStringLiteral("propose_ad_change"), R"({"target": "campaign", "campaign": "Kids", "dailyBudget": 9})");
    ASSERT_TRUE(first.output && second.output);
    EXPECT_EQ(first.output->detail, second.output->detail) << "one summary for both";
    EXPECT_NE(first.output->approval->changeId, second.output->approval->changeId);
    EXPECT_EQ(campaignStore->pending()->id, second.output->approval->changeId);
    EXPECT_EQ(writes(), 0);
}

TEST_F(AgentAdsProposalsTest, NewCampaignsTakeWellFormedCodesTheAppsStorefrontAndTheAccountCurrency)
{
    // Returns the country codes of the pending campaign, or the refusal text as the only item, so
    // an unexpected refusal is readable in the failed comparison.
    const auto countries = [&](const char *arguments) {
        const Outcome outcome = propose(QStringLiteral("propose_ad_creation"), arguments);
        if (!outcome.output)
            return QStringList{outcome.error};
        QStringList codes;
        const QJsonArray include = campaignStore->pending()->request.body.value(QStringLiteral("targeting")).toObject()
                                       .value(QStringLiteral("countryOrRegion")).toObject().value(QStringLiteral("include")).toArray();
        for (const QJsonValue &code : include)
            codes.append(code.toString());
        return codes;
    };
    // A single string is split at commas and its parts are trimmed and upper-cased.
    EXPECT_EQ(countries(R"({"target": "campaign", "name": "a", "dailyBudget": 5, "countries": "us, gb"})"),
              (QStringList{QStringLiteral("US"), QStringLiteral("GB")}));
    // Codes of the wrong length are dropped one by one; "USA" is not shortened to US, and the
    // remaining valid code is still used.
    EXPECT_EQ(countries(R"({"target": "campaign", "name": "a", "dailyBudget": 5, "countries": ["USA", "gb", "x"]})"),
              QStringList{QStringLiteral("GB")});
    EXPECT_EQ(countries(R"({"target": "campaign", "name": "a", "dailyBudget": 5, "countries": ["1a", "d\u00e9", "\u00dcs", " us", "de", "de"]})"),
              (QStringList{QStringLiteral("DE"), QStringLiteral("DE")}))
        << "only two ASCII letters; items are not trimmed";
    // With no usable code left, a default storefront is used instead of an empty list. The US here
    // does not come from "USA", which the case above shows being dropped.
    EXPECT_EQ(countries(R"({"target": "campaign", "name": "a", "dailyBudget": 5, "countries": ["USA"]})"),
              QStringList{QStringLiteral("US")});
    // Set on this one app only, so JP can come from nowhere but the app named in the arguments.
    sleepWell->setCountryOverride(QStringLiteral("jp"));
    EXPECT_EQ(countries(R"({"target": "campaign", "app": "Sleep Well", "name": "a", "dailyBudget": "25"})"),
              QStringList{QStringLiteral("JP")})
        << "the app's own storefront, not the selected one";
    // The earlier creation case, which names no app, gets 111, so this shows that the named app is
    // the one promoted.
    EXPECT_EQ(campaignStore->pending()->request.body.value(QStringLiteral("promotedObjectId")), QJsonValue(QStringLiteral("222")));
    EXPECT_EQ(campaignStore->pending()->impact, SearchAds::ASASpendImpact::neutral);

    // An account without campaigns gets US dollars; a new ad group in a campaign without ad groups
    // takes the campaign's currency, after the progress line.
    campaignRows = {};
    // The store keeps the list it has read. Changing the rows alone would leave the old campaigns
    // in place and the currency would still be taken from them.
    Support::syncWait(campaignStore->reload());
    ASSERT_TRUE(propose(QStringLiteral("propose_ad_creation"), R"({"target": "campaign", "name": "a", "dailyBudget": 5})").output);
    EXPECT_EQ(campaignStore->pending()->request.body.value(QStringLiteral("dailyBudget")).toObject().value(QStringLiteral("value")),
              (QJsonObject{{QStringLiteral("amount"), QStringLiteral("5.00")}, {QStringLiteral("currency"), QStringLiteral("USD")}}));
    campaignRows = {campaignRecord(40, QStringLiteral("Euro"), 10, QStringLiteral("ENABLED"), QStringLiteral("EUR"))};
    Support::syncWait(campaignStore->reload());
    // Campaign 40 has no entry in adGroupRows, so there is no ad group to take a currency from and
    // EUR comes from the campaign. In Kids Pro, also a EUR campaign, the existing ad group leads
    // to USD.
    const Outcome adGroup = propose(QStringLiteral("propose_ad_creation"), R"({"target": "ad_group", "campaign": "Euro", "name": "G", "bid": 2})");
    ASSERT_TRUE(adGroup.output) << adGroup.error.toStdString();
    EXPECT_EQ(adGroup.progress, QStringList{QStringLiteral("Reading Euro\u2026")});
    EXPECT_EQ(campaignStore->pending()->request.body.value(QStringLiteral("bidStrategy")).toObject().value(QStringLiteral("bid")),
              (QJsonObject{{QStringLiteral("amount"), QStringLiteral("2.00")}, {QStringLiteral("currency"), QStringLiteral("EUR")}}));
    // A new ad group starts paused and cannot spend, so its approval is not marked destructive.
    EXPECT_FALSE(adGroup.output->approval->isDestructive);
}

} // namespace
} // namespace Velmora::Assistant::Testing
