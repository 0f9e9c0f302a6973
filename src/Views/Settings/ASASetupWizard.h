#pragma once

#include "SearchAds/ASACredentialParser.h"
#include "SearchAds/ASAStore.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <optional>

class QStackedWidget;
class QTimer;

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::Views {

class ASAIdStep;
class ASAKeyStep;
class ASAStepIndicator;
class ASASymbolButton;
class SettingsButton;
class SettingsIconButton;
class SettingsLabel;

// The sheet that connects an Apple Ads API account in four steps: what it takes, inviting the API
// user at Apple, the key pair, and the three ids Apple then shows. The new key and ids are only
// candidates until Connect: it tries them without storing anything, and only when they reach an
// account are the key (keyring), the ids and the switch kept, all together. A failed attempt, or
// closing the sheet at any point (also while connecting), leaves the connection the user had.
class ASASetupWizard final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASASetupWizard)

public:
    static constexpr int sheetWidth = 680;
    static constexpr int sheetHeight = 560;
    static constexpr int barHeight = 62;
    static constexpr int copyConfirmationMs = 2000;
    static inline const QString couldNotConnectText =
        QStringLiteral("Could not connect. Check the ids, and that the API user accepted its invitation.");
    static inline const QString appleAdsAddress = QStringLiteral("https://ads.apple.com/app-store");

    enum class CopyTarget { publicKey, assistant };

    explicit ASASetupWizard(Store::Workspace &workspace, QWidget *parent = nullptr);
    ~ASASetupWizard() override;

    int step() const { return m_step; }
    void goBack();
    void goForward();
    QString publicKeyPEM() const;
    std::optional<SearchAds::ParsedCredentials> parsed() const { return m_parsed; }
    std::optional<QString> connectError() const { return m_connectError; }
    bool isConnecting() const { return m_isConnecting; }
    std::optional<CopyTarget> copied() const { return m_copied; }

    // Tries the candidate key and ids; closes the sheet when they connect.
    QCoro::Task<> connectAccount();
    // The help request onto the clipboard, with its usage event.
    void copyForAssistant();
    QString helpRequest() const;
    void markCopied(CopyTarget target);
    // What the copy timer runs two seconds after the last copy: the copy buttons read as before.
    void endCopyConfirmation();

    // The footer's error after an attempt: none when the store is usable now (the sheet closes),
    // else why keeping the credentials failed, the store's failure message, or the general text.
    static std::optional<QString> connectOutcome(const std::optional<QString> &keepFailure,
                                                 const SearchAds::ASAStore &asa);

    ASAStepIndicator *indicator() const { return m_indicator; }
    SettingsLabel *stepLabel() const { return m_stepLabel; }
    SettingsIconButton *closeButton() const { return m_close; }
    SettingsButton *backButton() const { return m_back; }
    ASASymbolButton *assistantButton() const { return m_assistant; }
    SettingsLabel *errorLabel() const { return m_error; }
    SettingsButton *primaryButton() const { return m_primary; }
    QWidget *page(int step) const;
    ASAKeyStep *keyStep() const { return m_keyStep; }
    ASAIdStep *idStep() const { return m_idStep; }
    QTimer *copyResetTimer() const { return m_copyReset; }

public slots:
    void done(int result) override;

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    QWidget *buildIntroPage();
    QWidget *buildInvitePage();
    QWidget *buildKeyPage();
    QWidget *buildIdPage();
    void primaryPressed();
    void pastedCredentialsEdited(const QString &text);
    void refresh();
    void openAppleAds();

    Store::Workspace &m_workspace;
    int m_step = 0;
    std::optional<SearchAds::ParsedCredentials> m_parsed;
    std::optional<QString> m_connectError;
    // How the last attempt of this sheet ended, for the help request (the store keeps its own state).
    std::optional<SearchAds::ASAStore::ConnectionState> m_attempt;
    bool m_isConnecting = false;
    bool m_closed = false;
    std::optional<CopyTarget> m_copied;

    ASAStepIndicator *m_indicator = nullptr;
    SettingsLabel *m_stepLabel = nullptr;
    SettingsIconButton *m_close = nullptr;
    QStackedWidget *m_pages = nullptr;
    ASAKeyStep *m_keyStep = nullptr;
    ASAIdStep *m_idStep = nullptr;
    SettingsButton *m_back = nullptr;
    ASASymbolButton *m_assistant = nullptr;
    SettingsLabel *m_error = nullptr;
    SettingsButton *m_primary = nullptr;
    QTimer *m_copyReset;
};

} // namespace Velmora::Views
