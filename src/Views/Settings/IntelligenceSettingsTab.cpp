/*
 * Builds the settings page for the hosted language model and the assistant: the main switch,
 * provider, API key, model id, assistant options and the active engine. The service reads its
 * configuration from the user defaults and the keychain, so each action first writes there, then
 * rereads the engine and model labels, and lastly calls refresh(). Typed text lives in m_apiKey
 * and m_model until it is saved; m_storedKey holds the key last read from or written to the
 * keychain. Changing provider or showing the tab again reloads these fields and drops unsaved
 * text. The connection test runs as a coroutine that may outlive the tab.
 */
#include "Views/Settings/IntelligenceSettingsTab.h"

#include "Model/AppSettings.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Settings/IntelligenceTexts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsSegmentedPicker.h"
#include "Views/Settings/SettingsSwitch.h"
#include "Views/Settings/SettingsTabs.h"
#include "Views/Settings/SettingsTextField.h"
#include "Views/Settings/SetupGuide.h"
#include "Views/Shell/NotificationCenter.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

using Services::LLMProvider;
using Services::LLMService;

// A missing value counts as off when the constructor reads this key.
const QString enabledKey = QStringLiteral("settings.aiEnabled");
const QString providerKey = QStringLiteral("settings.llmProvider");

// The language-model service reads its switch, provider and model ids from the application's
// user defaults; the tab writes the same store.
std::shared_ptr<Model::UserDefaults> serviceDefaults()
{
    return Model::UserDefaults::standard();
}

// Tells observers that the assistant's configuration changed. Post it after the new value is
// stored, so that an observer which reads the configuration at once finds the new state.
void announce()
{
    NotificationCenter::defaultCenter().post(NotificationCenter::assistantConfigurationChanged);
}

// The layout is installed on the given row, which then owns it; callers only add widgets to the
// returned pointer.
QHBoxLayout *buttonRow(QWidget *row)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    return line;
}

} // namespace

QWidget *makeIntelligenceSettingsTab(const SettingsContext &context, QWidget *parent)
{
    return new IntelligenceSettingsTab(context, parent);
}

// The switch and the provider are read before the build methods run, because those use them for
// their first texts. All sections must exist before reloadProviderFields(), which ends in
// refresh() and so touches controls from each of them. The guide comes last and goes into the
// column made by buildGettingStarted().
IntelligenceSettingsTab::IntelligenceSettingsTab(const SettingsContext &context, QWidget *parent)
    : QWidget(parent),
      m_settings(context.settings),
      m_workspace(context.workspace),
      m_enabled(serviceDefaults()->boolValue(enabledKey).value_or(false)),
      m_provider(LLMService::provider())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    column->addWidget(m_form);
    buildHosted();
    buildProvider();
    buildGettingStarted();
    buildKey();
    buildModel();
    buildAssistant();
    buildEngine();
    connect(&m_settings, &Model::AppSettings::assistantEnabledChanged, this, &IntelligenceSettingsTab::refresh);
    connect(&m_settings, &Model::AppSettings::assistantConfirmsChangesChanged, this, &IntelligenceSettingsTab::refresh);
    reloadProviderFields();
    rebuildGuide();
}

void IntelligenceSettingsTab::buildHosted()
{
    SettingsSection *section = m_form->addSection(tr("Intelligence"));
    m_hosted = new SettingsFeatureToggle(IntelligenceTexts::hostedTitle(), IntelligenceTexts::hostedSubtitle(), m_enabled);
    section->addRow(m_hosted);
    connect(m_hosted, &SettingsFeatureToggle::toggled, this, &IntelligenceSettingsTab::setHostedEnabled);
}

void IntelligenceSettingsTab::buildProvider()
{
    m_providerSection = m_form->addSection(tr("Provider"));
    QList<SettingsSegmentedPicker::Choice> choices;
    for (const LLMProvider provider : Services::allLLMProviders())
        choices.append({Services::llmProviderRawValue(provider), IntelligenceTexts::pickerLabel(provider)});
    m_providerPicker =
        new SettingsSegmentedPicker(tr("Provider"), choices, Services::llmProviderRawValue(m_provider));
    m_providerSection->addRow(m_providerPicker);
    connect(m_providerPicker, &SettingsSegmentedPicker::chosen, this, [this](const QVariant &raw) {
        // A raw value that matches no provider falls back to a fixed one, so chooseProvider()
        // always gets a valid provider.
        chooseProvider(Services::llmProviderFromRawValue(raw.toString()).value_or(LLMProvider::anthropic));
    });
    m_providerSection->setFooter(IntelligenceTexts::providerFooter());
}

void IntelligenceSettingsTab::buildGettingStarted()
{
    m_startSection = m_form->addSection(tr("Getting Started"));
    auto *content = new QWidget;
    m_startColumn = new QVBoxLayout(content);
    m_startColumn->setContentsMargins(0, 0, 0, 0);
    m_startColumn->setSpacing(12);
    auto *note = new BringYourOwnKeyNote(IntelligenceTexts::keyNote(m_provider), content);
    // Kept so that refresh() can change the note's text when the provider changes. The guide below
    // it is replaced as a whole instead.
    m_keyNoteText = note->textLabel();
    m_startColumn->addWidget(note);
    m_startSection->addRow(content);
}

void IntelligenceSettingsTab::buildKey()
{
    // The header is empty here because it carries the provider's name, which refresh() fills in;
    // the model section does the same.
    m_keySection = m_form->addSection(QString());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_keyField = new SettingsTextField(tr("API Key"), IntelligenceTexts::keyPlaceholder(m_provider), QString(), true,
                                       IntelligenceTexts::keyHelp(m_provider), content);
    column->addWidget(m_keyField);
    // Typing makes the last save or test message out of date, so it is hidden. Only the Save
    // button depends on the typed key, so a full refresh() is not needed here.
    connect(m_keyField, &SettingsTextField::textEdited, this, [this](const QString &text) {
        m_apiKey = text;
        setKeyStatus(std::nullopt);
        m_saveKey->setEnabled(canSaveKey());
    });

    auto *buttons = new QWidget(content);
    QHBoxLayout *line = buttonRow(buttons);
    m_saveKey = new SettingsButton(tr("Save Key"), SettingsButton::Look::prominent, buttons);
    m_remove = new SettingsButton(tr("Remove"), SettingsButton::Look::destructive, buttons);
    m_test = new SettingsButton(tr("Test"), SettingsButton::Look::bordered, buttons);
    line->addWidget(m_saveKey);
    line->addWidget(m_remove);
    line->addWidget(m_test);
    line->addStretch(1);
    // Stays empty until refresh() puts in a markdown link to the provider's key page.
    m_getKey = new SettingsLabel(QString(), 10, QFont::Normal, PaletteRole::accent, buttons,
                                 SettingsLabel::Format::markdown);
    line->addWidget(m_getKey);
    column->addWidget(buttons);
    connect(m_saveKey, &QAbstractButton::clicked, this, &IntelligenceSettingsTab::saveKey);
    connect(m_remove, &QAbstractButton::clicked, this, &IntelligenceSettingsTab::removeKey);
    connect(m_test, &QAbstractButton::clicked, this, &IntelligenceSettingsTab::testKey);

    m_status = new SettingsStatusNote(SettingsStatusNote::Kind::info, QString(), content);
    m_status->hide();
    column->addWidget(m_status);
    m_keySection->addRow(content);
    m_keySection->setFooter(IntelligenceTexts::keyFooter());
}

void IntelligenceSettingsTab::buildModel()
{
    m_modelSection = m_form->addSection(QString());
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_modelField = new SettingsTextField(tr("Model ID"), LLMService::defaultModel(m_provider), QString(), false,
                                         IntelligenceTexts::modelHelp(m_provider), content);
    column->addWidget(m_modelField);
    // Any edit counts as unsaved, even one that restores the saved id. The refresh then turns the
    // "Saved" button into an enabled "Save Model".
    connect(m_modelField, &SettingsTextField::textEdited, this, [this](const QString &text) {
        m_model = text;
        m_modelSaved = false;
        refresh();
    });
    auto *buttons = new QWidget(content);
    QHBoxLayout *line = buttonRow(buttons);
    m_saveModel = new SettingsButton(tr("Saved"), SettingsButton::Look::bordered, buttons);
    m_useDefault = new SettingsButton(tr("Use Default"), SettingsButton::Look::bordered, buttons);
    line->addWidget(m_saveModel);
    line->addWidget(m_useDefault);
    line->addStretch(1);
    m_using = new SettingsLabel(QString(), 11, QFont::Normal, PaletteRole::secondary, buttons);
    line->addWidget(m_using);
    column->addWidget(buttons);
    connect(m_saveModel, &QAbstractButton::clicked, this, &IntelligenceSettingsTab::saveModel);
    connect(m_useDefault, &QAbstractButton::clicked, this, &IntelligenceSettingsTab::useDefaultModel);
    m_modelSection->addRow(content);
    m_modelSection->setFooter(IntelligenceTexts::modelFooter());
}

void IntelligenceSettingsTab::buildAssistant()
{
    m_assistantSection = m_form->addSection(tr("Assistant"));
    m_assistant = new SettingsFeatureToggle(IntelligenceTexts::assistantTitle(), IntelligenceTexts::assistantSubtitle(),
                                            m_settings.assistantEnabled());
    m_assistantSection->addRow(m_assistant);
    connect(m_assistant, &SettingsFeatureToggle::toggled, this, &IntelligenceSettingsTab::setAssistantEnabled);
    m_confirm = new SettingsSwitch;
    m_confirm->setAccessibleName(IntelligenceTexts::confirmTitle());
    m_confirm->setToolTip(IntelligenceTexts::confirmHelp());
    // The whole row is kept, not just the switch, so that refresh() can hide title and switch
    // together while the assistant is off.
    m_confirmRow = m_assistantSection->addLabeledRow(IntelligenceTexts::confirmTitle(), m_confirm);
    m_confirmRow->setToolTip(IntelligenceTexts::confirmHelp());
    // Stored by the settings object itself; nothing to announce.
    connect(m_confirm, &QAbstractButton::clicked, this, [this](bool on) { m_settings.setAssistantConfirmsChanges(on); });
}

void IntelligenceSettingsTab::buildEngine()
{
    SettingsSection *section = m_form->addSection(QString());
    m_engine = new SettingsLabel(QString(), 13, QFont::Normal, PaletteRole::secondary);
    section->addLabeledRow(tr("Active engine"), m_engine);
    section->setFooter(IntelligenceTexts::engineFooter());
}

// Judges the text in the field, not what is stored. A blank field and the default id typed out
// both count as the default, with surrounding spaces ignored.
bool IntelligenceSettingsTab::usesDefaultModel() const
{
    const QString trimmed = m_model.trimmed();
    return trimmed.isEmpty() || trimmed == LLMService::defaultModel(m_provider);
}

bool IntelligenceSettingsTab::canSaveKey() const
{
    const QString trimmed = m_apiKey.trimmed();
    // Without a stored key the comparison with the empty optional is always unequal, so any text
    // that is not blank can be saved. Retyping the stored key, even with spaces around it, leaves
    // the button disabled.
    return !trimmed.isEmpty() && trimmed != m_storedKey;
}

void IntelligenceSettingsTab::setHostedEnabled(bool on)
{
    // The value is stored first because the engine status read by raiseEngineRevision() comes from
    // the service, which looks at the store.
    serviceDefaults()->setValue(enabledKey, on);
    m_enabled = on;
    m_hosted->setOn(on);
    raiseEngineRevision();
    announce();
    m_workspace.store.capture(on ? QStringLiteral("ai_provider_enabled") : QStringLiteral("ai_provider_disabled"), {});
    // The guide depends on whether a key is available, which may have changed while its section
    // was hidden, so it is built afresh when the section appears.
    if (on)
        rebuildGuide();
    refresh();
}

// Switches the page to another provider. The choice is stored before anything is reread, and
// m_provider is set before the reload, since the keychain account and the model key are derived
// from it. A typed but unsaved key or model id is lost.
void IntelligenceSettingsTab::chooseProvider(LLMProvider provider)
{
    serviceDefaults()->setValue(providerKey, Services::llmProviderRawValue(provider));
    m_provider = provider;
    reloadProviderFields();
    raiseEngineRevision();
    announce();
    rebuildGuide();
    refresh();
}

void IntelligenceSettingsTab::saveKey()
{
    const QString key = m_apiKey.trimmed();
    if (key.isEmpty())
        return;
    const QString account = LLMService::keychainAccount(m_provider);
    // A refused write, or an item that does not read back as written, changes nothing else.
    if (!Model::Keychain::write(key, account)) {
        setKeyStatus(KeyStatus{SettingsStatusNote::Kind::failure, IntelligenceTexts::saveFailed()});
        return;
    }
    // Success is claimed only after the item reads back exactly as written. Up to that point
    // m_storedKey and the typed text are untouched, so the user can try again without retyping.
    const std::optional<QString> readBack = Model::Keychain::read(account);
    if (!readBack || *readBack != key) {
        setKeyStatus(KeyStatus{SettingsStatusNote::Kind::failure, IntelligenceTexts::saveFailed()});
        return;
    }
    // The saved key leaves the field: from now on it is only shown masked.
    m_storedKey = key;
    m_apiKey.clear();
    m_keyField->setText(QString());
    raiseEngineRevision();
    announce();
    m_workspace.store.capture(QStringLiteral("llm_key_saved"),
                              {{QStringLiteral("provider"), Services::llmProviderRawValue(m_provider)}});
    // Set after the field is cleared, because an edit of the key field hides the status. The
    // refresh() that follows leaves the message alone.
    setKeyStatus(KeyStatus{SettingsStatusNote::Kind::success, IntelligenceTexts::saveSucceeded()});
    refresh();
}

void IntelligenceSettingsTab::removeKey()
{
    Model::Keychain::deleteItem(LLMService::keychainAccount(m_provider));
    // With no stored key, refresh() hides Remove and Test and takes the mask off the field.
    m_storedKey.reset();
    m_apiKey.clear();
    m_keyField->setText(QString());
    raiseEngineRevision();
    announce();
    setKeyStatus(KeyStatus{SettingsStatusNote::Kind::info, IntelligenceTexts::removed()});
    refresh();
}

void IntelligenceSettingsTab::testKey()
{
    // One test at a time: the flag is set before the coroutine starts and cleared when the answer
    // arrives, and refresh() disables the button in between.
    if (m_testingKey)
        return;
    m_testingKey = true;
    setKeyStatus(std::nullopt);
    refresh();
    // The tab is passed as a QPointer, not as this, because the answer can arrive after the tab is
    // destroyed; the pointer is null by then.
    QCoro::Task<> running = runTest(QPointer<IntelligenceSettingsTab>(this));
    Q_UNUSED(running);
}

QCoro::Task<> IntelligenceSettingsTab::runTest(QPointer<IntelligenceSettingsTab> self)
{
    // The test uses what is stored, not the field; nothing cancels it, and its answer replaces the
    // status line whenever it comes (unless the window has closed by then).
    auto testing = LLMService::testConnection();
    const Services::ConnectionTestResult result = co_await testing;
    // This check must come straight after the wait and before any use of the tab. Later code may
    // touch members only through self.
    if (!self)
        co_return;
    self->m_testingKey = false;
    self->setKeyStatus(
        KeyStatus{result.ok ? SettingsStatusNote::Kind::success : SettingsStatusNote::Kind::failure, result.message});
    self->refresh();
}

void IntelligenceSettingsTab::saveModel()
{
    LLMService::setModel(m_model, m_provider);
    // The right side is worked out from the old m_model before the assignment. Spaces alone or the
    // default id become an empty field, which shows the default as its placeholder; " my-model "
    // becomes "my-model".
    m_model = usesDefaultModel() ? QString() : m_model.trimmed();
    m_modelField->setText(m_model);
    // Set after the field's text, since the edit handler clears this flag.
    m_modelSaved = true;
    raiseEngineRevision();
    refresh();
}

void IntelligenceSettingsTab::useDefaultModel()
{
    m_model.clear();
    m_modelField->setText(QString());
    // An empty id stands for "no model of the user's own". It is handed over before
    // raiseEngineRevision(), so the "Using" label is read after the change.
    LLMService::setModel(QString(), m_provider);
    m_modelSaved = true;
    raiseEngineRevision();
    refresh();
}

void IntelligenceSettingsTab::setAssistantEnabled(bool on)
{
    m_settings.setAssistantEnabled(on);
    announce();
    // The settings signal also leads to refresh(), but calling it here puts the toggle back on the
    // stored value even if the setter emits nothing.
    refresh();
}

void IntelligenceSettingsTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps a half-typed key or model id; when the program itself shows
    // the tab, the fields are read afresh.
    if (!event->spontaneous()) {
        reloadProviderFields();
        refresh();
    }
}

// Brings the key and model fields back to what is stored for the current provider, dropping typed
// text and any status message. It does not rebuild the guide, so a caller that changes the
// provider must do that itself.
void IntelligenceSettingsTab::reloadProviderFields()
{
    // The environment is not consulted: a key that only comes from there leaves the field empty.
    m_storedKey = Model::Keychain::read(LLMService::keychainAccount(m_provider));
    m_apiKey.clear();
    m_keyField->setText(QString());
    // With no stored model id the field stays empty and its placeholder names the default.
    m_model = serviceDefaults()->stringValue(LLMService::modelKey(m_provider)).value_or(QString());
    m_modelField->setText(m_model);
    m_modelSaved = true;
    setKeyStatus(std::nullopt);
    refresh();
}

void IntelligenceSettingsTab::rebuildGuide()
{
    // Deletion waits until control returns to the event loop, so a signal handler still running is
    // not left with a destroyed widget. The pointer is replaced below, so the old guide is not
    // used again.
    if (m_guide)
        m_guide->deleteLater();
    QList<QWidget *> steps;
    int number = 1;
    for (const QString &text : IntelligenceTexts::guideSteps(m_provider))
        steps.append(new SetupStep(number++, text));
    // Asks the service instead of testing m_storedKey, because a key may also come from the
    // environment.
    const bool usable = LLMService::apiKey(m_provider).has_value();
    m_guide = new SetupGuide(IntelligenceTexts::guideTitle(m_provider), !usable, steps);
    m_startColumn->addWidget(m_guide);
}

// Rereads the engine status and the model in use from the service. Call it only after the new
// value is stored, or the labels show the old state.
void IntelligenceSettingsTab::raiseEngineRevision()
{
    ++m_engineRevision;
    m_engine->setSourceText(LLMService::engineStatus());
    m_using->setSourceText(tr("Using %1").arg(LLMService::model(m_provider)));
}

void IntelligenceSettingsTab::setKeyStatus(std::optional<KeyStatus> status)
{
    // The argument is moved from here, so the lines below must read m_keyStatus. An empty status
    // hides the note but leaves its old text in place.
    m_keyStatus = std::move(status);
    if (m_keyStatus)
        m_status->setNote(m_keyStatus->first, m_keyStatus->second);
    m_status->setVisible(m_keyStatus.has_value());
}

// Brings the controls in line with the members, the settings and the service. It runs on each edit
// of the model field, so it must not set the text of either field, and it leaves the key status
// and the guide alone.
void IntelligenceSettingsTab::refresh()
{
    const QString name = IntelligenceTexts::name(m_provider);
    // Only the provider's sections follow the main switch; the assistant and engine sections stay
    // visible when it is off.
    for (SettingsSection *section : {m_providerSection, m_startSection, m_keySection, m_modelSection})
        section->setVisible(m_enabled);
    m_hosted->setOn(m_enabled);
    m_providerPicker->setSelection(Services::llmProviderRawValue(m_provider));
    m_keyNoteText->setSourceText(IntelligenceTexts::keyNote(m_provider));

    m_keySection->setHeader(tr("%1 API Key").arg(name));
    m_keyField->setPlaceholder(IntelligenceTexts::keyPlaceholder(m_provider));
    m_keyField->setHelp(IntelligenceTexts::keyHelp(m_provider));
    // The stored key reaches the field only in masked form; an empty string takes the mask away.
    m_keyField->setStoredMask(m_storedKey ? SettingsTextField::maskedValue(*m_storedKey) : QString());
    m_saveKey->setEnabled(canSaveKey());
    m_remove->setVisible(m_storedKey.has_value());
    m_test->setVisible(m_storedKey.has_value());
    m_test->setText(m_testingKey ? tr("Testing…") : tr("Test"));
    m_test->setEnabled(!m_testingKey);
    // The two labels differ in width, so the layout is told to ask for the button's size again.
    // The model button needs the same.
    m_test->updateGeometry();
    m_getKey->setSourceText(QStringLiteral("[%1](%2)").arg(tr("Get a key"), IntelligenceTexts::keyPageAddress(m_provider)));

    m_modelSection->setHeader(tr("%1 Model").arg(name));
    m_modelField->setPlaceholder(LLMService::defaultModel(m_provider));
    m_modelField->setHelp(IntelligenceTexts::modelHelp(m_provider));
    m_saveModel->setText(m_modelSaved ? tr("Saved") : tr("Save Model"));
    m_saveModel->setEnabled(!m_modelSaved);
    m_saveModel->updateGeometry();
    // Disabled only when the default is both in the field and saved. After a custom id is erased
    // but not saved, the button stays enabled, so the default can still be applied.
    m_useDefault->setEnabled(!(usesDefaultModel() && m_modelSaved));
    // Names the model the service uses now, not the typed one, so it keeps its text during an edit
    // until the id is saved.
    m_using->setSourceText(tr("Using %1").arg(LLMService::model(m_provider)));

    m_assistant->setOn(m_settings.assistantEnabled());
    m_confirmRow->setVisible(m_settings.assistantEnabled());
    m_confirm->setChecked(m_settings.assistantConfirmsChanges());
    // The footer depends on whether the service has a key for this provider, wherever that key
    // comes from.
    m_assistantSection->setFooter(IntelligenceTexts::assistantFooter(LLMService::apiKey(m_provider).has_value()));
    m_engine->setSourceText(LLMService::engineStatus());
}

} // namespace Velmora::Views
