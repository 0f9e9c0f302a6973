#include "LLMTestFixture.h"

#include "Services/LLMService.h"
#include "Support/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>

using namespace Velmora::Services;
using Velmora::Services::Testing::LLMTestBase;
using Velmora::Support::FakeReply;

namespace {

class LLMConfigurationTest : public LLMTestBase
{
};

TEST_F(LLMConfigurationTest, ProviderReadsOnlyTheExactOpenAIString)
{
    EXPECT_EQ(LLMService::provider(), LLMProvider::anthropic); // absent
    const QList<std::pair<QString, LLMProvider>> cases{
        {QStringLiteral("openai"), LLMProvider::openai},
        {QStringLiteral("OpenAI"), LLMProvider::anthropic},
        {QStringLiteral("anthropic"), LLMProvider::anthropic},
        {QStringLiteral(" openai"), LLMProvider::anthropic},
        {QString(), LLMProvider::anthropic},
    };
    for (const auto &[stored, expected] : cases) {
        defaults()->setValue(QStringLiteral("settings.llmProvider"), stored);
        EXPECT_EQ(LLMService::provider(), expected) << stored.toStdString();
    }
    EXPECT_EQ(llmProviderFromRawValue(QStringLiteral("OpenAI")), std::nullopt);
    EXPECT_EQ(llmProviderFromRawValue(QStringLiteral("openai")), LLMProvider::openai);
    EXPECT_EQ(allLLMProviders(), (QList<LLMProvider>{LLMProvider::anthropic, LLMProvider::openai}));
}

TEST_F(LLMConfigurationTest, ModelIsTrimmedAndFallsBackToTheDefault)
{
    EXPECT_EQ(LLMService::model(LLMProvider::anthropic), QStringLiteral("claude-opus-5"));
    EXPECT_EQ(LLMService::model(LLMProvider::openai), QStringLiteral("gpt-5.6-luna"));
    defaults()->setValue(QStringLiteral("settings.anthropicModel"), QStringLiteral(" \n\t "));
    EXPECT_EQ(LLMService::model(LLMProvider::anthropic), QStringLiteral("claude-opus-5"));
    defaults()->setValue(QStringLiteral("settings.openAIModel"), QStringLiteral("  gpt-custom\n"));
    EXPECT_EQ(LLMService::model(LLMProvider::openai), QStringLiteral("gpt-custom"));
}

TEST_F(LLMConfigurationTest, SetModelStoresOnlyANonDefaultIdentifier)
{
    const QString key = QStringLiteral("settings.anthropicModel");
    LLMService::setModel(QStringLiteral("  claude-other \n"), LLMProvider::anthropic);
    EXPECT_EQ(defaults()->stringValue(key), QStringLiteral("claude-other"));
    LLMService::setModel(QStringLiteral("claude-opus-5 "), LLMProvider::anthropic);
    EXPECT_FALSE(defaults()->contains(key));
    LLMService::setModel(QStringLiteral("claude-other"), LLMProvider::anthropic);
    LLMService::setModel(QString(), LLMProvider::anthropic);
    EXPECT_FALSE(defaults()->contains(key));
}

TEST_F(LLMConfigurationTest, ApiKeyPrefersANonEmptyKeychainItemOverTheEnvironment)
{
    QString error;
    EXPECT_EQ(LLMService::apiKey(LLMProvider::openai), std::nullopt);

    qputenv("OPENAI_API_KEY", "env-key");
    EXPECT_EQ(LLMService::apiKey(LLMProvider::openai), QStringLiteral("env-key"));

    // An empty keychain item does not hide the environment value.
    secrets->write(Velmora::Model::Keychain::service, QStringLiteral("openai-api-key"), QString(), &error);
    EXPECT_EQ(LLMService::apiKey(LLMProvider::openai), QStringLiteral("env-key"));

    secrets->write(Velmora::Model::Keychain::service, QStringLiteral("openai-api-key"), QStringLiteral(" kc-key "),
                   &error);
    EXPECT_EQ(LLMService::apiKey(LLMProvider::openai), QStringLiteral(" kc-key ")); // as stored
    EXPECT_EQ(LLMService::apiKey(LLMProvider::anthropic), std::nullopt);
}

TEST_F(LLMConfigurationTest, HostedAvailableNeedsTheSwitchAndAKey)
{
    EXPECT_FALSE(LLMService::hostedAvailable());
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), true);
    EXPECT_FALSE(LLMService::hostedAvailable()); // switch on, no key anywhere
    qputenv("ANTHROPIC_API_KEY", "env-key");
    EXPECT_TRUE(LLMService::hostedAvailable());
    defaults()->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("openai"));
    EXPECT_FALSE(LLMService::hostedAvailable()); // the key belongs to the other provider
    defaults()->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("anthropic"));
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), false);
    EXPECT_FALSE(LLMService::hostedAvailable()); // key present, switch off
}

TEST_F(LLMConfigurationTest, MigrationOnFirstAndSecondLaunch)
{
    QString error;
    secrets->write(Velmora::Model::Keychain::service, QStringLiteral("openai-api-key"), QStringLiteral("sk-old"),
                   &error);
    LLMService::migrateSettings();
    EXPECT_EQ(defaults()->stringValue(QStringLiteral("settings.llmProvider")), QStringLiteral("openai"));
    EXPECT_EQ(defaults()->boolValue(QStringLiteral("settings.aiEnabled")), true);
    EXPECT_EQ(defaults()->boolValue(QStringLiteral("settings.llmMigrated")), true);

    // The user changes their mind; the second launch leaves their choice alone.
    defaults()->remove(QStringLiteral("settings.llmProvider"));
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), false);
    LLMService::migrateSettings();
    EXPECT_FALSE(defaults()->contains(QStringLiteral("settings.llmProvider")));
    EXPECT_EQ(defaults()->boolValue(QStringLiteral("settings.aiEnabled")), false);
}

TEST_F(LLMConfigurationTest, MigrationOnlySetsTheFlagWhenThereIsNothingToMigrate)
{
    struct Case
    {
        const char *name;
        std::optional<QString> storedProvider;
        std::optional<QString> openAIKeychain;
        QByteArray openAIEnvironment;
    };
    const QList<Case> cases{
        {"explicit provider choice", QStringLiteral("anthropic"), QStringLiteral("sk-old"), {}},
        {"empty provider string still counts as a choice", QString(), QStringLiteral("sk-old"), {}},
        {"empty keychain item", std::nullopt, QString(), {}},
        {"key only in the environment", std::nullopt, std::nullopt, "sk-env"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &key : {QStringLiteral("settings.llmProvider"), QStringLiteral("settings.aiEnabled"),
                                   QStringLiteral("settings.llmMigrated")})
            defaults()->remove(key);
        secrets->remove(Velmora::Model::Keychain::service, QStringLiteral("openai-api-key"));
        qunsetenv("OPENAI_API_KEY");
        if (c.storedProvider)
            defaults()->setValue(QStringLiteral("settings.llmProvider"), *c.storedProvider);
        QString error;
        if (c.openAIKeychain)
            secrets->write(Velmora::Model::Keychain::service, QStringLiteral("openai-api-key"), *c.openAIKeychain,
                           &error);
        if (!c.openAIEnvironment.isEmpty())
            qputenv("OPENAI_API_KEY", c.openAIEnvironment);

        LLMService::migrateSettings();

        EXPECT_EQ(defaults()->boolValue(QStringLiteral("settings.llmMigrated")), true);
        EXPECT_FALSE(defaults()->contains(QStringLiteral("settings.aiEnabled")));
        EXPECT_EQ(defaults()->stringValue(QStringLiteral("settings.llmProvider")), c.storedProvider);
    }
}

TEST_F(LLMConfigurationTest, HostsComeFromSettingsThenEnvironmentAndNeverCarryTheKeyInTheClear)
{
    const QString anthropicKey = QStringLiteral("settings.anthropicBaseURL");
    const QString openAIKey = QStringLiteral("settings.openAIBaseURL");
    defaults()->remove(anthropicKey);
    defaults()->remove(openAIKey);
    EXPECT_EQ(LLMService::anthropicBaseUrl(), QUrl(QStringLiteral("https://api.anthropic.com")));
    EXPECT_EQ(LLMService::openAIBaseUrl(), QUrl(QStringLiteral("https://api.openai.com")));

    qputenv("VELMORA_OPENAI_URL", "http://127.0.0.1:8123");
    EXPECT_EQ(LLMService::openAIBaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8123")));
    qputenv("VELMORA_OPENAI_URL", "http://openai-proxy.example");
    EXPECT_EQ(LLMService::openAIBaseUrl(), QUrl(QStringLiteral("https://api.openai.com")));

    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("https://proxy.example/anthropic"), QStringLiteral("https://proxy.example/anthropic")},
        {QStringLiteral("http://localhost:9000"), QStringLiteral("http://localhost:9000")},
        {QStringLiteral("http://proxy.example"), QStringLiteral("https://api.anthropic.com")},
        {QStringLiteral("ftp://proxy.example"), QStringLiteral("https://api.anthropic.com")},
        {QStringLiteral("not a url"), QStringLiteral("https://api.anthropic.com")},
    };
    for (const auto &[stored, expected] : cases) {
        defaults()->setValue(anthropicKey, stored);
        EXPECT_EQ(LLMService::anthropicBaseUrl(), QUrl(expected)) << stored.toStdString();
    }
}

TEST_F(LLMConfigurationTest, RequestsKeepTheBasePathOfTheHost)
{
    enableHosted();
    defaults()->setValue(QStringLiteral("settings.anthropicBaseURL"), server.url(QStringLiteral("/proxy/")).toString());
    server.route("POST", QStringLiteral("/proxy/v1/messages"), FakeReply::json(anthropicText(QStringLiteral("{}"))));
    EXPECT_EQ(QCoro::waitFor(LLMService::hostedJSON(QStringLiteral("s"), QStringLiteral("u"))), QByteArray("{}"));
}

class HostedJSONTest : public LLMTestBase
{
protected:
    std::optional<QByteArray> ask(const QString &system = QStringLiteral("Be brief."),
                                  const QString &user = QStringLiteral("hello"))
    {
        return QCoro::waitFor(LLMService::hostedJSON(system, user));
    }
};

TEST_F(HostedJSONTest, SwitchOffOrNoKeySendsNothing)
{
    answerAnthropic(QStringLiteral("{\"a\":1}"));
    EXPECT_EQ(ask(), std::nullopt); // switch off (absent)

    QString error;
    secrets->write(Velmora::Model::Keychain::service, QStringLiteral("anthropic-api-key"), QStringLiteral("k"), &error);
    EXPECT_EQ(ask(), std::nullopt); // key, switch still off

    secrets->remove(Velmora::Model::Keychain::service, QStringLiteral("anthropic-api-key"));
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), true);
    EXPECT_EQ(ask(), std::nullopt); // switch on, no key

    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(HostedJSONTest, AnthropicRequestCarriesKeyVersionModelAndExtendedSystemPrompt)
{
    enableHosted(QStringLiteral("anthropic"), QStringLiteral("sk-ant-secret"));
    defaults()->setValue(QStringLiteral("settings.anthropicModel"), QStringLiteral("claude-test"));
    answerAnthropic(QStringLiteral("Here you go:\n```json\n{\"phrases\":[\"a\"]}\n```\nHope it helps."));

    EXPECT_EQ(ask(QStringLiteral("System text."), QStringLiteral("User text.")),
              QByteArray("{\"phrases\":[\"a\"]}"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QByteArray("POST"));
    EXPECT_EQ(requests[0].header("x-api-key"), QByteArray("sk-ant-secret"));
    EXPECT_EQ(requests[0].header("anthropic-version"), QByteArray("2023-06-01"));
    EXPECT_EQ(requests[0].header("content-type"), QByteArray("application/json"));
    const QJsonObject body = anthropicBodies().at(0);
    EXPECT_EQ(body.value(QStringLiteral("model")).toString(), QStringLiteral("claude-test"));
    EXPECT_EQ(body.value(QStringLiteral("max_tokens")).toInt(), 8000);
    EXPECT_EQ(body.value(QStringLiteral("system")).toString(),
              QStringLiteral("System text.\n\nReturn only the JSON object itself: no prose, no explanation, no "
                             "markdown code fences."));
    const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject(),
              (QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                           {QStringLiteral("content"), QStringLiteral("User text.")}}));
    EXPECT_EQ(body.value(QStringLiteral("output_config")).toObject(),
              (QJsonObject{{QStringLiteral("effort"), QStringLiteral("low")}}));
}

// True when the HTTP layer hands a 400 back as a response (the retry depends on seeing it).
TEST_F(HostedJSONTest, Anthropic400IsRetriedExactlyOnceWithoutOutputConfig)
{
    enableHosted();
    server.enqueue("POST", QStringLiteral("/v1/messages"), FakeReply::json("{\"error\":{}}", 400));
    answerAnthropic(QStringLiteral("{\"ok\":true}"));
    EXPECT_EQ(ask(), QByteArray("{\"ok\":true}"));
    auto bodies = anthropicBodies();
    ASSERT_EQ(bodies.size(), 2);
    EXPECT_TRUE(bodies[0].contains(QStringLiteral("output_config")));
    EXPECT_FALSE(bodies[1].contains(QStringLiteral("output_config")));
    EXPECT_EQ(bodies[0].value(QStringLiteral("system")), bodies[1].value(QStringLiteral("system")));
    EXPECT_EQ(bodies[0].value(QStringLiteral("messages")), bodies[1].value(QStringLiteral("messages")));

    // A second 400 ends the call.
    server.clearRequests();
    server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json("{}", 400));
    EXPECT_EQ(ask(), std::nullopt);
    EXPECT_EQ(anthropicBodies().size(), 2);
}

TEST_F(HostedJSONTest, AnthropicReplyShapes)
{
    enableHosted();
    auto reply = [](QJsonArray content, const QString &stopReason = QStringLiteral("end_turn")) {
        return QJsonDocument(QJsonObject{{QStringLiteral("content"), content},
                                         {QStringLiteral("stop_reason"), stopReason}})
            .toJson(QJsonDocument::Compact);
    };
    auto block = [](const QString &type, const QJsonValue &text) {
        return QJsonObject{{QStringLiteral("type"), type}, {QStringLiteral("text"), text}};
    };
    struct Case
    {
        const char *name;
        QByteArray body;
        std::optional<QByteArray> expected;
    };
    const QList<Case> cases{
        {"refusal with text", reply({block(QStringLiteral("text"), QStringLiteral("{\"a\":1}"))}, QStringLiteral("refusal")),
         std::nullopt},
        {"first text block after another type",
         reply({block(QStringLiteral("thinking"), QStringLiteral("{\"x\":0}")), block(QStringLiteral("text"), QStringLiteral("{\"b\":2}")),
                block(QStringLiteral("text"), QStringLiteral("{\"c\":3}"))}),
         QByteArray("{\"b\":2}")},
        {"text that is not a string", reply({block(QStringLiteral("text"), 5)}), std::nullopt},
        {"no text block", reply({block(QStringLiteral("tool_use"), QStringLiteral("{}"))}), std::nullopt},
        {"content not a list of objects", QByteArray("{\"content\":[\"text\"]}"), std::nullopt},
        {"not JSON", QByteArray("<html>"), std::nullopt},
        {"no brace: whole trimmed text", reply({block(QStringLiteral("text"), QStringLiteral("  sorry \n"))}),
         QByteArray("sorry")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(c.body));
        EXPECT_EQ(ask(), c.expected);
    }
}

TEST_F(HostedJSONTest, OnlyTwoHundredStatusesSucceed)
{
    enableHosted(QStringLiteral("openai"));
    const QByteArray body = "{\"output\":[{\"type\":\"message\",\"content\":[{\"type\":\"output_text\",\"text\":\"{}\"}]}]}";
    for (const auto &[status, succeeds] : QList<std::pair<int, bool>>{{200, true}, {201, true}, {299, true},
                                                                      {300, false}, {404, false}, {500, false}}) {
        server.route("POST", QStringLiteral("/v1/responses"), FakeReply::json(body, status));
        EXPECT_EQ(ask().has_value(), succeeds) << status;
    }
    enableHosted(QStringLiteral("anthropic"));
    for (const auto &[status, succeeds] : QList<std::pair<int, bool>>{{201, true}, {300, false}}) {
        server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(anthropicText(QStringLiteral("{}")), status));
        EXPECT_EQ(ask().has_value(), succeeds) << status;
    }
}

TEST_F(HostedJSONTest, OpenAIJoinsMessageTextsAndSkipsReasoning)
{
    enableHosted(QStringLiteral("openai"), QStringLiteral("sk-openai"));
    const QByteArray body = R"({"output":[
        {"type":"reasoning","content":[{"type":"reasoning_text","text":"{\"no\":1}"}]},
        {"type":"message","content":[{"type":"output_text","text":"{\"phrases\":"},{"type":"refusal"}]},
        {"type":"message","content":[{"type":"anything","text":"[\"x\"]}"}]},
        {"type":"message","content":"not a list"}
    ]})";
    server.route("POST", QStringLiteral("/v1/responses"), FakeReply::json(body));

    EXPECT_EQ(ask(QStringLiteral("Sys."), QStringLiteral("Usr.")), QByteArray("{\"phrases\":[\"x\"]}"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].path(), QStringLiteral("/v1/responses"));
    EXPECT_EQ(requests[0].header("authorization"), QByteArray("Bearer sk-openai"));
    const QJsonObject sent = QJsonDocument::fromJson(requests[0].body).object();
    EXPECT_EQ(sent.value(QStringLiteral("model")).toString(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(sent.value(QStringLiteral("input")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), QStringLiteral("Sys.")}},
                          QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), QStringLiteral("Usr.")}}}));
    EXPECT_EQ(sent.value(QStringLiteral("text")).toObject(),
              (QJsonObject{{QStringLiteral("format"), QJsonObject{{QStringLiteral("type"), QStringLiteral("json_object")}}}}));

    // No message text at all: no result.
    server.route("POST", QStringLiteral("/v1/responses"),
                 FakeReply::json(R"({"output":[{"type":"reasoning","content":[{"text":"{}"}]}]})"));
    EXPECT_EQ(ask(), std::nullopt);
}

TEST_F(HostedJSONTest, TransportFailureGivesNothing)
{
    enableHosted();
    FakeReply hangUp;
    hangUp.hangUp = true;
    server.route("POST", QStringLiteral("/v1/messages"), hangUp);
    EXPECT_EQ(ask(), std::nullopt);
    // The network layer may resend once on a dropped connection; there is no retry of our own.
    EXPECT_GE(server.requestCount("POST", QStringLiteral("/v1/messages")), 1);
    EXPECT_LE(server.requestCount("POST", QStringLiteral("/v1/messages")), 2);
}

QStringList &capturedMessages()
{
    static QStringList messages;
    return messages;
}

TEST_F(HostedJSONTest, TheKeyNeverReachesTheLog)
{
    const QString key = QStringLiteral("sk-very-secret-value");
    enableHosted(QStringLiteral("openai"), key);
    capturedMessages().clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { capturedMessages().append(message); });
    FakeReply hangUp;
    hangUp.hangUp = true;
    for (const FakeReply &reply : {FakeReply::json("{\"error\":\"bad key\"}", 401), FakeReply::text("<html>", 500), hangUp}) {
        server.route("POST", QStringLiteral("/v1/responses"), reply);
        EXPECT_EQ(ask(), std::nullopt);
    }
    QCoro::waitFor(LLMService::testConnection());
    qInstallMessageHandler(previous);
    for (const QString &message : capturedMessages())
        EXPECT_FALSE(message.contains(key)) << message.toStdString();
}

TEST(LLMServiceExtractTest, JSONObjectCut)
{
    const QList<std::pair<QString, QByteArray>> cases{
        {QStringLiteral("Sure!\n```json\n{\"a\":{\"b\":1}}\n```"), "{\"a\":{\"b\":1}}"},
        {QStringLiteral("  no braces here \n"), "no braces here"},
        {QStringLiteral("} backwards {"), "} backwards {"},
        {QStringLiteral("{\"a\":1} and {\"b\":2}"), "{\"a\":1} and {\"b\":2}"},
        {QStringLiteral("{\"word\":\"caf\u00e9\"}"), "{\"word\":\"caf\xc3\xa9\"}"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(LLMService::extractJSONObject(text), expected) << text.toStdString();
}

class EngineStatusTest : public LLMTestBase
{
};

TEST_F(EngineStatusTest, LabelNamesTheEngineInUse)
{
    EXPECT_EQ(LLMService::engineStatus(), QStringLiteral("None available"));
    onDevice->available = true;
    EXPECT_EQ(LLMService::engineStatus(), QStringLiteral("Apple Intelligence (on-device)"));
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), true);
    EXPECT_EQ(LLMService::engineStatus(), QStringLiteral("Apple Intelligence (on-device)")); // no key
    enableHosted(QStringLiteral("openai"));
    EXPECT_EQ(LLMService::engineStatus(), QStringLiteral("OpenAI gpt-5.6-luna"));
    enableHosted(QStringLiteral("anthropic"));
    EXPECT_EQ(LLMService::engineStatus(), QStringLiteral("Claude claude-opus-5"));
}

// The texts name the on-device fallback only where there is one; this computer has none.
TEST_F(EngineStatusTest, ConnectionTestTexts)
{
    auto test = [] { return QCoro::waitFor(LLMService::testConnection()); };
    const QString none = QStringLiteral(", and this computer has no on-device model, so the features that need a "
                                        "model are unavailable.");
    EXPECT_EQ(test(), (ConnectionTestResult{false, QStringLiteral("The hosted provider switch is off") + none}));
    onDevice->available = true;
    EXPECT_EQ(test(), (ConnectionTestResult{false, QStringLiteral("The hosted provider switch is off, so calls use "
                                                                  "Apple Intelligence on-device.")}));
    defaults()->setValue(QStringLiteral("settings.aiEnabled"), true);
    EXPECT_EQ(test().message, QStringLiteral("No Anthropic key is saved, so calls use Apple Intelligence on-device."));
    defaults()->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("openai"));
    EXPECT_EQ(test().message, QStringLiteral("No OpenAI key is saved, so calls use Apple Intelligence on-device."));
    onDevice->available = false;
    EXPECT_EQ(test().message, QStringLiteral("No OpenAI key is saved") + none);
    EXPECT_TRUE(server.requests().isEmpty());

    enableHosted(QStringLiteral("anthropic"));
    answerAnthropic(QStringLiteral("```json\n{\"ok\":true}\n```"));
    EXPECT_EQ(test(), (ConnectionTestResult{true, QStringLiteral("Claude answered using claude-opus-5. Keyword "
                                                                 "judgement and mapping will use it.")}));
    const QJsonObject body = anthropicBodies().at(0);
    EXPECT_EQ(body.value(QStringLiteral("system")).toString(),
              QStringLiteral("Reply with exactly this JSON and nothing else: {\"ok\":true}\n\nReturn only the JSON "
                             "object itself: no prose, no explanation, no markdown code fences."));
    EXPECT_EQ(body.value(QStringLiteral("messages")).toArray().at(0).toObject().value(QStringLiteral("content")),
              QStringLiteral("ping"));

    const QString failure = QStringLiteral("Claude did not answer. Check that the key is valid, has billing credit, "
                                           "and can access claude-opus-5. Until it answers, the features that need a "
                                           "model are unavailable: this computer has no on-device model.");
    for (const QString &answer : {QStringLiteral("{\"ok\":false}"), QStringLiteral("{\"ok\":\"true\"}"),
                                  QStringLiteral("{}")}) {
        server.route("POST", QStringLiteral("/v1/messages"), FakeReply::json(anthropicText(answer)));
        EXPECT_EQ(test(), (ConnectionTestResult{false, failure})) << answer.toStdString();
    }
    onDevice->available = true;
    EXPECT_EQ(test().message, QStringLiteral("Claude did not answer. Check that the key is valid, has billing "
                                             "credit, and can access claude-opus-5. Until it answers, calls fall "
                                             "back to Apple Intelligence on-device."));
}

} // namespace
