// A private key pasted or imported for Apple Ads: any text as the PEM the client secret is signed with.
#include "SearchAds/ASAError.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/HttpClient.h"
#include "Support/SystemClock.h"
#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SearchAds::AppleSearchAds client(
        [] { return SearchAds::AppleSearchAds::Endpoints{QUrl(QStringLiteral("http://127.0.0.1:9")),
                                                         QUrl(QStringLiteral("http://127.0.0.1:9"))}; },
        std::make_shared<Support::SystemClock>(), Support::HttpClient::shared());
    SearchAds::ASACredentials credentials;
    credentials.clientId = QStringLiteral("SEARCHADS.fuzz");
    credentials.teamId = QStringLiteral("SEARCHADS.fuzz");
    credentials.keyId = QStringLiteral("key-fuzz");
    credentials.privateKeyPEM = Fuzz::text(data, size);
    try {
        client.clientSecret(credentials);
    } catch (const SearchAds::ASAError &) {
    }
    return 0;
}
