// Language-model replies: the providers' answer bodies (served by a fake server, as the hosted
// calls receive them), the JSON object cut out of the answer text, and every envelope and record
// read from it.
#include "Services/ComplaintTheme.h"
#include "Services/ConceptDemand.h"
#include "Services/FeatureRequest.h"
#include "Services/LLMEnvelopes.h"
#include "Services/LLMService.h"
#include "Services/LLMTypes.h"
#include "FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;

namespace {

// Gives the same bytes to every decoder whatever shape they have, so each also meets JSON meant
// for the others. Results are dropped; only a crash or a sanitizer report matters.
void decodeEverything(const QByteArray &json)
{
    using namespace Services;
    LLMEnvelopes::decodePhrases(json);
    LLMEnvelopes::decodeIdea(json);
    LLMEnvelopes::decodeProposals(json);
    LLMEnvelopes::decodeRivals(json);
    LLMEnvelopes::decodeKeep(json);
    LLMEnvelopes::decodeVerdict(json);
    LLMEnvelopes::decodePong(json);
    // Anything but a JSON object becomes an empty object, so the record readers still run, with
    // every field missing.
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QString error;
    ListingVerdict::fromJson(object, &error);
    ComplaintTheme::fromJson(object, &error);
    FeatureRequest::fromJson(object, &error);
    ConceptDemand::fromJson(object, &error);
    RelatedSearch::fromJson(object, &error);
}

// Writes through the pointer only when an answer came, so the caller's array must outlive the task
// and stays empty otherwise.
QCoro::Task<> hosted(bool anthropic, QByteArray *json)
{
    const QString key = QStringLiteral("sk-fuzz");
    const QString model = QStringLiteral("model-x");
    const QString system = QStringLiteral("system");
    const QString user = QStringLiteral("user");
    auto call = anthropic ? Services::LLMService::anthropicJSON(key, model, system, user)
                          : Services::LLMService::openAIJSON(key, model, system, user);
    std::optional<QByteArray> answer = co_await call;
    if (answer)
        *json = *answer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto choice = Fuzz::choose(data, size, 3);
    if (!choice)
        return 0;
    // The last choice skips the network and decodes twice: the object cut out of the text, then
    // the raw bytes, which reach the decoders even where the cutting would drop them.
    if (choice->index == 2) {
        decodeEverything(Services::LLMService::extractJSONObject(QString::fromUtf8(choice->rest)));
        decodeEverything(choice->rest);
        return 0;
    }
    // First bytes 3, 4 and 5 give 0, 1 and 2: Anthropic, OpenAI and the direct path above.
    const bool anthropic = choice->index == 0;
    Fuzz::server().route("POST", anthropic ? QStringLiteral("/v1/messages") : QStringLiteral("/v1/responses"),
                         Support::FakeReply::json(choice->rest));
    QByteArray json;
    Fuzz::runToEnd(hosted(anthropic, &json));
    Fuzz::server().clearRequests();
    // After a refused reply this is still empty, so the decoders are run on empty input as well.
    decodeEverything(json);
    return 0;
}
