/*
 * Sends the untrusted candidates of a sweep to the language-model service, whose provider is a
 * local fake, and checks that the kept terms alone join the trusted ones in the look-ups. SetUp
 * redirects process-wide state, such as the default settings, the secret store and environment
 * variables, before the base class builds the stores. The fake's answer names the kept terms by
 * number, counted from 1 in the order they were asked.
 */
#include "RankingScanFixture.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/OnDeviceModel.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Velmora;
using namespace Velmora::Research;
using namespace Velmora::Research::Testing;

namespace {

// Judging by the language-model service whose hosted provider (Anthropic) is a fake on 127.0.0.1.
class RankingScanHostedTest : public RankingScanFixture
{
protected:
    void SetUp() override
    {
        // setStandard returns the settings it replaces; they are kept so that TearDown can put
        // them back.
        previousDefaults = Model::UserDefaults::setStandard(Model::UserDefaults::fromFile(dir.filePath("llm.ini")));
        Model::Keychain::setStore(secrets);
        Services::LocalEnvironment::setFilePathForTesting(dir.filePath(QStringLiteral("missing.env")));
        for (const char *name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL"}) {
            // The value is saved before the variable is removed. Whether it was set is stored
            // separately, because qgetenv gives an empty array both for an unset variable and for
            // an empty one.
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        Services::OnDeviceModel::setShared(nullptr);
        auto defaults = Model::UserDefaults::standard();
        defaults->setValue(QStringLiteral("settings.anthropicBaseURL"), model.baseUrl().toString());
        defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
        defaults->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("anthropic"));
        QString error;
        ASSERT_TRUE(secrets->write(Model::Keychain::service, QStringLiteral("anthropic-api-key"), QStringLiteral("test-key"), &error));
        // Must precede the base SetUp, which copies the judge into the sweep store's environment;
        // a later change would not reach that store.
        judge = {}; // the language-model service
        RankingScanFixture::SetUp();
    }
    void TearDown() override
    {
        // Comes first so that running work ends and the sweep store is gone while the replaced
        // settings and secrets are still in place.
        RankingScanFixture::TearDown();
        for (const auto &[name, value, wasSet] : saved) {
            if (wasSet)
                qputenv(name, value);
        }
        Services::LocalEnvironment::setFilePathForTesting(QString());
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(previousDefaults);
    }

    void answerKeep(const QJsonArray &numbers)
    {
        // The answer is JSON inside JSON: {"keep":[2,5,7]} is serialized first and then embedded
        // as the text of a content block.
        const QByteArray text = QJsonDocument(QJsonObject{{"keep", numbers}}).toJson(QJsonDocument::Compact);
        const QJsonObject block{{"type", "text"}, {"text", QString::fromUtf8(text)}};
        const QJsonObject reply{{"content", QJsonArray{block}}, {"stop_reason", "end_turn"}};
        model.route("POST", QStringLiteral("/v1/messages"),
                    Support::FakeReply::json(QJsonDocument(reply).toJson(QJsonDocument::Compact)));
    }

    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved;
    std::shared_ptr<Model::UserDefaults> previousDefaults;
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::FakeHttpServer model;
};

} // namespace

TEST_F(RankingScanHostedTest, TwelveCandidatesFourTrustedAndThreeOfEightKeptGiveSevenLookUpsInOrder)
{
    // A name of two letters yields no listing phrases, and no description: the App Store's is read.
    app->setName(QStringLiteral("Zz"));
    app->setAppDescription(QString());
    ASSERT_TRUE(context().save());
    holdSubtitle(QString());
    const QStringList tracked{"habit tracker", "calm habits", "streak tracker", "habit streak"};
    // Added from last to first with the clock moving on each time, so "habit tracker" is the
    // newest. Tracked phrases are swept newest first, which gives the order of the list.
    for (auto phrase = tracked.crbegin(); phrase != tracked.crend(); ++phrase) {
        clock->advance(1);
        addKeyword(app, *phrase);
    }
    const QStringList judged{"sleep sounds", "photo editor", "recipe book", "budget planner",
                             "chess timer",  "piano guide",  "garden maker", "music widget"};
    QList<KeywordSuggestion> held;
    // Two-word terms qualify as candidates, and being unmapped they are not trusted, so all eight
    // go to the judge.
    for (const QString &term : judged)
        held.append({term, 2, false});
    holdSuggestions(held);
    answerKeep({2, 5, 7});

    const auto stages = recordStages();
    scans->startRankingScan(app, false);
    ASSERT_TRUE(waitForSweep());

    // No mining stage appears because suggestions are held. The 8 is the twelve candidates less
    // the four trusted.
    EXPECT_EQ(*stages, (QStringList{"Reading the listing", "Judging 8 candidate terms"}));
    const QStringList kept{"photo editor", "chess timer", "garden maker"};
    // Numbers 2, 5 and 7 pick "photo editor", "chess timer" and "garden maker"; with the four
    // tracked phrases that makes seven searches.
    EXPECT_EQ(searchedTerms(), tracked + kept);
    EXPECT_EQ(state().checked, 7);
    EXPECT_EQ(app->appDescription(), catalog().demoApp().description) << "read and saved before judging";
    EXPECT_EQ(model.requestCount("POST", QStringLiteral("/v1/messages")), 1);
    const QString asked = QString::fromUtf8(model.requests().first().body);
    for (const QString &term : judged)
        EXPECT_TRUE(asked.contains(term)) << term.toStdString();
    EXPECT_FALSE(asked.contains(QStringLiteral("calm habits"))) << "trusted terms are not judged";
}
