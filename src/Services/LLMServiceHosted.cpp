/*
 * Sends a system prompt and a user message to the chosen provider over HTTP and returns the JSON
 * text found in its answer. hostedJSON() reads the settings and hands over to anthropicJSON() or
 * openAIJSON(), which build the body, send it through the shared client and pass a 2xx response to
 * the matching reader. Both readers finish in extractJSONObject(). A missing key, a failed request
 * and an unusable body all end as none without a reason. The text handed back is cut out but not
 * parsed; decoding it is the caller's job.
 */
#include "Services/LLMService.h"

#include "Services/LLMJson.h"
#include "Services/ServiceBaseUrl.h"

#include "Model/UserDefaults.h"
#include "Support/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <chrono>

namespace Velmora::Services {

namespace {

// Given to each request separately, so an Anthropic call that is asked twice has two such spans.
constexpr std::chrono::milliseconds requestTimeout{90000};

std::optional<QByteArray> readAnthropicReply(const QByteArray &body)
{
    const auto object = LLMJson::parseObject(body);
    if (!object)
        return std::nullopt;
    const QJsonValue stopReason = object->value(QStringLiteral("stop_reason"));
    // A refusal can arrive with a success status, so it has to be sorted out before the blocks are
    // read.
    if (stopReason.isString() && stopReason.toString() == QLatin1String("refusal"))
        return std::nullopt;
    const auto content = LLMJson::objectList(object->value(QStringLiteral("content")));
    if (!content)
        return std::nullopt;
    // The first text block decides: blocks of other types before it are skipped, later text blocks
    // are not read, and a text block without string text makes the whole reply unusable.
    for (const QJsonObject &block : *content) {
        const QJsonValue type = block.value(QStringLiteral("type"));
        if (!type.isString() || type.toString() != QLatin1String("text"))
            continue;
        const QJsonValue text = block.value(QStringLiteral("text"));
        if (!text.isString())
            return std::nullopt;
        return LLMService::extractJSONObject(text.toString());
    }
    return std::nullopt;
}

std::optional<QByteArray> readOpenAIReply(const QByteArray &body)
{
    const auto object = LLMJson::parseObject(body);
    if (!object)
        return std::nullopt;
    const auto output = LLMJson::objectList(object->value(QStringLiteral("output")));
    if (!output)
        return std::nullopt;
    // Unlike the Anthropic reader, this one gathers the text of all message items before cutting:
    // parts {"a": and 1} join to {"a":1}, which neither holds alone. Message items without a
    // usable content list are skipped and do not spoil the rest.
    QString joined;
    for (const QJsonObject &item : *output) {
        const QJsonValue type = item.value(QStringLiteral("type"));
        if (!type.isString() || type.toString() != QLatin1String("message"))
            continue;
        const auto parts = LLMJson::objectList(item.value(QStringLiteral("content")));
        if (!parts)
            continue;
        for (const QJsonObject &part : *parts) {
            const QJsonValue text = part.value(QStringLiteral("text"));
            if (text.isString())
                joined += text.toString();
        }
    }
    if (joined.isEmpty())
        return std::nullopt;
    return LLMService::extractJSONObject(joined);
}

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

QUrl LLMService::anthropicBaseUrl()
{
    return configuredBaseUrl(*Model::UserDefaults::standard(), QStringLiteral("settings.anthropicBaseURL"),
                             "VELMORA_ANTHROPIC_URL", QStringLiteral("https://api.anthropic.com"));
}

QUrl LLMService::openAIBaseUrl()
{
    return configuredBaseUrl(*Model::UserDefaults::standard(), QStringLiteral("settings.openAIBaseURL"),
                             "VELMORA_OPENAI_URL", QStringLiteral("https://api.openai.com"));
}

QCoro::Task<std::optional<QByteArray>> LLMService::hostedJSON(QString systemPrompt, QString userMessage)
{
    // Tested before the key lookup, so with the switch off no key is read and no request sent.
    if (!Model::UserDefaults::standard()->boolValue(QStringLiteral("settings.aiEnabled")).value_or(false))
        co_return std::nullopt;
    const LLMProvider chosen = provider();
    const auto key = apiKey(chosen);
    if (!key)
        co_return std::nullopt;
    const QString chosenModel = model(chosen);
    if (chosen == LLMProvider::openai)
        co_return co_await openAIJSON(*key, chosenModel, systemPrompt, userMessage);
    co_return co_await anthropicJSON(*key, chosenModel, systemPrompt, userMessage);
}

QJsonObject LLMService::anthropicRequestBody(bool includeOutputConfig, const QString &model,
                                             const QString &extendedSystemPrompt, const QString &userMessage)
{
    QJsonObject body;
    body.insert(QStringLiteral("model"), model);
    body.insert(QStringLiteral("max_tokens"), 8000);
    body.insert(QStringLiteral("system"), extendedSystemPrompt);
    body.insert(QStringLiteral("messages"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), userMessage}}});
    // Optional because anthropicJSON() repeats a request answered with 400 without this field; the
    // rest of the body stays the same.
    if (includeOutputConfig)
        body.insert(QStringLiteral("output_config"), QJsonObject{{QStringLiteral("effort"), QStringLiteral("low")}});
    return body;
}

// The status is passed on unjudged, since anthropicJSON() must tell 400 from other errors. An
// exception gives the empty reply, so a missing body means that no response came.
QCoro::Task<LLMService::AnthropicReply> LLMService::sendAnthropicRequest(QString apiKey, QJsonObject body)
{
    Support::HttpRequest request;
    request.method = "POST";
    request.url = endpointUrl(anthropicBaseUrl(), QStringLiteral("/v1/messages"));
    request.headers = {{"Content-Type", "application/json"},
                       {"x-api-key", apiKey.toUtf8()},
                       {"anthropic-version", "2023-06-01"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = requestTimeout;
    try {
        const Support::HttpResponse response = co_await Support::HttpClient::shared().send(std::move(request));
        co_return AnthropicReply{response.body, response.status};
    } catch (...) {
        // Failures are silent by design: the caller falls back to the next engine.
        co_return AnthropicReply{};
    }
}

QCoro::Task<std::optional<QByteArray>> LLMService::anthropicJSON(QString apiKey, QString model, QString systemPrompt,
                                                                 QString userMessage)
{
    const QString extended = systemPrompt + LLMPrompts::anthropicJSONSuffix();
    AnthropicReply reply =
        co_await sendAnthropicRequest(apiKey, anthropicRequestBody(true, model, extended, userMessage));
    if (!reply.body)
        co_return std::nullopt;
    // Some models reject "output_config"; ask once more without it.
    if (reply.status == 400) {
        // Any 400 leads here, whatever its cause. A second 400 is not repeated; it fails the
        // success test below and gives none.
        reply = co_await sendAnthropicRequest(apiKey, anthropicRequestBody(false, model, extended, userMessage));
        if (!reply.body)
            co_return std::nullopt;
    }
    if (!isSuccess(reply.status))
        co_return std::nullopt;
    co_return readAnthropicReply(*reply.body);
}

QCoro::Task<std::optional<QByteArray>> LLMService::openAIJSON(QString apiKey, QString model, QString systemPrompt,
                                                              QString userMessage)
{
    QJsonObject body;
    body.insert(QStringLiteral("model"), model);
    body.insert(QStringLiteral("input"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                       {QStringLiteral("content"), systemPrompt}},
                           QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), userMessage}}});
    // Asks the API itself for a JSON object, where the Anthropic call adds a suffix to the system
    // prompt.
    body.insert(QStringLiteral("text"),
                QJsonObject{{QStringLiteral("format"), QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}}});

    Support::HttpRequest request;
    request.method = "POST";
    request.url = endpointUrl(openAIBaseUrl(), QStringLiteral("/v1/responses"));
    request.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer " + apiKey.toUtf8()}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeout = requestTimeout;
    Support::HttpResponse response;
    try {
        response = co_await Support::HttpClient::shared().send(std::move(request));
    } catch (...) {
        co_return std::nullopt;
    }
    if (!isSuccess(response.status))
        co_return std::nullopt;
    co_return readOpenAIReply(response.body);
}

// In the text Here: {"a":1} ok the braces stand at 6 and 12, so 12 - 6 + 1 = 7 characters are
// kept. Searching for the last closing brace keeps nested objects whole. Without a brace pair in
// that order the trimmed text comes back as it is, so a result is no proof of JSON and the decoder
// has to reject it.
QByteArray LLMService::extractJSONObject(const QString &text)
{
    const QString trimmed = text.trimmed();
    const qsizetype open = trimmed.indexOf(u'{');
    const qsizetype close = trimmed.lastIndexOf(u'}');
    if (open >= 0 && close >= 0 && open < close)
        return trimmed.mid(open, close - open + 1).toUtf8();
    return trimmed.toUtf8();
}

} // namespace Velmora::Services
