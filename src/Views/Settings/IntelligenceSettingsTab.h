#pragma once

#include "Services/LLMTypes.h"
#include "Views/Settings/SettingsContext.h"
#include "Views/Settings/SettingsStatusNote.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;
class QVBoxLayout;

namespace Velmora::Views {

class SettingsButton;
class SettingsFeatureToggle;
class SettingsForm;
class SettingsLabel;
class SettingsSection;
class SettingsSegmentedPicker;
class SettingsSwitch;
class SettingsTextField;
class SetupGuide;

// The Intelligence tab: the hosted-provider switch, the provider, its API key in the keyring (saved,
// tested, removed), the model id, the assistant's switches and the engine in use. Each change that
// can start or stop the assistant is announced with "assistantConfigurationChanged". A stored key
// never comes back into the field: the field shows it masked and reveals only a key being typed.
class IntelligenceSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IntelligenceSettingsTab)

public:
    using KeyStatus = std::pair<SettingsStatusNote::Kind, QString>;

    explicit IntelligenceSettingsTab(const SettingsContext &context, QWidget *parent = nullptr);

    bool hostedEnabled() const { return m_enabled; }
    Services::LLMProvider provider() const { return m_provider; }
    QString apiKey() const { return m_apiKey; }
    QString model() const { return m_model; }
    const std::optional<KeyStatus> &keyStatus() const { return m_keyStatus; }
    bool isTestingKey() const { return m_testingKey; }
    bool isModelSaved() const { return m_modelSaved; }
    int engineRevision() const { return m_engineRevision; }
    // The model field, trimmed, is blank or the provider's default.
    bool usesDefaultModel() const;
    bool canSaveKey() const;

    // The actions of the tab's controls.
    void setHostedEnabled(bool on);
    void chooseProvider(Services::LLMProvider provider);
    void saveKey();
    void removeKey();
    void testKey();
    void saveModel();
    void useDefaultModel();
    void setAssistantEnabled(bool on);

    SettingsForm *form() const { return m_form; }
    SettingsFeatureToggle *hostedToggle() const { return m_hosted; }
    SettingsSection *providerSection() const { return m_providerSection; }
    SettingsSection *gettingStartedSection() const { return m_startSection; }
    SettingsSection *keySection() const { return m_keySection; }
    SettingsSection *modelSection() const { return m_modelSection; }
    SettingsSection *assistantSection() const { return m_assistantSection; }
    SettingsSegmentedPicker *providerPicker() const { return m_providerPicker; }
    SettingsLabel *keyNote() const { return m_keyNoteText; }
    SetupGuide *guide() const { return m_guide; }
    SettingsTextField *keyField() const { return m_keyField; }
    SettingsButton *saveKeyButton() const { return m_saveKey; }
    SettingsButton *removeButton() const { return m_remove; }
    SettingsButton *testButton() const { return m_test; }
    SettingsLabel *getKeyLink() const { return m_getKey; }
    SettingsStatusNote *statusNote() const { return m_status; }
    SettingsTextField *modelField() const { return m_modelField; }
    SettingsButton *saveModelButton() const { return m_saveModel; }
    SettingsButton *useDefaultButton() const { return m_useDefault; }
    SettingsLabel *usingLabel() const { return m_using; }
    SettingsFeatureToggle *assistantToggle() const { return m_assistant; }
    SettingsSwitch *confirmSwitch() const { return m_confirm; }
    QWidget *confirmRow() const { return m_confirmRow; }
    SettingsLabel *engineLabel() const { return m_engine; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildHosted();
    void buildProvider();
    void buildGettingStarted();
    void buildKey();
    void buildModel();
    void buildAssistant();
    void buildEngine();
    void reloadProviderFields();
    void rebuildGuide();
    void raiseEngineRevision();
    void setKeyStatus(std::optional<KeyStatus> status);
    void refresh();
    static QCoro::Task<> runTest(QPointer<IntelligenceSettingsTab> self);

    Model::AppSettings &m_settings;
    Store::Workspace &m_workspace;

    bool m_enabled = false;
    Services::LLMProvider m_provider;
    QString m_apiKey;
    QString m_model;
    std::optional<KeyStatus> m_keyStatus;
    bool m_testingKey = false;
    bool m_modelSaved = true;
    int m_engineRevision = 0;
    // The key the keyring holds for the provider, read with the fields; never put into a widget.
    std::optional<QString> m_storedKey;

    SettingsForm *m_form = nullptr;
    SettingsFeatureToggle *m_hosted = nullptr;
    SettingsSection *m_providerSection = nullptr;
    SettingsSegmentedPicker *m_providerPicker = nullptr;
    SettingsSection *m_startSection = nullptr;
    QVBoxLayout *m_startColumn = nullptr;
    SettingsLabel *m_keyNoteText = nullptr;
    SetupGuide *m_guide = nullptr;
    SettingsSection *m_keySection = nullptr;
    SettingsTextField *m_keyField = nullptr;
    SettingsButton *m_saveKey = nullptr;
    SettingsButton *m_remove = nullptr;
    SettingsButton *m_test = nullptr;
    SettingsLabel *m_getKey = nullptr;
    SettingsStatusNote *m_status = nullptr;
    SettingsSection *m_modelSection = nullptr;
    SettingsTextField *m_modelField = nullptr;
    SettingsButton *m_saveModel = nullptr;
    SettingsButton *m_useDefault = nullptr;
    SettingsLabel *m_using = nullptr;
    SettingsSection *m_assistantSection = nullptr;
    SettingsFeatureToggle *m_assistant = nullptr;
    QWidget *m_confirmRow = nullptr;
    SettingsSwitch *m_confirm = nullptr;
    SettingsLabel *m_engine = nullptr;
};

} // namespace Velmora::Views
