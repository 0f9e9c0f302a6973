/*
 * Puts a workspace with one tracked app on fakes: App Store lookups answer from one local server,
 * model calls from a second, and the secrets, defaults and on-device model belong to the fixture.
 * SetUp swaps the process-wide services before the workspace is made; TearDown waits for running
 * loads and then puts the services back. In between, a test seeds the derived cache through
 * holdReport and holdVerdict, or turns the hosted provider on and queues its answers.
 */
#pragma once

#include "AppRatingSamples.h"
#include "Listing/ListingStore.h"
#include "Research/RankingScanStore.h"
#include "Model/Country.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/DerivedCache.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/OnDeviceModel.h"
#include "Services/tests/LLMTestFixture.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/LiveWorkspaceFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Velmora::Views::Testing {

// The workspace on SQLite with its stores on the fake App Store, an isolated language-model
// configuration (no engine unless a test turns the hosted provider on, which then talks to a fake
// server on 127.0.0.1) and one tracked app whose listing is reported.
class AppRatingFixture : public LiveWorkspaceFixture
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        // The standard defaults are shared by the whole process, so the old ones are kept for
        // TearDown.
        previousDefaults = Model::UserDefaults::setStandard(defaults);
        Model::Keychain::setStore(secrets);
        Services::LocalEnvironment::setFilePathForTesting(dir.filePath(QStringLiteral("missing.env")));
        // A key in the developer's own shell could otherwise switch an engine on. The was-set flag
        // is stored because qgetenv gives an empty value both for an unset and for an empty
        // variable.
        for (const char *name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY"}) {
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        onDevice->available = false;
        Services::OnDeviceModel::setShared(onDevice);
        // Set even while the provider is off, so that enableHostedModel needs to add just the
        // switch, the provider and a key.
        defaults->setValue(QStringLiteral("settings.anthropicBaseURL"), modelServer.baseUrl().toString());
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &) {
            Support::FakeReply reply = Support::FakeReply::json(
                QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{lookupJson(ratedId, 4200)}}}).toJson());
            // Read when a request comes in, so a test can change lookupDelay after SetUp to hold a
            // load open.
            reply.delay = lookupDelay;
            return reply;
        });
        // The app gets its genre and is saved before makeWorkspace, so the workspace starts with
        // it. The genre matches the one in lookupJson and sampleReport.
        app = addApp(ratedId);
        app->setGenre(QStringLiteral("Health & Fitness"));
        ASSERT_TRUE(context().save());
        makeWorkspace();
    }

    void TearDown() override
    {
        // A load or subtitle fetch still running would end after the services below were swapped
        // back, so this wait has to come first.
        waitUntil([this] {
            return stores().listing.loadingAppRatingKeys().isEmpty() && stores().rankingScans.subtitleFetchesInFlight() == 0;
        });
        Services::OnDeviceModel::setShared(nullptr);
        // A variable that was not set is removed again rather than left behind as an empty one.
        for (const auto &variable : saved) {
            if (variable.wasSet)
                qputenv(variable.name, variable.value);
            else
                qunsetenv(variable.name);
        }
        Services::LocalEnvironment::setFilePathForTesting(QString());
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(previousDefaults);
        Motion::setEnabled(true);
    }

    // The hosted provider on, answering from the fake model server.
    void enableHostedModel()
    {
        defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
        defaults->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("anthropic"));
        QString error;
        // ASSERT_TRUE leaves just this helper when it fails; the calling test runs on with the
        // failure recorded.
        ASSERT_TRUE(secrets->write(Model::Keychain::service, QStringLiteral("anthropic-api-key"), QStringLiteral("k-1"), &error));
    }
    // One verdict answer of the model, after `delay`.
    void answerVerdict(const QString &summary, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        const QJsonObject verdict{{"summary", summary},
                                  {"strengths", QJsonArray{"Strong rating average"}},
                                  {"weaknesses", QJsonArray{"Missing subtitle"}},
                                  {"fixes", QJsonArray{"Write a subtitle"}}};
        // The verdict is JSON inside JSON: it is written out as a string and put in the text block
        // of the message, as a model's answer would arrive.
        const QJsonObject block{{"type", "text"}, {"text", QString::fromUtf8(QJsonDocument(verdict).toJson(QJsonDocument::Compact))}};
        const QJsonObject message{{"content", QJsonArray{block}}, {"stop_reason", "end_turn"}};
        Support::FakeReply reply = Support::FakeReply::json(QJsonDocument(message).toJson(QJsonDocument::Compact));
        reply.delay = delay;
        modelServer.enqueue("POST", QStringLiteral("/v1/messages"), reply);
    }

    Services::DerivedCache &cache() { return stores().store.derivedCache(); }
    void holdReport(const Listing::AppRatingReport &report)
    {
        cache().setEntry(Services::DerivedCache::Section::appRatings,
                         Listing::ListingStore::appRatingCacheKey(report.appId, report.country), report.toJson());
    }
    void holdVerdict(const Listing::AppRatingReport &report, const QString &summary, qint64 ageSeconds)
    {
        // Strengths and weaknesses stay empty, so a card made from this verdict has a summary and
        // one fix.
        Services::ListingVerdict verdict;
        verdict.summary = summary;
        verdict.fixes = {QStringLiteral("Write a subtitle")};
        verdict.fromEngine = true;
        // The score is part of the key: a verdict held for a score of 40 is not the entry of a
        // report scoring 41. The entry is dated back from the fixture's clock, so ages around
        // AppRatingView::verdictMaxAge (2592000 seconds) can test that limit.
        cache().setEntry(Services::DerivedCache::Section::listingVerdicts,
                         Listing::ListingStore::appRatingVerdictKey(report.appId, report.country, report.result.score),
                         Services::DerivedCache::Entry{clock->now().addSecs(-ageSeconds), verdict.toJson()});
    }
    std::optional<Services::DerivedCache::Entry> verdictEntry(const QString &country, int score)
    {
        // Looks under ratedId, so a verdict held for a report of another app is not found here.
        return cache().entry(Services::DerivedCache::Section::listingVerdicts,
                             Listing::ListingStore::appRatingVerdictKey(ratedId, country, score));
    }
    // Counts what reached the model server, whatever the path; App Store lookups go to the other
    // server.
    int modelRequests() const { return int(modelServer.requests().size()); }

    Model::TrackedApp *app = nullptr;
    std::chrono::milliseconds lookupDelay{0};
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    std::shared_ptr<Services::Testing::FakeOnDeviceModel> onDevice = std::make_shared<Services::Testing::FakeOnDeviceModel>();
    Support::FakeHttpServer modelServer;

private:
    struct SavedVariable
    {
        // Points to a string literal in SetUp, which outlives the fixture.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<SavedVariable> saved;
    std::shared_ptr<Model::UserDefaults> previousDefaults;
};

} // namespace Velmora::Views::Testing
