#include "IntelligenceTabFixture.h"

#include "Model/AppSettings.h"
#include "Services/LLMService.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsSwitch.h"
#include "Views/Settings/SettingsTextField.h"
#include "Views/Settings/SetupGuide.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using Services::LLMProvider;
using Services::LLMService;
using Support::FakeReply;

namespace {

const QString anthropicAccount = QStringLiteral("anthropic-api-key");
const QString openAIAccount = QStringLiteral("openai-api-key");
const QString storedKey = QStringLiteral("sk-ant-api03-stored-0123456789-WXYZ");

void typeKey(IntelligenceSettingsTab &tab, const QString &text)
{
    tab.keyField()->beginEditing();
    tab.keyField()->editor()->insertPlainText(text);
}

void typeModel(IntelligenceSettingsTab &tab, const QString &text)
{
    tab.modelField()->lineEdit()->setFocus();
    tab.modelField()->lineEdit()->selectAll();
    QTest::keyClicks(tab.modelField()->lineEdit(), text);
}

// A keyring that accepts a write but gives back something else.
class AlteringSecretStore final : public Support::SecretStore
{
public:
    std::optional<QString> read(const QString &, const QString &) override { return held; }
    bool write(const QString &, const QString &, const QString &text, QString *) override
    {
        held = text + QStringLiteral("-changed");
        return true;
    }
    void remove(const QString &, const QString &) override { held.reset(); }
    std::optional<QString> held;
};

} // namespace

class IntelligenceSettingsTabTest : public Views::Testing::IntelligenceTabFixture
{
protected:
    void storeKey(const QString &account, const QString &key)
    {
        QString error;
        ASSERT_TRUE(secrets->write(Model::Keychain::service, account, key, &error));
    }
};

TEST_F(IntelligenceSettingsTabTest, WithTheSwitchOffOnlyTheSwitchTheAssistantAndTheEngineShow)
{
    auto tab = makeTab();
    EXPECT_FALSE(tab->hostedEnabled());
    EXPECT_FALSE(tab->hostedToggle()->isOn());
    EXPECT_EQ(tab->hostedToggle()->titleLabel()->text(), QStringLiteral("Use a hosted AI provider"));
    EXPECT_TRUE(tab->hostedToggle()->subtitleLabel()->sourceText().contains(
        QStringLiteral("only a hosted provider (Anthropic or OpenAI) is available")));
    for (SettingsSection *section :
         {tab->providerSection(), tab->gettingStartedSection(), tab->keySection(), tab->modelSection()})
        EXPECT_FALSE(section->isVisible());
    EXPECT_TRUE(tab->assistantSection()->isVisible());
    EXPECT_EQ(tab->engineLabel()->text(), QStringLiteral("None available")) << "no on-device model on this computer";
    EXPECT_EQ(tab->assistantSection()->footerLabel()->text(),
              QStringLiteral("Save a key above to switch the assistant on. Without one there is nothing to run it: only "
                             "a hosted provider (Anthropic, OpenAI) is available on this computer."));
    EXPECT_EQ(announcements, 0);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(IntelligenceSettingsTabTest, TheFieldsLoadFromStorageButAStoredKeyOnlyEverShowsMasked)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    defaults->setValue(QStringLiteral("settings.anthropicModel"), QStringLiteral(" claude-custom "));
    storeKey(anthropicAccount, storedKey);
    auto tab = makeTab();
    EXPECT_TRUE(tab->keySection()->isVisible());
    EXPECT_EQ(tab->keySection()->headerLabel()->text(), QStringLiteral("Anthropic API Key"));
    EXPECT_EQ(tab->apiKey(), QString()) << "the stored key is not loaded into the field";
    EXPECT_EQ(tab->keyField()->text(), QString());
    EXPECT_EQ(tab->keyField()->displayedText(), SettingsTextField::maskedValue(storedKey));
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-\u2026WXYZ"));
    EXPECT_FALSE(tab->keyField()->revealButton()->isVisible()) << "only a key being typed can be revealed";
    tab->keyField()->setRevealed(true);
    EXPECT_FALSE(tab->keyField()->displayedText().contains(QStringLiteral("stored-0123456789")));
    EXPECT_FALSE(tab->saveKeyButton()->isEnabled());
    EXPECT_TRUE(tab->removeButton()->isVisible());
    EXPECT_TRUE(tab->testButton()->isVisible());
    EXPECT_EQ(tab->model(), QStringLiteral(" claude-custom ")) << "the model id as stored";
    EXPECT_TRUE(tab->isModelSaved());
    EXPECT_EQ(tab->usingLabel()->text(), QStringLiteral("Using claude-custom"));
    EXPECT_FALSE(tab->guide()->isExpanded()) << "a usable key closes the guide";
    EXPECT_EQ(tab->engineLabel()->text(), QStringLiteral("Claude claude-custom"));
    EXPECT_FALSE(tab->keyStatus().has_value());

    // A key being typed is what the eye reveals.
    typeKey(*tab, QStringLiteral("sk-ant-new-key-typed-ABCD"));
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-new-key-typed-ABCD"));
    tab->keyField()->setRevealed(false);
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-\u2026ABCD"));
    EXPECT_TRUE(tab->saveKeyButton()->isEnabled());
}

TEST_F(IntelligenceSettingsTabTest, AKeyOnlyInTheEnvironmentLeavesTheFieldEmptyButCountsAsUsable)
{
    qputenv("ANTHROPIC_API_KEY", "sk-ant-from-environment");
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    auto tab = makeTab();
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-\u2026"));
    EXPECT_FALSE(tab->removeButton()->isVisible());
    EXPECT_FALSE(tab->testButton()->isVisible());
    EXPECT_FALSE(tab->guide()->isExpanded());
    EXPECT_TRUE(tab->assistantSection()->footerLabel()->text().startsWith(QStringLiteral("Everything it says")));
    EXPECT_EQ(tab->engineLabel()->text(), QStringLiteral("Claude claude-opus-5"));
}

TEST_F(IntelligenceSettingsTabTest, TheHostedSwitchWritesAnnouncesAndCountsEachChange)
{
    auto tab = makeTab();
    const int revision = tab->engineRevision();
    QTest::mouseClick(tab->hostedToggle()->toggle(), Qt::LeftButton);
    EXPECT_EQ(defaults->boolValue(QStringLiteral("settings.aiEnabled")), true);
    EXPECT_EQ(tab->engineRevision(), revision + 1);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(eventNames(), QStringList{QStringLiteral("ai_provider_enabled")});
    EXPECT_TRUE(events[0].second.isEmpty());
    for (SettingsSection *section :
         {tab->providerSection(), tab->gettingStartedSection(), tab->keySection(), tab->modelSection()})
        EXPECT_TRUE(section->isVisible());
    EXPECT_TRUE(tab->guide()->isExpanded()) << "no usable key: the guide opens";

    QTest::mouseClick(tab->hostedToggle()->toggle(), Qt::LeftButton);
    EXPECT_EQ(defaults->boolValue(QStringLiteral("settings.aiEnabled")), false);
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(eventNames(), (QStringList{QStringLiteral("ai_provider_enabled"), QStringLiteral("ai_provider_disabled")}));
    EXPECT_FALSE(tab->keySection()->isVisible());
}

TEST_F(IntelligenceSettingsTabTest, ChoosingAProviderReloadsItsFieldsAndTextsAndAnnouncesWithoutAnEvent)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    defaults->setValue(QStringLiteral("settings.openAIModel"), QStringLiteral("gpt-custom"));
    storeKey(openAIAccount, QStringLiteral("sk-openai-stored-key-5678"));
    auto tab = makeTab();
    typeKey(*tab, QStringLiteral("sk-ant-half"));
    typeModel(*tab, QStringLiteral("claude-x"));
    tab->testKey(); // leaves a status line (no key: the service says so at once)
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isTestingKey(); }, 10000));
    ASSERT_TRUE(tab->keyStatus().has_value());
    const int revision = tab->engineRevision();

    QTest::mouseClick(tab->providerPicker(), Qt::LeftButton, {}, tab->providerPicker()->segmentRect(1).center());
    EXPECT_EQ(tab->provider(), LLMProvider::openai);
    EXPECT_EQ(defaults->stringValue(QStringLiteral("settings.llmProvider")), QStringLiteral("openai"));
    EXPECT_EQ(tab->apiKey(), QString());
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-open\u20265678"));
    EXPECT_EQ(tab->model(), QStringLiteral("gpt-custom"));
    EXPECT_TRUE(tab->isModelSaved());
    EXPECT_FALSE(tab->keyStatus().has_value());
    EXPECT_EQ(tab->keySection()->headerLabel()->text(), QStringLiteral("OpenAI API Key"));
    EXPECT_EQ(tab->modelSection()->headerLabel()->text(), QStringLiteral("OpenAI Model"));
    EXPECT_EQ(tab->modelField()->lineEdit()->placeholderText(), QStringLiteral("gpt-5.6-luna"));
    EXPECT_EQ(tab->keyField()->helpLabel()->text(),
              QStringLiteral("Stored in the keyring. Overrides OPENAI_API_KEY from the environment or a local .env file."));
    EXPECT_TRUE(tab->getKeyLink()->sourceText().contains(QStringLiteral("https://platform.openai.com/api-keys")));
    EXPECT_EQ(tab->guide()->title(), QStringLiteral("How to connect OpenAI"));
    EXPECT_FALSE(tab->guide()->isExpanded());
    EXPECT_EQ(tab->engineRevision(), revision + 1);
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(IntelligenceSettingsTabTest, SavingAKeyStoresItTrimmedVerifiesItAndTakesItOutOfTheField)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    auto tab = makeTab();
    EXPECT_FALSE(tab->saveKeyButton()->isEnabled()) << "a blank field cannot be saved";
    tab->saveKey();
    EXPECT_EQ(secrets->writeCount(), 0);

    typeKey(*tab, QStringLiteral("  sk-ant-api03-typed-key-9876 \n"));
    EXPECT_EQ(tab->apiKey(), QStringLiteral("  sk-ant-api03-typed-key-9876 ")) << "the line feed is dropped as typed";
    ASSERT_TRUE(tab->saveKeyButton()->isEnabled());
    const int revision = tab->engineRevision();
    QTest::mouseClick(tab->saveKeyButton(), Qt::LeftButton);
    EXPECT_EQ(Model::Keychain::read(anthropicAccount), QStringLiteral("sk-ant-api03-typed-key-9876"));
    ASSERT_TRUE(tab->keyStatus().has_value());
    EXPECT_EQ(tab->keyStatus()->first, SettingsStatusNote::Kind::success);
    EXPECT_EQ(tab->statusNote()->message(), QStringLiteral("Key saved and verified in the keyring."));
    EXPECT_TRUE(tab->statusNote()->isVisible());
    EXPECT_EQ(tab->keyField()->text(), QString());
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-\u20269876"));
    EXPECT_FALSE(tab->saveKeyButton()->isEnabled());
    EXPECT_TRUE(tab->removeButton()->isVisible());
    EXPECT_TRUE(tab->testButton()->isVisible());
    EXPECT_TRUE(tab->guide()->isExpanded()) << "saving does not close a guide already showing";
    EXPECT_EQ(tab->engineRevision(), revision + 1);
    EXPECT_EQ(tab->engineLabel()->text(), QStringLiteral("Claude claude-opus-5"));
    EXPECT_EQ(announcements, 1);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("llm_key_saved"));
    EXPECT_EQ(events[0].second,
              (Model::AnalyticsProperties{{QStringLiteral("provider"), QStringLiteral("anthropic")}}));

    // Typing the same key again offers nothing to save.
    typeKey(*tab, QStringLiteral("sk-ant-api03-typed-key-9876"));
    EXPECT_FALSE(tab->saveKeyButton()->isEnabled());
}

TEST_F(IntelligenceSettingsTabTest, AKeyTheKeyringRefusesOrChangesIsReportedAndNothingElseMoves)
{
    for (const bool refuse : {true, false}) {
        auto altering = std::make_shared<AlteringSecretStore>();
        if (refuse)
            secrets->setFailWrites(true);
        else
            Model::Keychain::setStore(altering);
        defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
        auto tab = makeTab();
        announcements = 0;
        events.clear();
        typeKey(*tab, QStringLiteral("sk-ant-typed-1234567890"));
        const int revision = tab->engineRevision();
        tab->saveKey();
        ASSERT_TRUE(tab->keyStatus().has_value()) << refuse;
        EXPECT_EQ(tab->keyStatus()->first, SettingsStatusNote::Kind::failure);
        EXPECT_EQ(tab->statusNote()->message(),
                  QStringLiteral("Could not save the key to the keyring. Check keyring access for Velmora and try again."));
        EXPECT_EQ(tab->apiKey(), QStringLiteral("sk-ant-typed-1234567890")) << "the field keeps what was typed";
        EXPECT_EQ(tab->engineRevision(), revision);
        EXPECT_EQ(announcements, 0);
        EXPECT_TRUE(events.isEmpty());
        secrets->setFailWrites(false);
        Model::Keychain::setStore(secrets);
    }
}

TEST_F(IntelligenceSettingsTabTest, RemovingAKeyDeletesItSaysSoAndLeavesAnEnvironmentKeyInEffect)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    storeKey(anthropicAccount, storedKey);
    qputenv("ANTHROPIC_API_KEY", "sk-ant-from-environment");
    auto tab = makeTab();
    QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
    EXPECT_EQ(Model::Keychain::read(anthropicAccount), std::nullopt);
    ASSERT_TRUE(tab->keyStatus().has_value());
    EXPECT_EQ(tab->keyStatus()->first, SettingsStatusNote::Kind::info);
    EXPECT_TRUE(tab->statusNote()->message().startsWith(QStringLiteral("Key removed.")));
    EXPECT_FALSE(tab->removeButton()->isVisible());
    EXPECT_FALSE(tab->testButton()->isVisible());
    EXPECT_EQ(tab->keyField()->displayedText(), QStringLiteral("sk-ant-\u2026"));
    EXPECT_EQ(announcements, 1);
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(LLMService::apiKey(LLMProvider::anthropic), QStringLiteral("sk-ant-from-environment"));
}

TEST_F(IntelligenceSettingsTabTest, TestAsksTheProviderWithTheStoredKeyAndShowsItsAnswer)
{
    struct Case
    {
        FakeReply reply;
        SettingsStatusNote::Kind kind;
        QString message;
    };
    const QList<Case> cases{
        {FakeReply::json(anthropicReply(QStringLiteral("{\"ok\":true}"))), SettingsStatusNote::Kind::success,
         QStringLiteral("Claude answered using claude-opus-5. Keyword judgement and mapping will use it.")},
        {FakeReply::json(QByteArrayLiteral("{\"error\":{\"type\":\"authentication_error\"}}"), 401),
         SettingsStatusNote::Kind::failure,
         QStringLiteral("Claude did not answer. Check that the key is valid, has billing credit, and can access "
                        "claude-opus-5. Until it answers, the features that need a model are unavailable: this "
                        "computer has no on-device model.")},
    };
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    storeKey(anthropicAccount, storedKey);
    for (const Case &c : cases) {
        modelServer.route("POST", QStringLiteral("/v1/messages"), c.reply);
        modelServer.clearRequests();
        auto tab = makeTab();
        typeKey(*tab, QStringLiteral("sk-ant-typed-but-not-saved"));
        QTest::mouseClick(tab->testButton(), Qt::LeftButton);
        EXPECT_TRUE(tab->isTestingKey());
        EXPECT_EQ(tab->testButton()->text(), QStringLiteral("Testing…"));
        EXPECT_FALSE(tab->testButton()->isEnabled());
        EXPECT_FALSE(tab->keyStatus().has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isTestingKey(); }, 20000));
        EXPECT_EQ(tab->testButton()->text(), QStringLiteral("Test"));
        ASSERT_TRUE(tab->keyStatus().has_value());
        EXPECT_EQ(tab->keyStatus()->first, c.kind);
        EXPECT_EQ(tab->statusNote()->message(), c.message);
        ASSERT_EQ(modelServer.requests().size(), 1);
        EXPECT_EQ(modelServer.requests()[0].header("x-api-key"), storedKey.toUtf8()) << "the stored key, not the field";
        EXPECT_EQ(Model::Keychain::read(anthropicAccount), storedKey);
    }
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(IntelligenceSettingsTabTest, ATestStillRunningWhenTheWindowClosesGoesNowhere)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    storeKey(anthropicAccount, storedKey);
    FakeReply slow = FakeReply::json(anthropicReply(QStringLiteral("{\"ok\":true}")));
    slow.delay = std::chrono::milliseconds(200);
    modelServer.route("POST", QStringLiteral("/v1/messages"), slow);
    auto tab = makeTab();
    tab->testKey();
    ASSERT_TRUE(QTest::qWaitFor([&] { return modelServer.requests().size() == 1; }, 10000));
    tab.reset();
    QTest::qWait(600);
    SUCCEED();
}

TEST_F(IntelligenceSettingsTabTest, ModelEditsWaitForSaveAndTheDefaultIsNeverStored)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    auto tab = makeTab();
    const QString key = QStringLiteral("settings.anthropicModel");
    EXPECT_FALSE(tab->saveModelButton()->isEnabled());
    EXPECT_EQ(tab->saveModelButton()->text(), QStringLiteral("Saved"));
    EXPECT_FALSE(tab->useDefaultButton()->isEnabled());

    typeModel(*tab, QStringLiteral(" claude-sonnet-x "));
    EXPECT_FALSE(tab->isModelSaved());
    EXPECT_EQ(tab->saveModelButton()->text(), QStringLiteral("Save Model"));
    EXPECT_TRUE(tab->saveModelButton()->isEnabled());
    EXPECT_EQ(tab->usingLabel()->text(), QStringLiteral("Using claude-opus-5")) << "the effective model until saved";
    int revision = tab->engineRevision();
    QTest::mouseClick(tab->saveModelButton(), Qt::LeftButton);
    EXPECT_EQ(defaults->stringValue(key), QStringLiteral("claude-sonnet-x"));
    EXPECT_EQ(tab->model(), QStringLiteral("claude-sonnet-x"));
    EXPECT_EQ(tab->modelField()->lineEdit()->text(), QStringLiteral("claude-sonnet-x"));
    EXPECT_EQ(tab->usingLabel()->text(), QStringLiteral("Using claude-sonnet-x"));
    EXPECT_EQ(tab->engineRevision(), revision + 1);
    EXPECT_TRUE(tab->useDefaultButton()->isEnabled());

    for (const QString &typed : {QStringLiteral("claude-opus-5"), QStringLiteral("   ")}) {
        typeModel(*tab, QStringLiteral("claude-other"));
        tab->saveModel();
        typeModel(*tab, typed);
        tab->saveModel();
        EXPECT_FALSE(defaults->contains(key)) << typed.toStdString();
        EXPECT_EQ(tab->model(), QString());
        EXPECT_EQ(tab->usingLabel()->text(), QStringLiteral("Using claude-opus-5"));
    }

    typeModel(*tab, QStringLiteral("claude-third"));
    tab->saveModel();
    revision = tab->engineRevision();
    QTest::mouseClick(tab->useDefaultButton(), Qt::LeftButton);
    EXPECT_FALSE(defaults->contains(key));
    EXPECT_EQ(tab->model(), QString());
    EXPECT_TRUE(tab->isModelSaved());
    EXPECT_EQ(tab->engineRevision(), revision + 1);
    EXPECT_EQ(announcements, 0) << "model changes are not announced";
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(IntelligenceSettingsTabTest, TypingClearsTheStatusLineButTheTabsOwnWritesDoNot)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    auto tab = makeTab();
    typeKey(*tab, QStringLiteral("sk-ant-first-key-000001"));
    tab->saveKey();
    ASSERT_TRUE(tab->keyStatus().has_value()) << "the save's own clearing of the field keeps its note";
    typeModel(*tab, QStringLiteral("claude-y"));
    EXPECT_TRUE(tab->keyStatus().has_value()) << "the model field has no say over the key's note";
    tab->saveModel();
    EXPECT_TRUE(tab->isModelSaved());
    typeKey(*tab, QStringLiteral("x"));
    EXPECT_FALSE(tab->keyStatus().has_value());
    EXPECT_FALSE(tab->statusNote()->isVisible());
}

TEST_F(IntelligenceSettingsTabTest, TheAssistantSwitchIsAnnouncedAndTheConfirmationSwitchIsNot)
{
    auto tab = makeTab();
    ASSERT_TRUE(settings->assistantEnabled());
    ASSERT_TRUE(tab->confirmRow()->isVisible());
    EXPECT_EQ(tab->confirmRow()->toolTip().left(40), QStringLiteral("Shows what the assistant is about to add"));

    QTest::mouseClick(tab->confirmSwitch(), Qt::LeftButton);
    EXPECT_FALSE(settings->assistantConfirmsChanges());
    EXPECT_EQ(defaults->boolValue(Model::AppSettings::assistantConfirmsChangesKey), false);
    EXPECT_EQ(announcements, 0);

    QTest::mouseClick(tab->assistantToggle()->toggle(), Qt::LeftButton);
    EXPECT_FALSE(settings->assistantEnabled());
    EXPECT_EQ(defaults->boolValue(Model::AppSettings::assistantEnabledKey), false);
    EXPECT_EQ(announcements, 1);
    EXPECT_FALSE(tab->confirmRow()->isVisible());
    EXPECT_FALSE(settings->assistantConfirmsChanges()) << "the stored confirmation stays as it was";
    EXPECT_TRUE(tab->assistantToggle()->toggle()->isEnabled());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(IntelligenceSettingsTabTest, TheGuideHasFourNumberedStepsWithTheProvidersLinkAndPrefix)
{
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    auto tab = makeTab();
    SetupGuide *guide = tab->guide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->title(), QStringLiteral("How to connect Claude"));
    const QList<SetupStep *> steps = guide->body()->findChildren<SetupStep *>();
    ASSERT_EQ(steps.size(), 4);
    for (int at = 0; at < 4; ++at) {
        EXPECT_EQ(steps[at]->number(), at + 1);
        EXPECT_EQ(steps[at]->codeLabel(), nullptr);
    }
    EXPECT_EQ(steps[0]->textLabel()->sourceText(),
              QStringLiteral("Create a key in the [Anthropic Console](https://console.anthropic.com/settings/keys) under "
                             "**API Keys**. It starts with `sk-ant-`."));
    EXPECT_TRUE(steps[3]->textLabel()->text().contains(QStringLiteral("<code>claude-opus-5</code>")));
    EXPECT_TRUE(tab->keyNote()->sourceText().startsWith(QStringLiteral("Velmora uses **your own** Anthropic key.")));
}
