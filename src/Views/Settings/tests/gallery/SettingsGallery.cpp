// The settings window on each of its own tabs in each state, and the form kit's controls: what a
// reviewer compares with the window's sizes, texts and states, in both appearances.

#include "RankingsGallery.h"

#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Settings/GeneralSettingsTab.h"
#include "Views/Settings/IntelligenceSettingsTab.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsTextArea.h"
#include "Views/Settings/SettingsTextField.h"
#include "Views/Settings/SettingsView.h"

#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// The settings window's content over a fresh workspace whose settings are the application's user
// defaults, with an in-memory keyring and no provider key in the environment.
struct SettingsPage
{
    SettingsPage()
    {
        previous = Model::UserDefaults::setStandard(workspace->defaults);
        Model::Keychain::setStore(secrets);
        Services::LocalEnvironment::setFilePathForTesting(workspace->dir.filePath(QStringLiteral("missing.env")));
        qunsetenv("ANTHROPIC_API_KEY");
        qunsetenv("OPENAI_API_KEY");
        // A test against this address is refused at once.
        workspace->defaults->setValue(QStringLiteral("settings.anthropicBaseURL"), QStringLiteral("http://127.0.0.1:9"));
        workspace->defaults->setValue(QStringLiteral("settings.openAIBaseURL"), QStringLiteral("http://127.0.0.1:9"));
    }
    ~SettingsPage()
    {
        view.reset();
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(previous);
    }
    SettingsView &open(int tab)
    {
        Store::Workspace &stores = workspace->makeWorkspace();
        view = std::make_unique<SettingsView>(SettingsContext{*workspace->settings, stores, nullptr});
        view->tabWidget()->setCurrentIndex(tab);
        // Shown before anything is done in it: a tab loads its fields when it is shown.
        view->show();
        Gallery::settle(50);
        return *view;
    }
    IntelligenceSettingsTab *intelligence() const
    {
        return static_cast<IntelligenceSettingsTab *>(view->page(1));
    }
    void storeKey(const QString &account, const QString &key)
    {
        QString error;
        secrets->write(Model::Keychain::service, account, key, &error);
    }

    std::unique_ptr<Gallery::Workspace> workspace = Gallery::makeWorkspace();
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    std::shared_ptr<Model::UserDefaults> previous;
    std::unique_ptr<SettingsView> view;
};

// A key as typed into the field and left (the display row shows it again).
void type(IntelligenceSettingsTab *tab, const QString &key)
{
    tab->keyField()->setText(key);
    emit tab->keyField()->textEdited(key);
}

const QString anthropicKey = QStringLiteral("sk-ant-api03-gallery-0123456789-abcdefghijklmnop-QRST");

const Gallery::Registration general("settings-general", [](const Gallery::Context &c) {
    SettingsPage page;
    bool saved = Gallery::save(&page.open(0), c, QStringLiteral("settings-general"));
    // Refresh off (stepper dimmed), weekly rebuild done three days ago, dark chosen, storefront GB.
    SettingsPage changed;
    Model::AppSettings &settings = *changed.workspace->settings;
    settings.setAutoRefreshEnabled(false);
    settings.setAutoRefreshHours(1);
    settings.setWeeklyRefreshWeekday(4);
    settings.setLastWeeklyRefresh(QDateTime::currentDateTimeUtc().addDays(-3));
    settings.setOpensAtLogin(true);
    settings.setDefaultCountryCode(QStringLiteral("gb"));
    changed.workspace->defaults->setValue(Model::AppSettings::analyticsEnabledKey, false);
    saved = Gallery::save(&changed.open(0), c, QStringLiteral("settings-general-changed")) && saved;
    return saved;
});

const Gallery::Registration intelligenceOff("settings-intelligence-off", [](const Gallery::Context &c) {
    SettingsPage page;
    return Gallery::save(&page.open(1), c, QStringLiteral("settings-intelligence-off"));
});

const Gallery::Registration intelligenceNoKey("settings-intelligence-nokey", [](const Gallery::Context &c) {
    SettingsPage page;
    page.workspace->defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    return Gallery::save(&page.open(1), c, QStringLiteral("settings-intelligence-nokey"));
});

const Gallery::Registration intelligenceSaved("settings-intelligence-saved", [](const Gallery::Context &c) {
    SettingsPage page;
    page.workspace->defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    page.open(1);
    IntelligenceSettingsTab *tab = page.intelligence();
    type(tab, anthropicKey);
    tab->saveKey();
    tab->form()->ensureWidgetVisible(tab->statusNote());
    return Gallery::save(page.view.get(), c, QStringLiteral("settings-intelligence-saved"));
});

const Gallery::Registration intelligenceTyping("settings-intelligence-typing", [](const Gallery::Context &c) {
    SettingsPage page;
    page.workspace->defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    page.workspace->defaults->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("openai"));
    page.workspace->defaults->setValue(QStringLiteral("settings.openAIModel"), QStringLiteral("gpt-custom-mini"));
    page.storeKey(QStringLiteral("openai-api-key"), QStringLiteral("sk-proj-stored-gallery-key-7788"));
    page.open(1);
    IntelligenceSettingsTab *tab = page.intelligence();
    // A new key typed over the stored one, revealed: only what is typed can be shown whole.
    type(tab, QStringLiteral("sk-proj-typed-new-key-for-gallery-0001"));
    tab->keyField()->setRevealed(true);
    tab->form()->ensureWidgetVisible(tab->saveKeyButton());
    return Gallery::save(page.view.get(), c, QStringLiteral("settings-intelligence-typing"));
});

const Gallery::Registration intelligenceFailure("settings-intelligence-failure", [](const Gallery::Context &c) {
    SettingsPage page;
    page.workspace->defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
    page.storeKey(QStringLiteral("anthropic-api-key"), anthropicKey);
    page.open(1);
    IntelligenceSettingsTab *tab = page.intelligence();
    type(tab, QStringLiteral("sk-ant-another-key-typed-0042"));
    page.secrets->setFailWrites(true);
    tab->saveKey();
    tab->form()->ensureWidgetVisible(tab->statusNote());
    bool saved = Gallery::save(page.view.get(), c, QStringLiteral("settings-intelligence-failure"));
    page.secrets->setFailWrites(false);
    tab->testKey();
    Gallery::settleUntil([tab] { return !tab->isTestingKey(); }, 10000);
    tab->form()->ensureWidgetVisible(tab->statusNote());
    saved = Gallery::save(page.view.get(), c, QStringLiteral("settings-intelligence-tested")) && saved;
    return saved;
});

const Gallery::Registration intelligenceAssistant("settings-intelligence-assistant", [](const Gallery::Context &c) {
    SettingsPage page;
    page.workspace->settings->setAssistantEnabled(false);
    page.open(1);
    page.intelligence()->form()->ensureWidgetVisible(page.intelligence()->engineLabel());
    return Gallery::save(page.view.get(), c, QStringLiteral("settings-intelligence-assistant-off"));
});

const Gallery::Registration controls("settings-controls", [](const Gallery::Context &c) {
    QWidget page;
    page.resize(460, 620);
    auto *column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(new SettingsStatusNote(SettingsStatusNote::Kind::success, QStringLiteral("Key saved and verified in the keyring.")));
    column->addWidget(new SettingsStatusNote(SettingsStatusNote::Kind::failure,
                                             QStringLiteral("Could not save the key to the keyring. Check keyring access for Velmora and try again.")));
    column->addWidget(new SettingsStatusNote(SettingsStatusNote::Kind::info, QStringLiteral("Key removed.")));
    column->addWidget(new SettingsFeatureToggle(QStringLiteral("Use a hosted AI provider"),
                                                QStringLiteral("Uses **your own** key, `sk-ant-`, see [the console](https://example.com)."), true));
    auto *plain = new SettingsTextField(QStringLiteral("Model ID"), QStringLiteral("claude-opus-5"), QString(), false,
                                        QStringLiteral("Leave blank for the tested default."));
    column->addWidget(plain);
    column->addWidget(new SettingsTextField(QStringLiteral("API Key (empty)"), QStringLiteral("sk-ant-…"), QString(), true));
    column->addWidget(new SettingsTextField(QStringLiteral("API Key (masked)"), QStringLiteral("sk-ant-…"), anthropicKey, true));
    auto *revealed = new SettingsTextField(QStringLiteral("API Key (revealed)"), QString(), anthropicKey.repeated(3), true);
    revealed->setRevealed(true);
    column->addWidget(revealed);
    auto *editing = new SettingsTextField(QStringLiteral("API Key (editing)"), QStringLiteral("sk-ant-…"), QString(), true);
    column->addWidget(editing);
    column->addWidget(new SettingsTextArea(QStringLiteral("Private key"), QStringLiteral("-----BEGIN PRIVATE KEY-----"),
                                           QString(), 120, QStringLiteral("Paste the whole PEM text.")));
    column->addStretch(1);
    editing->beginEditing();
    return Gallery::save(&page, c, QStringLiteral("settings-controls"));
});

} // namespace
