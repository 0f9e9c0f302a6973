// Replies of the market-data cache service: device registration and challenge, the reply
// envelope, pooled rankings and pooled app facts.
#include "Services/CacheServiceProtocol.h"
#include "Services/PooledAppFacts.h"
#include "Services/PooledDataChecks.h"
#include "Services/PooledRanking.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte modulo 4 picks the reader, so 6 gives 2, the pooled ranking.
    const auto choice = Fuzz::choose(data, size, 4);
    if (!choice)
        return 0;
    switch (choice->index) {
    case 0:
        Services::CacheServiceProtocol::parseRegistration(choice->rest);
        break;
    case 1:
        Services::CacheServiceProtocol::parseChallenge(choice->rest);
        break;
    case 2:
    // Rankings and app facts arrive in the same envelope, so both cases unwrap it first. Bytes
    // that are not a JSON object go in as an empty object, and an unwrapped value that is not an
    // object reaches the reader as an empty one.
    case 3: {
        const QJsonDocument document = QJsonDocument::fromJson(choice->rest);
        const QJsonValue reply = Services::PooledDataChecks::unwrapEnvelope(document.object());
        if (choice->index == 2)
            Services::PooledRanking::fromJson(reply.toObject());
        else
            Services::PooledAppFacts::fromJson(reply.toObject());
        break;
    }
    }
    return 0;
}
