/*
 * Drives an ASACampaignStore against a fake HTTP server and checks what it holds, sends and
 * reports. A test starts with ready(), which sets the server's answers and builds a store on a
 * connected ASAStore. Loading the campaigns then finds the ad account, without which a proposed
 * change is not sent. Changes go through propose() and then sendPending() with the id of the
 * change, and a successful send empties the tables it touched. Results are checked from both
 * sides: the store's accessors, and the requests the server recorded.
 */
#include "ASAStoreFixture.h"

#include "SearchAds/ASACampaignStore.h"
#include "Support/testing/SyncWait.h"

#include <QLocale>

using namespace Velmora;
using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;
using Support::FakeReply;
using Support::syncWait;

namespace {

// Reads are POSTs to these query paths, while changes go to paths such as /v1/campaigns/1.
// Counting requests by method and path therefore tells a read from a write.
const QString campaignsPath = QStringLiteral("/v1/campaigns/query");
const QString adGroupsPath = QStringLiteral("/v1/adgroups/query");
const QString keywordsPath = QStringLiteral("/v1/keywords/query");
const QString negativesPath = QStringLiteral("/v1/negative-keywords/query");
const QString reportPath = QStringLiteral("/v1/reports/apps/searchterms/query");

// The ids link the three together and match the rows ready() serves: ad group 11 sits in campaign
// 1 and keyword 21 in ad group 11. Change builders take these objects directly, so a change can be
// built before the store has read anything.
const ASACampaign brand{1, QStringLiteral("Brand"), QStringLiteral("ENABLED"), {}, 20.0, QStringLiteral("USD"), 10};
const ASAAdGroup exact{11, 1, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.0, QStringLiteral("USD")};
const ASAKeyword yoga{21, 11, QStringLiteral("yoga"), QStringLiteral("EXACT"), QStringLiteral("ENABLED"), 1.0,
                      QStringLiteral("USD")};

// Adds a campaign store to the base fixture. Calling ready() again destroys the previous store, so
// a reference taken from an earlier call must not be used afterwards.
class ASACampaignStoreTest : public ASAStoreFixture
{
protected:
    // Organisation 7's account 101 with campaigns 1 to 3, one ad group, one keyword, one excluded term.
    ASACampaignStore &ready(qint64 orgId = 7)
    {
        // The old store was built on the ASAStore that an earlier connectedStore() call returned,
        // so it goes before that call is made again. Tests that call ready() in a loop depend on
        // this.
        campaigns.reset();
        // The pairs are account id and organisation id. Organisation 7 therefore leads to the
        // header adAccountId=101, and organisation 9 to adAccountId=102.
        fake.routeAccounts({{101, 7}, {102, 9}});
        fake.routeRows(campaignsPath, QJsonArray{campaignRow(1, {}), campaignRow(2, {}), campaignRow(3, {})});
        fake.routeRows(adGroupsPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 11}, {QStringLiteral("name"), QStringLiteral("Exact")}}});
        fake.routeRows(keywordsPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 21}, {QStringLiteral("text"), QStringLiteral("yoga")}}});
        fake.routeRows(negativesPath, QJsonArray{QJsonObject{{QStringLiteral("id"), 31}, {QStringLiteral("text"), QStringLiteral("free")}}});
        // Two rows belong to campaign 1, so its totals have to be summed. The third names campaign
        // 99, which is not in the campaign list, to show what happens to figures without a listed
        // campaign.
        fake.server.route("POST", reportPath, FakeReply::json(resultRows({searchTermRow(QStringLiteral("yoga"), 1, 10, 2, 1),
                                                                          searchTermRow(QStringLiteral("mat"), 1, 5, 1, 0),
                                                                          searchTermRow(QStringLiteral("old"), 99, 1, 0, 0)})));
        // The writes used by the tests succeed with an empty data object. A test that needs a
        // failure routes the same method and path again after ready().
        for (const auto &[method, path] : QList<std::pair<QByteArray, QString>>{
                 {"POST", QStringLiteral("/v1/campaigns")}, {"PUT", QStringLiteral("/v1/campaigns/1")},
                 {"DELETE", QStringLiteral("/v1/campaigns/1")}, {"POST", QStringLiteral("/v1/adgroups")},
                 {"PUT", QStringLiteral("/v1/adgroups/11")}, {"DELETE", QStringLiteral("/v1/adgroups/11")},
                 {"POST", QStringLiteral("/v1/keywords/bulk-create")}, {"PUT", QStringLiteral("/v1/keywords/21")},
                 {"DELETE", QStringLiteral("/v1/keywords/21")}, {"POST", QStringLiteral("/v1/negative-keywords/bulk-create")}})
            fake.server.route(method, path, FakeReply::json(R"({"data":{}})"));
        // On a fresh fixture no request has been recorded when ready() returns, not even for an
        // account. Two tests check for an empty request list and rely on that.
        ASAStore &asa = connectedStore(orgId);
        campaigns = std::make_unique<ASACampaignStore>(asa);
        return *campaigns;
    }
    // Every level read once.
    void readEverything(ASACampaignStore &store)
    {
        // This load goes first because it also finds the ad account. The ids in the later calls,
        // campaign 1 and ad group 11, are those of the rows and constants above.
        syncWait(store.loadCampaigns());
        syncWait(store.loadPerformance());
        syncWait(store.loadAdGroups(1));
        syncWait(store.loadNegativeKeywords(1));
        syncWait(store.loadKeywords(11));
    }
    // The number covers what the server has recorded so far, so a test that calls ready() more
    // than once may have to clear the requests or compare with an earlier count.
    int requestsTo(const QByteArray &method, const QString &path) const
    {
        return fake.server.requestCount(method, path);
    }
    // Dereferencing the optional is valid because brand is ENABLED, so PAUSED is a real
    // difference. With a status equal to the current one the builder gives no change, and there
    // would be nothing to dereference.
    ASAChange pauseBrand() const
    {
        return *ASAChange::updateCampaign(brand, QStringLiteral("USD"), std::nullopt, std::nullopt,
                                          QStringLiteral("PAUSED"))
                    .change;
    }

    std::unique_ptr<ASACampaignStore> campaigns;

    // A derived destructor's body runs before the base class is torn down, so the store is gone
    // before the fixture's own members are.
    ~ASACampaignStoreTest() override { campaigns.reset(); }
};

} // namespace

// Having no organisation is a quiet state, with no error and no request. Having one without a
// reachable account is an error to show, and it goes away once a later load succeeds.
TEST_F(ASACampaignStoreTest, CampaignsNeedAnOrganisationAndAReachableAccount)
{
    ASACampaignStore &withoutOrganisation = ready(0);
    syncWait(withoutOrganisation.loadCampaigns());
    EXPECT_FALSE(withoutOrganisation.isLoading());
    EXPECT_FALSE(withoutOrganisation.loadError());
    // The whole request list is checked rather than one path, so a token or account request would
    // fail this too.
    EXPECT_TRUE(fake.server.requests().isEmpty());

    ASACampaignStore &store = ready();
    fake.routeAccounts({});
    QList<bool> loading;
    // The handler reads isLoading() while the signal is being delivered, so the first recorded
    // value shows that the flag was already on when the signal went out.
    QObject::connect(&store, &ASACampaignStore::loadingChanged, &store, [&] { loading.append(store.isLoading()); });
    syncWait(store.loadCampaigns());
    EXPECT_TRUE(store.campaigns().isEmpty());
    EXPECT_FALSE(store.isLoading());
    EXPECT_EQ(store.loadError(), QStringLiteral("No Apple Ads account is reachable with these credentials."));
    EXPECT_EQ(loading.front(), true);

    // The same store is used again: a failed account lookup is not remembered, and the next load
    // asks for the accounts afresh.
    fake.routeAccounts({{101, 7}});
    syncWait(store.loadCampaigns());
    EXPECT_EQ(store.campaigns().size(), 3);
    EXPECT_FALSE(store.loadError());
    EXPECT_EQ(fake.apiRequests().last().header("X-AP-Context"), "adAccountId=101");
}

TEST_F(ASACampaignStoreTest, LevelsAreReadOnceAndAFailureStaysUntilTheCampaignsLoad)
{
    ASACampaignStore &store = ready();
    // Replaces the single ad group from ready() with an empty answer, to tell a level read and
    // found empty from one not read yet.
    fake.routeRows(adGroupsPath, QJsonArray{});
    readEverything(store);
    syncWait(store.loadAdGroups(1));
    EXPECT_EQ(store.adGroups().value(1), QList<ASAAdGroup>{}) << "an empty list is held too";
    // The count carries the proof. value(1) gives an empty list for a missing key as well, so it
    // takes one request after two loads to show that the empty list was held.
    EXPECT_EQ(requestsTo("POST", adGroupsPath), 1);
    EXPECT_EQ(store.negatives().value(1).front().text, QStringLiteral("free"));

    // Ad group 12 has not been read, so its load really reaches this 404; ad group 11 is already
    // held. The error entry has a message but no field, so the message alone becomes the error
    // text.
    fake.routeJson("POST", keywordsPath,
                   QJsonObject{{QStringLiteral("error"),
                                QJsonObject{{QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), QStringLiteral("No such ad group")}}}}}}},
                   404);
    syncWait(store.loadKeywords(12));
    EXPECT_EQ(store.loadError(), QStringLiteral("No such ad group"));
    // Campaign 2's excluded terms have not been read either, so this is a real and successful read
    // that still leaves the earlier error in place.
    syncWait(store.loadNegativeKeywords(2));
    EXPECT_EQ(store.loadError(), QStringLiteral("No such ad group")) << "a later read does not clear it";
    syncWait(store.loadCampaigns());
    EXPECT_FALSE(store.loadError());
}

TEST_F(ASACampaignStoreTest, TotalsCoverEveryListedCampaignAndAnEmptyResultIsReadAgain)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    syncWait(store.loadPerformance());
    // Campaign 1 sums its two rows: 10 + 5 = 15, 2 + 1 = 3, 1 + 0 = 1, and a fourth figure of 3.0,
    // where the single row of 99 gives 1.5. Campaigns 2 and 3 have no rows but get zero totals
    // because they are listed, and 99 is kept although it is not.
    EXPECT_EQ(store.performance(), (QHash<qint64, ASACampaignPerf>{{1, {15, 3, 1, 3.0}},
                                                                   {2, {}},
                                                                   {3, {}},
                                                                   {99, {1, 0, 0, 1.5}}}));
    syncWait(store.loadPerformance());
    EXPECT_EQ(requestsTo("POST", reportPath), 1);

    ASACampaignStore &empty = ready();
    // The first half already made a report request, so the record is cleared for the count of 2
    // below to belong to this store alone.
    fake.server.clearRequests();
    fake.routeRows(campaignsPath, QJsonArray{});
    fake.server.route("POST", reportPath, FakeReply::json(resultRows({})));
    syncWait(empty.loadCampaigns());
    syncWait(empty.loadPerformance());
    syncWait(empty.loadPerformance());
    EXPECT_TRUE(empty.performance().isEmpty());
    // Both loads ask the server: empty totals do not count as read. This differs from ad groups,
    // where an empty list is held and not asked for again.
    EXPECT_EQ(requestsTo("POST", reportPath), 2);
}

TEST_F(ASACampaignStoreTest, ProposingNothingChangesNothingAndAProposalClearsTheLastError)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    // The 500 makes the send fail, which leaves both a pending change and an error for the next
    // steps to act on.
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), FakeReply::json("{}", 500));
    const ASAChange change = pauseBrand();
    store.propose(change);
    syncWait(store.sendPending(change.id));
    ASSERT_TRUE(store.sendError());
    // Builders give an empty optional when there is nothing to send, so that result can be passed
    // straight to propose(). It must not wipe out the waiting change or its error.
    store.propose(std::nullopt);
    EXPECT_EQ(store.pending()->id, change.id);
    EXPECT_TRUE(store.sendError());
    store.propose(change);
    EXPECT_FALSE(store.sendError());
    store.discardPending();
    EXPECT_FALSE(store.pending());
}

TEST_F(ASACampaignStoreTest, AFailedSendKeepsTheChangeAndSaysWhy)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    // Three sources for the error text. An empty error list falls back to the status code, an
    // entry with a field gives "field: message", and a body of another shape is shown as it came.
    const struct {
        FakeReply reply;
        QString text;
    } cases[] = {
        {FakeReply::json(R"({"error":{"errors":[]}})", 500), QStringLiteral("Apple Ads returned 500.")},
        {FakeReply::json(R"({"error":{"errors":[{"field":"status","message":"Campaign is deleted"}]}})", 400),
         QStringLiteral("status: Campaign is deleted")},
        {FakeReply::json(R"({"error":"invalid_client"})", 401), QStringLiteral(R"({"error":"invalid_client"})")},
    };
    // Each round ends with its change still pending, and the next propose() replaces it and clears
    // the error, so the rounds do not affect one another.
    for (const auto &c : cases) {
        fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), c.reply);
        const ASAChange change = pauseBrand();
        store.propose(change);
        EXPECT_EQ(syncWait(store.sendPending(change.id)), ASASendOutcome::failed(c.text));
        EXPECT_EQ(store.sendError(), c.text);
        EXPECT_EQ(store.pending()->id, change.id);
        EXPECT_FALSE(store.isSending());
        EXPECT_TRUE(store.log().isEmpty());
    }
    // Now the token request itself is refused. The prefix "Authorization failed:" tells this from
    // the 401 of the last case, which came from the campaign request and carried the same body.
    fake.server.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(R"({"error":"invalid_client"})", 401));
    const ASAChange change = pauseBrand();
    store.propose(change);
    EXPECT_EQ(syncWait(store.sendPending(change.id)),
              ASASendOutcome::failed(QStringLiteral(R"(Authorization failed: {"error":"invalid_client"})")));
}

TEST_F(ASACampaignStoreTest, AChangeIsSentOnceWhateverTheClicks)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    const ASAChange change = pauseBrand();
    store.propose(change);
    // The send is started but not awaited. sendPending() has to mark the store as sending during
    // the call itself, since that mark is what refuses the second click.
    auto first = store.sendPending(change.id);
    EXPECT_TRUE(store.isSending());
    EXPECT_EQ(syncWait(store.sendPending(change.id)), ASASendOutcome::notSent()) << "refused while a send runs";
    EXPECT_EQ(syncWait(std::move(first)), ASASendOutcome::sent());
    EXPECT_EQ(syncWait(store.sendPending(change.id)), ASASendOutcome::notSent()) << "no longer pending";
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 1);
    EXPECT_FALSE(store.pending());
    EXPECT_FALSE(store.isSending());
}

TEST_F(ASACampaignStoreTest, ApprovalsMatchTheChangeByIdNotBySummary)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    const ASAChange pause = pauseBrand();
    // Raises the cap from 20 to 500 and leaves the status alone. The summary is "Update campaign
    // Brand" as for the pause, but the request differs.
    const ASAChange cap = *ASAChange::updateCampaign(brand, QStringLiteral("USD"), 500, 20, std::nullopt).change;
    // A precondition of the test: if the summaries differed, matching by summary would pass as
    // well and nothing would be shown about ids.
    ASSERT_EQ(pause.summary, cap.summary);
    store.propose(pause);
    store.propose(cap);
    // An approval for the replaced change must not fall through to the one now pending, which
    // would raise the cap when the user had agreed to a pause.
    EXPECT_EQ(syncWait(store.sendPending(pause.id)), ASASendOutcome::notSent());
    EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 0) << "the replaced change is never sent";
    EXPECT_EQ(syncWait(store.sendPending(cap.id)), ASASendOutcome::sent());
    const QList<Support::RecordedRequest> requests = fake.server.requests();
    // The record also holds the reads made before, so the PUT has to be searched for. The count of
    // 0 above means that the one found belongs to the cap change.
    const auto put = std::find_if(requests.cbegin(), requests.cend(),
                                  [](const Support::RecordedRequest &request) { return request.method == "PUT"; });
    ASSERT_NE(put, requests.cend());
    EXPECT_EQ(parsedBody(*put), cap.request.body);
}

TEST_F(ASACampaignStoreTest, AProposalMadeDuringASendStaysPendingWhateverTheOutcome)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    // Both outcomes are tried because success clears the pending change and failure sets an error,
    // and neither may touch the change proposed in the meantime.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), FakeReply::json("{}", status));
        const ASAChange first = pauseBrand();
        const ASAChange second = ASAChange::deleteCampaign(brand);
        store.propose(first);
        auto sending = store.sendPending(first.id);
        store.propose(second);
        const ASASendOutcome outcome = syncWait(std::move(sending));
        EXPECT_EQ(outcome.result, status == 200 ? ASASendOutcome::Result::sent : ASASendOutcome::Result::failed);
        ASSERT_TRUE(store.pending());
        EXPECT_EQ(store.pending()->id, second.id);
        EXPECT_FALSE(store.sendError()) << "the failure was the other change's";
        EXPECT_FALSE(store.isSending());
        store.discardPending();
    }
    // The round with status 200 set this text. The failed round that followed did not overwrite
    // it.
    EXPECT_EQ(store.lastApplied(), QStringLiteral("Update campaign Brand"));
}

TEST_F(ASACampaignStoreTest, SentChangesAreLoggedNewestFirstWithTheShortTime)
{
    const QDateTime nineFive(QDate(2026, 3, 2), QTime(9, 5));
    fake.clock->setNow(nineFive);
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    const ASAChange first = ASAChange::deleteKeyword(yoga);
    store.propose(first);
    syncWait(store.sendPending(first.id));
    // Five hours after 9:05 is 14:05, so the two entries carry different times and their order in
    // the log can be checked.
    fake.clock->setNow(nineFive.addSecs(3600 * 5));
    const ASAChange second = ASAChange::deleteAdGroup(exact);
    store.propose(second);
    syncWait(store.sendPending(second.id));
    // The expected times come from QLocale instead of literals, so the test does not depend on how
    // the locale data writes the AM and PM part. A log entry is the short time, two spaces and the
    // summary.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(store.log(), QStringList({english.toString(QTime(14, 5), QLocale::ShortFormat) + QStringLiteral(R"(  Delete ad group "Exact")"),
                                        english.toString(QTime(9, 5), QLocale::ShortFormat) + QStringLiteral(R"(  Delete keyword "yoga")")}));
    EXPECT_TRUE(store.log().last().startsWith(QStringLiteral("9:05"))) << store.log().last().toStdString();
    EXPECT_EQ(store.lastApplied(), QStringLiteral(R"(Delete ad group "Exact")"));
}

TEST_F(ASACampaignStoreTest, ASentChangeEmptiesTheLevelItTouchedAndACampaignChangeReadsTheListAgain)
{
    // The last three flags say whether a table still holds anything after the send. A campaign
    // change empties all three, creating or updating an ad group empties the ad groups, and
    // deleting one empties the keywords too. Keyword changes and excluded terms empty just their
    // own table.
    const struct {
        ASAChange change;
        bool campaignsReread;
        bool adGroups;
        bool keywords;
        bool negatives;
    } cases[] = {
        {*ASAChange::createCampaign(QStringLiteral("New"), 10, QStringLiteral("Calm"), {QStringLiteral("us")}, 5,
                                    QStringLiteral("USD")).change, true, false, false, false},
        {pauseBrand(), true, false, false, false},
        {ASAChange::deleteCampaign(brand), true, false, false, false},
        {*ASAChange::createAdGroup(QStringLiteral("Broad"), brand, QStringLiteral("USD"), 1).change, false, false, true, true},
        {*ASAChange::updateAdGroup(exact, 2.0, std::nullopt).change, false, false, true, true},
        {ASAChange::deleteAdGroup(exact), false, false, false, true},
        {*ASAChange::addKeywords({QStringLiteral("mat")}, QStringLiteral("EXACT"), std::nullopt, exact,
                                 QStringLiteral("Brand")).change, false, true, false, true},
        {*ASAChange::updateKeyword(yoga, 2.0, std::nullopt).change, false, true, false, true},
        {ASAChange::deleteKeyword(yoga), false, true, false, true},
        {*ASAChange::addNegativeKeywords({QStringLiteral("free")}, QStringLiteral("EXACT"), 1, QStringLiteral("Brand"))
              .change, false, true, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(ASAChange::rawValue(c.change.kind).toStdString());
        ASACampaignStore &store = ready();
        readEverything(store);
        // Taken after readEverything(), so the difference below counts the reads caused by the
        // send alone.
        const int campaignReads = requestsTo("POST", campaignsPath);
        bool listReadWhileSending = false;
        // Shows that the fresh list arrives before the send counts as finished. A signal for an
        // emptied list gives false, and since each signal overwrites the flag, the last one
        // decides.
        QObject::connect(&store, &ASACampaignStore::campaignsChanged, &store,
                         [&] { listReadWhileSending = !store.campaigns().isEmpty() && store.isSending(); });
        store.propose(c.change);
        EXPECT_EQ(syncWait(store.sendPending(c.change.id)), ASASendOutcome::sent());
        EXPECT_EQ(requestsTo("POST", campaignsPath) - campaignReads, c.campaignsReread ? 1 : 0);
        EXPECT_EQ(listReadWhileSending, c.campaignsReread);
        EXPECT_EQ(store.campaigns().size(), 3);
        EXPECT_EQ(!store.adGroups().isEmpty(), c.adGroups);
        EXPECT_EQ(!store.keywords().isEmpty(), c.keywords);
        EXPECT_EQ(!store.negatives().isEmpty(), c.negatives);
        // Four entries: campaigns 1 to 3 and the unlisted 99.
        EXPECT_EQ(store.performance().size(), 4) << "the totals are kept";
        EXPECT_FALSE(store.isSending());
    }
}

TEST_F(ASACampaignStoreTest, WithoutAKnownAccountNothingIsSent)
{
    // No load follows ready() here, so no account is known. sendPending() does not look one up
    // itself; it reports notSent and keeps the change, so it can still be sent later.
    ASACampaignStore &store = ready();
    const ASAChange change = pauseBrand();
    store.propose(change);
    EXPECT_EQ(syncWait(store.sendPending(change.id)), ASASendOutcome::notSent());
    EXPECT_EQ(store.pending()->id, change.id);
    EXPECT_FALSE(store.sendError());
    EXPECT_FALSE(store.isSending());
    EXPECT_TRUE(fake.server.requests().isEmpty());
}

TEST_F(ASACampaignStoreTest, AnotherAccountEmptiesTheReadsAndDropsThePendingChange)
{
    ASACampaignStore &store = ready();
    readEverything(store);
    store.propose(pauseBrand());
    // The checks follow without waiting, so the tables and the pending change have to be dropped
    // during this call.
    store.asa().setOrgId(9);
    EXPECT_TRUE(store.campaigns().isEmpty());
    EXPECT_TRUE(store.adGroups().isEmpty());
    EXPECT_TRUE(store.keywords().isEmpty());
    EXPECT_TRUE(store.negatives().isEmpty());
    EXPECT_TRUE(store.performance().isEmpty());
    EXPECT_FALSE(store.pending());

    // A read begun for the old account stores nothing when it ends.
    syncWait(store.loadCampaigns());
    // Both reads are left unfinished, so the client id changes while their answers are still to
    // come. They are awaited afterwards because a late answer could otherwise land after the
    // checks.
    auto adGroups = store.loadAdGroups(1);
    auto totals = store.loadPerformance();
    store.asa().setClientId(QStringLiteral("another-client"));
    syncWait(std::move(adGroups));
    syncWait(std::move(totals));
    EXPECT_TRUE(store.adGroups().isEmpty());
    EXPECT_TRUE(store.performance().isEmpty());
}

TEST_F(ASACampaignStoreTest, AReadUnderWayWhenTheAccountIsReadAgainStoresNothing)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    auto keywords = store.loadKeywords(11);
    fake.routeRows(keywordsPath, QJsonArray{});
    // Reloading starts while the keyword read is still open, which makes that read's answer
    // outdated even though the account stays the same.
    auto reloading = store.reload();
    syncWait(std::move(keywords));
    syncWait(std::move(reloading));
    // contains() is needed here, since value(11) would give an empty list for a missing key too.
    // The load that follows shows that the ad group can be read again.
    EXPECT_FALSE(store.keywords().contains(11)) << "the older answer does not land after the reload";
    syncWait(store.loadKeywords(11));
    EXPECT_EQ(store.keywords().value(11), QList<ASAKeyword>{});
}

TEST_F(ASACampaignStoreTest, AnotherAccountFoundByAnAccountReadDropsTheOldReadsAndChangeAndSaysSo)
{
    // An account read can land on another account without any edit: connect finding that the chosen
    // organisation is no longer reachable, or the account resolved again after a switch off and on.
    const struct {
        const char *name;
        bool switchedOffAndOn;
    } ways[] = {{"connect", false}, {"switched off and on", true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        ASACampaignStore &store = ready();
        readEverything(store);
        const ASAChange change = pauseBrand();
        store.propose(change);
        syncWait(store.asa().connect());
        ASSERT_TRUE(store.pending()) << "the same account again keeps everything";
        EXPECT_EQ(store.campaigns().size(), 3);
        EXPECT_FALSE(store.notice());

        // Organisation 7's account is gone and 102 is the one left, so the next account read has
        // to land on it, although neither the organisation nor the credentials were edited.
        fake.routeAccounts({{102, 9}});
        if (way.switchedOffAndOn) {
            store.asa().setEnabled(false);
            store.asa().setEnabled(true);
            syncWait(store.asa().resolveAdAccount());
        } else {
            syncWait(store.asa().connect());
        }
        ASSERT_EQ(store.asa().adAccountId(), 102);
        EXPECT_FALSE(store.pending());
        EXPECT_EQ(store.notice(), QStringLiteral("The Apple Ads account changed, so the change waiting for "
                                                 "confirmation was dropped: Update campaign Brand."));
        EXPECT_TRUE(store.campaigns().isEmpty());
        EXPECT_TRUE(store.adGroups().isEmpty());
        EXPECT_TRUE(store.keywords().isEmpty());
        EXPECT_TRUE(store.negatives().isEmpty());
        EXPECT_TRUE(store.performance().isEmpty());
        // The dropped change's id no longer sends anything, so an approval given late cannot reach
        // the new account.
        EXPECT_EQ(syncWait(store.sendPending(change.id)), ASASendOutcome::notSent());
        EXPECT_EQ(requestsTo("PUT", QStringLiteral("/v1/campaigns/1")), 0);

        syncWait(store.loadCampaigns());
        EXPECT_EQ(fake.apiRequests().last().header("X-AP-Context"), "adAccountId=102");
        store.propose(pauseBrand());
        EXPECT_FALSE(store.notice()) << "a new proposal puts the sentence away";
    }
}

TEST_F(ASACampaignStoreTest, APerIdReadIsUnderWayUntilItsAnswerLandsOrItsTableIsEmptied)
{
    ASACampaignStore &store = ready();
    syncWait(store.loadCampaigns());
    QList<std::pair<bool, bool>> seen; // (reading, held) whenever either changed
    const auto watch = [&] {
        seen.append({store.isReading(ASACampaignStore::Level::adGroups, 1), store.adGroups().contains(1)});
    };
    QObject::connect(&store, &ASACampaignStore::readingChanged, &store, watch);
    QObject::connect(&store, &ASACampaignStore::adGroupsChanged, &store, watch);
    syncWait(store.loadAdGroups(1));
    // The list is stored before the reading mark is lifted. In the opposite order a {false, false}
    // would appear between them, and a view would briefly take the ad group list for one not asked
    // for.
    EXPECT_EQ(seen, (QList<std::pair<bool, bool>>{{true, false}, {true, true}, {false, true}}))
        << "never neither reading nor held";
    EXPECT_FALSE(store.isReading(ASACampaignStore::Level::keywords, 1));

    // A read whose table is emptied meanwhile is no longer under way: its answer will not land.
    auto reading = store.loadKeywords(11);
    EXPECT_TRUE(store.isReading(ASACampaignStore::Level::keywords, 11));
    // Deleting an ad group empties the keywords, and calling this directly does so without a send.
    // The open read for ad group 11 loses its mark at once, not when its answer arrives.
    syncWait(store.rereadAfter(ASAChange::Kind::deleteAdGroup));
    EXPECT_FALSE(store.isReading(ASACampaignStore::Level::keywords, 11));
    syncWait(std::move(reading));
    EXPECT_FALSE(store.keywords().contains(11));
    EXPECT_FALSE(store.isReading(ASACampaignStore::Level::keywords, 11));
}
