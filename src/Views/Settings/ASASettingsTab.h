#pragma once

#include <QPointer>
#include <QWidget>

class QComboBox;
class QStackedWidget;

namespace Velmora::Store {
struct Workspace;
}

namespace Velmora::Views {

class ASASetupWizard;
class SettingsButton;
class SettingsForm;
class SettingsLabel;
class SettingsSection;

// The Apple Search Ads tab of the settings window. Until Apple Ads is usable (switched on,
// connected, complete credentials) it tells what a connection adds and opens the set-up wizard,
// with the store's failure beside the button; once usable it names the account, lets the user pick
// the organisation when there are several, and offers to run the set-up again or to disconnect.
// Everything it shows lives in the Apple Ads store and follows it as it changes.
class ASASettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASASettingsTab)

public:
    static inline const QString fallbackAccountName = QStringLiteral("Apple Ads account");

    explicit ASASettingsTab(Store::Workspace &workspace, QWidget *parent = nullptr);
    ~ASASettingsTab() override;

    bool showsConnected() const;
    // The wizard shown now, if any (a new one each time).
    ASASetupWizard *wizard() const { return m_wizard; }
    void openWizard();
    // "Apple Ads account" unless an organisation of the list is the chosen one.
    QString accountName() const;

    SettingsButton *setUpButton() const { return m_setUp; }
    QWidget *failureRow() const { return m_failureRow; }
    SettingsLabel *failureLabel() const { return m_failure; }
    SettingsLabel *accountLabel() const { return m_account; }
    SettingsSection *organisationSection() const { return m_organisation; }
    QComboBox *organisationPicker() const { return m_orgPicker; }
    SettingsButton *runAgainButton() const { return m_runAgain; }
    SettingsButton *disconnectButton() const { return m_disconnect; }

private:
    SettingsForm *buildNotConnected();
    SettingsForm *buildConnected();
    void refresh();
    void refreshOrganisations();
    void organisationPicked(int index);

    Store::Workspace &m_workspace;
    QStackedWidget *m_layouts;
    QPointer<ASASetupWizard> m_wizard;
    SettingsButton *m_setUp = nullptr;
    QWidget *m_failureRow = nullptr;
    SettingsLabel *m_failure = nullptr;
    SettingsLabel *m_account = nullptr;
    SettingsSection *m_organisation = nullptr;
    QComboBox *m_orgPicker = nullptr;
    SettingsButton *m_runAgain = nullptr;
    SettingsButton *m_disconnect = nullptr;
};

} // namespace Velmora::Views
