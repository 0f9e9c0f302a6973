// The Apple Ads set-up wizard at every step in each state, and the Apple Search Ads tab of the
// settings window not connected, failed, connecting and connected (one and two organisations).
// The connection store is the real one, talking to a fake Apple Ads server on this machine.

#include "RankingsGallery.h"

#include "ASAStoreFixture.h"
#include "SearchAds/ASASigningKey.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Settings/ASAIdStep.h"
#include "Views/Settings/ASAKeyStep.h"
#include "Views/Settings/ASASettingsTab.h"
#include "Views/Settings/ASASetupWizard.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsTextArea.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <vector>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

const QString appleBlock = QStringLiteral(
    "Client ID\nSEARCHADS.5c2a4f1e-93b7-4d5e-a8c1-2f6e9b0d7a34\nTeam ID\nSEARCHADS.e1d0c9b8-7a6f-4e5d-8c4b-3a2f1e0d9c8b\n"
    "Key ID\n0f9e8d7c-6b5a-4c3d-9e2f-1a0b9c8d7e6f\n");

// A workspace whose Apple Ads connection is the real store on an in-memory keyring, its API the
// fake server here.
class AdsPage final
{
public:
    AdsPage()
    {
        Model::Keychain::setStore(secrets);
        workspace->defaults->setValue(SearchAds::AppleSearchAds::apiBaseKey, ads.server.baseUrl().toString());
        workspace->defaults->setValue(SearchAds::AppleSearchAds::authBaseKey, ads.server.baseUrl().toString());
    }
    ~AdsPage()
    {
        // Requests still out end before their client goes.
        Gallery::settleUntil([this] { return !busy; }, 10000);
        workspace->testWorkspace.reset();
        asa.reset();
        Model::Keychain::setStore(nullptr);
    }
    AdsPage(const AdsPage &) = delete;
    AdsPage &operator=(const AdsPage &) = delete;

    // The store as made at launch; with `connected`, organisation 7's account (and 9's with `twoOrgs`).
    Store::Workspace &stores(bool connected, bool twoOrgs = false)
    {
        if (connected) {
            workspace->defaults->setValue(SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client"));
            workspace->defaults->setValue(SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team"));
            workspace->defaults->setValue(SearchAds::ASAStore::keyIdKey, QStringLiteral("key"));
            workspace->defaults->setValue(SearchAds::ASAStore::orgIdKey, 7);
            QString error;
            secrets->write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount,
                           SearchAds::generateKeyPair().privateKeyPEM, &error);
        }
        SearchAds::ASAStoreEnvironment env;
        env.defaults = workspace->defaults;
        env.clock = ads.clock;
        env.http = &http;
        env.environmentValue = [](const QString &) -> std::optional<QString> { return std::nullopt; };
        env.capture = [](const QString &, const Model::AnalyticsProperties &) {};
        asa = std::make_unique<SearchAds::ASAStore>(env);
        if (connected) {
            ads.routeAccounts(twoOrgs ? QList<std::pair<qint64, qint64>>{{101, 7}, {102, 9}}
                                      : QList<std::pair<qint64, qint64>>{{101, 7}});
            run(asa->connect());
        }
        Store::AppStore &store = workspace->makeStore();
        workspace->testWorkspace = std::make_unique<Testing::TestWorkspace>(
            store, Testing::TestWorkspace::Parts{&workspace->appStoreClient, &workspace->cacheClient, asa.get(), nullptr,
                                                 workspace->defaults});
        return workspace->stores();
    }

    // Runs a task to its end.
    void run(QCoro::Task<> task)
    {
        busy = true;
        QCoro::connect(std::move(task), &http, [this] { busy = false; });
        Gallery::settleUntil([this] { return !busy; }, 10000);
    }
    // Starts a task and leaves it running (answers are held back for a while).
    void start(QCoro::Task<> task)
    {
        busy = true;
        QCoro::connect(std::move(task), &http, [this] { busy = false; });
    }
    void holdAnswers()
    {
        Support::FakeReply slow = Support::FakeReply::json(
            SearchAds::Testing::tokenAnswer(QStringLiteral("access-token-slow")));
        slow.delay = std::chrono::milliseconds(3000);
        ads.server.route("POST", QStringLiteral("/auth/oauth2/token"), slow);
    }

    std::unique_ptr<Gallery::Workspace> workspace = Gallery::makeWorkspace();
    SearchAds::Testing::FakeAppleAds ads;
    std::shared_ptr<Support::InMemorySecretStore> secrets = std::make_shared<Support::InMemorySecretStore>();
    Support::HttpClient http;
    std::unique_ptr<SearchAds::ASAStore> asa;
    bool busy = false;
};

enum class Wizard {
    intro,
    invite,
    keyChoice,
    keyPaste,
    keyRefused,
    publicKey,
    publicKeyCopied,
    idsEmpty,
    idsHint,
    idsParsed,
    connecting,
    failed,
    assistantCopied,
};

bool renderWizard(const Gallery::Context &context, Wizard state, const QString &name)
{
    AdsPage page;
    Store::Workspace &stores = page.stores(false);
    QPointer<ASASetupWizard> sheet = new ASASetupWizard(stores);
    const auto to = [&sheet](int step) {
        while (sheet->step() < step)
            sheet->goForward();
    };
    switch (state) {
    case Wizard::intro:
        break;
    case Wizard::invite:
        to(1);
        break;
    case Wizard::keyChoice:
        to(2);
        break;
    case Wizard::keyPaste:
    case Wizard::keyRefused:
        to(2);
        sheet->keyStep()->choosePaste();
        if (state == Wizard::keyRefused) {
            sheet->keyStep()->pasteArea()->editor()->setPlainText(SearchAds::generateKeyPair().publicKeyPEM);
            sheet->keyStep()->useExistingKey();
        }
        break;
    case Wizard::publicKey:
    case Wizard::publicKeyCopied:
        to(2);
        sheet->keyStep()->generateKeyPair();
        if (state == Wizard::publicKeyCopied)
            sheet->keyStep()->copyPublicKey();
        break;
    default:
        to(2);
        sheet->keyStep()->generateKeyPair();
        to(3);
        break;
    }
    if (state == Wizard::idsHint)
        sheet->idStep()->editor()->setPlainText(QStringLiteral("Client ID SEARCHADS.5c2a4f1e-93b7-4d5e-a8c1-2f6e9b0d7a34"));
    if (state == Wizard::idsParsed || state == Wizard::connecting || state == Wizard::failed)
        sheet->idStep()->editor()->setPlainText(appleBlock);
    if (state == Wizard::connecting) {
        page.holdAnswers();
        page.start(sheet->connectAccount());
    }
    if (state == Wizard::failed) {
        page.ads.server.route("POST", QStringLiteral("/auth/oauth2/token"),
                              Support::FakeReply::json(R"({"error":"invalid_client"})", 401));
        page.run(sheet->connectAccount());
    }
    if (state == Wizard::assistantCopied) {
        sheet->copyForAssistant();
        sheet->markCopied(ASASetupWizard::CopyTarget::assistant);
    }
    const bool saved = Gallery::save(sheet, context, name);
    delete sheet.data();
    return saved;
}

enum class Tab { notConnected, failed, connecting, connected, twoOrgs };

bool renderTab(const Gallery::Context &context, Tab state, const QString &name)
{
    AdsPage page;
    Store::Workspace &stores = page.stores(state == Tab::connected || state == Tab::twoOrgs || state == Tab::connecting,
                                           state == Tab::twoOrgs);
    if (state == Tab::failed) {
        page.asa->setEnabled(true);
        page.run(page.asa->connect());
    }
    if (state == Tab::connecting) {
        page.holdAnswers();
        page.asa->setKeyId(QStringLiteral("another-key"));
        page.start(page.asa->connect());
    }
    ASASettingsTab tab(stores);
    tab.resize(560, 440);
    return Gallery::save(&tab, context, name);
}

struct WizardPage
{
    const char *name;
    Wizard state;
};
const WizardPage wizardPages[] = {
    {"asa-wizard-1-intro", Wizard::intro},
    {"asa-wizard-2-invite", Wizard::invite},
    {"asa-wizard-3a-key-choice", Wizard::keyChoice},
    {"asa-wizard-3b-key-paste", Wizard::keyPaste},
    {"asa-wizard-3c-key-refused", Wizard::keyRefused},
    {"asa-wizard-3d-public-key", Wizard::publicKey},
    {"asa-wizard-3e-public-key-copied", Wizard::publicKeyCopied},
    {"asa-wizard-4a-ids-empty", Wizard::idsEmpty},
    {"asa-wizard-4b-ids-hint", Wizard::idsHint},
    {"asa-wizard-4c-ids-parsed", Wizard::idsParsed},
    {"asa-wizard-4d-connecting", Wizard::connecting},
    {"asa-wizard-4e-failed", Wizard::failed},
    {"asa-wizard-4f-assistant-copied", Wizard::assistantCopied},
};

struct TabPage
{
    const char *name;
    Tab state;
};
const TabPage tabPages[] = {
    {"asa-tab-1-not-connected", Tab::notConnected},
    {"asa-tab-2-failed", Tab::failed},
    {"asa-tab-3-connecting", Tab::connecting},
    {"asa-tab-4-connected", Tab::connected},
    {"asa-tab-5-two-organisations", Tab::twoOrgs},
};

const std::vector<Gallery::Registration> registrations = [] {
    std::vector<Gallery::Registration> made;
    made.reserve(std::size(wizardPages) + std::size(tabPages));
    for (const WizardPage &page : wizardPages)
        made.emplace_back(page.name, [page](const Gallery::Context &c) {
            return renderWizard(c, page.state, QString::fromLatin1(page.name));
        });
    for (const TabPage &page : tabPages)
        made.emplace_back(page.name, [page](const Gallery::Context &c) {
            return renderTab(c, page.state, QString::fromLatin1(page.name));
        });
    return made;
}();

} // namespace
