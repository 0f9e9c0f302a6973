#pragma once

// Shared fakes of the language-model tests: isolated settings, keychain and environment, a
// scripted on-device model and a fake hosted provider on 127.0.0.1.

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/OnDeviceModel.h"
#include "Services/WordEmbeddings.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace Velmora::Services::Testing {

// An on-device model that answers from a script per output type and records every call.
class FakeOnDeviceModel final : public OnDeviceModel
{
public:
    struct Call
    {
        QString instructions;
        QString prompt;
        GenerationSchema schema;
    };

    bool available = true;
    // Answers per schema type name, taken in order; the last one repeats. None scripted: failure.
    QHash<QString, std::deque<std::optional<QJsonObject>>> answers;
    QList<Call> calls;
    // When on, each call yields to the event loop before answering, so concurrent calls overlap.
    bool yieldBeforeAnswer = false;
    int inFlight = 0;
    int maxInFlight = 0;

    void answer(const QString &typeName, std::optional<QJsonObject> content)
    {
        answers[typeName].push_back(std::move(content));
    }

    int callCount(const QString &typeName) const
    {
        int count = 0;
        for (const Call &call : calls)
            count += call.schema.typeName == typeName ? 1 : 0;
        return count;
    }

    bool isAvailable() const override { return available; }

    QCoro::Task<std::optional<QJsonObject>> respond(QString instructions, QString prompt,
                                                   GenerationSchema schema) override
    {
        calls.append({instructions, prompt, schema});
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        if (yieldBeforeAnswer)
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        --inFlight;
        auto it = answers.find(schema.typeName);
        if (it == answers.end() || it->empty())
            co_return std::nullopt;
        std::optional<QJsonObject> content = it->front();
        if (it->size() > 1)
            it->pop_front();
        co_return content;
    }
};

// A word embedding with fixed neighbour lists.
class FakeWordEmbedding final : public WordEmbedding
{
public:
    QHash<QString, QList<WordNeighbour>> table;
    mutable QStringList asked;

    QList<WordNeighbour> neighbours(const QString &word, int maxCount) const override
    {
        asked.append(word);
        return table.value(word).mid(0, maxCount);
    }
};

// Gives every test its own settings file, an in-memory keychain, an empty `.env`, no provider keys
// in the process environment, the fake on-device model and a fake provider server.
class LLMTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(directory.isValid());
        previousDefaults = Model::UserDefaults::setStandard(
            Model::UserDefaults::fromFile(directory.filePath(QStringLiteral("settings.ini"))));
        secrets = std::make_shared<Support::InMemorySecretStore>();
        Model::Keychain::setStore(secrets);
        LocalEnvironment::setFilePathForTesting(directory.filePath(QStringLiteral("missing.env")));
        for (const char *name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL"}) {
            savedEnvironment.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        onDevice = std::make_shared<FakeOnDeviceModel>();
        onDevice->available = false;
        OnDeviceModel::setShared(onDevice);
        defaults()->setValue(QStringLiteral("settings.anthropicBaseURL"), server.baseUrl().toString());
        defaults()->setValue(QStringLiteral("settings.openAIBaseURL"), server.baseUrl().toString());
    }

    void TearDown() override
    {
        OnDeviceModel::setShared(nullptr);
        WordEmbeddings::setEnglishProvider({});
        for (const auto &saved : savedEnvironment) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
        LocalEnvironment::setFilePathForTesting(QString());
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(previousDefaults);
    }

    static std::shared_ptr<Model::UserDefaults> defaults() { return Model::UserDefaults::standard(); }

    // Hosted calls on, with a key for the provider.
    void enableHosted(const QString &provider = QStringLiteral("anthropic"),
                      const QString &key = QStringLiteral("test-key-123"))
    {
        defaults()->setValue(QStringLiteral("settings.aiEnabled"), true);
        defaults()->setValue(QStringLiteral("settings.llmProvider"), provider);
        QString error;
        ASSERT_TRUE(secrets->write(Model::Keychain::service, provider + QStringLiteral("-api-key"), key, &error));
    }

    // An Anthropic reply whose one text block holds `text`.
    static QByteArray anthropicText(const QString &text)
    {
        QJsonObject block{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
        QJsonObject reply{{QStringLiteral("content"), QJsonArray{block}},
                          {QStringLiteral("stop_reason"), QStringLiteral("end_turn")}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }

    void answerAnthropic(const QString &text, int status = 200)
    {
        server.enqueue("POST", QStringLiteral("/v1/messages"), Support::FakeReply::json(anthropicText(text), status));
    }

    // The request bodies sent to Anthropic, in order.
    QList<QJsonObject> anthropicBodies() const
    {
        QList<QJsonObject> bodies;
        for (const Support::RecordedRequest &request : server.requests())
            if (request.path() == QLatin1String("/v1/messages"))
                bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }

    QTemporaryDir directory;
    std::shared_ptr<Model::UserDefaults> previousDefaults;
    std::shared_ptr<Support::InMemorySecretStore> secrets;
    std::shared_ptr<FakeOnDeviceModel> onDevice;
    Support::FakeHttpServer server;

private:
    struct SavedVariable
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<SavedVariable> savedEnvironment;
};

} // namespace Velmora::Services::Testing
