// Apple Ads answers: the ad accounts, search-term report and popularity reads and the campaign,
// ad group, keyword and excluded-term queries, each fed the fuzzed body by a fake server after a
// good login; the row readers on every object of the body; and the error text of a failure body.
#include "SearchAds/ASAError.h"
#include "SearchAds/AppleAdsPlatform.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/HttpClient.h"
#include "Support/SystemClock.h"
#include "FuzzSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/pem.h>

using namespace Velmora;

namespace {

// A P-256 key made once for the run.
QString makeKey()
{
    // Generates the key in memory, so no private key has to be stored with the target. The caller
    // keeps the text, because each call here would give a different key.
    EVP_PKEY *key = EVP_EC_gen("P-256");
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *text = nullptr;
    // The pointer leads into the BIO's own buffer, so the text has to be copied into the string
    // before BIO_free.
    const long length = BIO_get_mem_data(bio, &text);
    const QString pem = QString::fromLatin1(text, length);
    BIO_free(bio);
    EVP_PKEY_free(key);
    return pem;
}

const SearchAds::AppleSearchAds &client()
{
    // Every login succeeds; the answers after it are the fuzzed ones.
    static const bool loginRouted = [] {
        // The static's initialiser runs this on the first call only, before the client exists and
        // so before it can send a login.
        Fuzz::server().route("POST", QStringLiteral("/auth/oauth2/token"),
                             Support::FakeReply::json(R"({"access_token":"token-fuzz","expires_in":3600})"));
        return true;
    }();
    Q_UNUSED(loginRouted);
    static const SearchAds::AppleSearchAds instance(
        [] {
            const QUrl base = Fuzz::server().baseUrl();
            return SearchAds::AppleSearchAds::Endpoints{base, base};
        },
        std::make_shared<Support::SystemClock>(), Support::HttpClient::shared());
    return instance;
}

const SearchAds::ASACredentials &credentials()
{
    // Static, so makeKey runs once and every input signs with the same key.
    static const SearchAds::ASACredentials instance{QStringLiteral("SEARCHADS.fuzz"), QStringLiteral("SEARCHADS.fuzz"),
                                                    QStringLiteral("key-fuzz"), makeKey(), 42};
    return instance;
}

void readRows(const QByteArray &body)
{
    // A body that is not a JSON object gives an empty object here, so the loop below has no rows
    // and only errorMessage sees the input.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    QJsonArray rows = object.value(QStringLiteral("data")).toArray();
    // The second member name is tried when the first is missing, is not an array, or is an empty
    // array.
    if (rows.isEmpty())
        rows = object.value(QStringLiteral("result")).toArray();
    for (const QJsonValue &row : rows) {
        // A row that is not an object becomes an empty one, so the row readers also meet rows with
        // every field missing.
        const QJsonObject item = row.toObject();
        SearchAds::AppleSearchAds::parseCampaign(item);
        SearchAds::AppleSearchAds::parseAdGroup(item, 7);
        SearchAds::AppleSearchAds::parseKeyword(item, 8);
        SearchAds::AppleSearchAds::parseNegativeKeyword(item);
    }
    // Takes the raw body, not the parsed object, so text that is not JSON reaches it too.
    SearchAds::AppleSearchAds::errorMessage(body);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte modulo 5 picks the query: 7 gives 2, the popularity read. An empty input has
    // no such byte and is skipped.
    const auto choice = Fuzz::choose(data, size, 5);
    if (!choice)
        return 0;
    // Runs for every input, whichever query was picked, so the row readers are reached without a
    // network round trip.
    readRows(choice->rest);
    const Support::FakeReply reply = Support::FakeReply::json(choice->rest);
    const SearchAds::AppleAdsPlatform platform(client());
    const QDateTime end = QDateTime::currentDateTimeUtc();
    switch (choice->index) {
    case 0:
        // In each case the route is set before the call, so the request meets this input's reply
        // and not an earlier one's.
        Fuzz::server().route("GET", QStringLiteral("/v1/acls"), reply);
        Fuzz::runToEnd(platform.adAccounts(credentials()));
        break;
    case 1:
        Fuzz::server().route("POST", QStringLiteral("/v1/reports/apps/searchterms/query"), reply);
        Fuzz::runToEnd(platform.searchTermReport(credentials(), 42, std::nullopt, end.addDays(-7), end));
        break;
    case 2:
        Fuzz::server().route("POST", QStringLiteral("/v1/insights/apps/search-term-popularity/query"), reply);
        Fuzz::runToEnd(platform.searchTermPopularity(credentials(), 42, QStringLiteral("US"), 2));
        break;
    case 3:
        Fuzz::server().route("POST", QStringLiteral("/v1/campaigns/query"), reply);
        Fuzz::runToEnd(client().queryCampaigns(credentials(), 42));
        break;
    case 4:
        Fuzz::server().route("POST", QStringLiteral("/v1/adgroups/query"), reply);
        Fuzz::runToEnd(client().queryAdGroups(credentials(), 42, 5));
        break;
    }
    // The server outlives this call, so its requests are cleared to keep them from piling up over
    // a long run.
    Fuzz::server().clearRequests();
    return 0;
}
