/*
 * Runs the settings tab that lets agents connect to the application and explains how. The switch
 * writes the setting, and the setting's own change signal then shows or hides the rest of the
 * form; the bridge's signals refresh the status line. The selected client picks the recipe behind
 * the guide, the snippet and the clipboard text. Copying starts a coroutine that turns the button
 * back later, and it may outlast the tab, so it shares a flag with the destructor.
 */
#include "Views/Settings/ConnectionsSettingsTab.h"

#include "MCP/MCPBridge.h"
#include "Model/AppSettings.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/Clock.h"
#include "Views/Settings/ConnectionsSettingsParts.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsTabs.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

const QString toggleTitle = QStringLiteral("Let AI agents use this workspace");
const QString toggleSubtitle =
    QStringLiteral("Adds a local connection that Claude Code, Codex and other agents can use to read your keywords "
                   "and add new ones. Everything stays on this computer: no ports are opened and nothing is sent "
                   "anywhere.");
const QString capabilitiesFooter =
    QStringLiteral("Read-only for now. Ask your agent things like \"which keywords should I target next\" or \"what "
                   "are users asking for in my space\", then let it update your App Store metadata in your own "
                   "project.");

// The texts are read through QLatin1String, one byte to a character, so entries must stay within
// Latin-1.
struct Capability
{
    const char *symbol;
    const char *text;
};

constexpr Capability capabilities[] = {
    {"list.bullet.rectangle", "List your apps and every keyword with its metrics"},
    {"magnifyingglass", "Read one keyword in full, including the four-question read"},
    {"chart.line.uptrend.xyaxis", "Show a keyword's history to see if it is improving"},
    {"person.3", "Read your space: who owns it and what their users want"},
    {"lightbulb", "Read the keyword suggestions already mined for an app"},
};

} // namespace

ConnectionsSettingsTab::ConnectionsSettingsTab(const SettingsContext &context, Environment environment, QWidget *parent)
    : QWidget(parent), m_context(context), m_environment(std::move(environment))
{
    // Empty fields of the environment get defaults here. The path must be settled before the
    // recipes are built from it: an application in /opt/app gives /opt/app/velmora-mcp.
    if (m_environment.helperPath.isEmpty())
        m_environment.helperPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velmora-mcp"));
    if (!m_environment.clock)
        m_environment.clock = Support::Clock::system();
    m_recipes = MCP::MCPClientRecipe::all(m_environment.helperPath);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_form = new SettingsForm(this);
    layout->addWidget(m_form);

    SettingsSection *access = m_form->addSection(QStringLiteral("Agent Access"));
    m_toggle = new SettingsFeatureToggle(toggleTitle, toggleSubtitle, m_context.settings.mcpEnabled());
    access->addRow(m_toggle);
    m_status = new SettingsStatusNote(SettingsStatusNote::Kind::info, QStringLiteral("Starting…"));
    // The row is kept beside the note because refreshEnabled hides the row as a whole.
    m_statusRow = access->addRow(m_status);
    buildSetUp();
    buildCapabilities();

    // The switch only writes the setting; the application starts or stops the bridge.
    connect(m_toggle, &SettingsFeatureToggle::toggled, this, [this](bool on) { m_context.settings.setMcpEnabled(on); });
    connect(&m_context.settings, &Model::AppSettings::mcpEnabledChanged, this, &ConnectionsSettingsTab::refreshEnabled);
    // Without a bridge there is nothing to listen to, and refreshStatus stays with its "Starting…"
    // text.
    if (MCP::MCPBridge *bridge = m_context.bridge) {
        connect(bridge, &MCP::MCPBridge::isRunningChanged, this, &ConnectionsSettingsTab::refreshStatus);
        connect(bridge, &MCP::MCPBridge::connectionCountChanged, this, &ConnectionsSettingsTab::refreshStatus);
        connect(bridge, &MCP::MCPBridge::lastErrorChanged, this, &ConnectionsSettingsTab::refreshStatus);
    }
    // Signals tell of later changes alone, so the present state is shown once by hand. These calls
    // use widgets made in buildSetUp and buildCapabilities and must come after them.
    showRecipe();
    refreshStatus();
    refreshEnabled();
}

// The flag is cleared before the cancel, so a wait that resumes during the cancel already sees
// that the tab is going away and leaves its members alone.
ConnectionsSettingsTab::~ConnectionsSettingsTab()
{
    *m_alive = false;
    // The waits end with the tab.
    m_lifetime.cancel();
}

// Creates the section's widgets without the recipe's content, which showRecipe fills in and
// replaces at a change of client. m_recipes must be loaded by now, since the picker takes its ids
// and names from it.
void ConnectionsSettingsTab::buildSetUp()
{
    m_setUp = m_form->addSection(QStringLiteral("Set It Up"));
    QStringList ids;
    QStringList names;
    for (const MCP::MCPClientRecipe &recipe : m_recipes) {
        ids.append(recipe.id);
        names.append(recipe.name);
    }
    m_picker = new ClientPicker(ids, names, m_selectedClient);
    m_setUp->addRow(m_picker);
    connect(m_picker, &ClientPicker::selectionChanged, this, &ConnectionsSettingsTab::setSelectedClient);

    auto *guide = new QWidget;
    auto *guideLayout = new QVBoxLayout(guide);
    guideLayout->setContentsMargins(0, 0, 0, 0);
    guideLayout->setSpacing(7);
    m_destination = new SettingsLabel(QString(), 11, QFont::Medium, PaletteRole::secondary, guide);
    m_destination->setWordWrap(true);
    guideLayout->addWidget(m_destination);
    // The steps have a container of their own, so showRecipe can empty its layout without touching
    // the destination label.
    m_steps = new QWidget(guide);
    auto *stepsLayout = new QVBoxLayout(m_steps);
    stepsLayout->setContentsMargins(0, 0, 0, 0);
    stepsLayout->setSpacing(7);
    guideLayout->addWidget(m_steps);
    m_setUp->addRow(guide);

    auto *snippetRow = new QWidget;
    auto *snippetLayout = new QVBoxLayout(snippetRow);
    snippetLayout->setContentsMargins(0, 0, 0, 0);
    snippetLayout->setSpacing(6);
    m_snippet = new SnippetBox(snippetRow);
    snippetLayout->addWidget(m_snippet);
    m_copy = new SnippetCopyButton(snippetRow);
    snippetLayout->addWidget(m_copy, 0, Qt::AlignLeft);
    m_setUp->addRow(snippetRow);
    connect(m_copy, &QAbstractButton::clicked, this, &ConnectionsSettingsTab::copySnippet);
}

void ConnectionsSettingsTab::buildCapabilities()
{
    m_capabilities = m_form->addSection(QStringLiteral("What Your Agent Can Do"));
    m_capabilities->setFooter(capabilitiesFooter);
    for (const Capability &capability : capabilities)
        m_capabilities->addRow(makeSymbolRow(QLatin1String(capability.symbol), QLatin1String(capability.text), nullptr));
}

// An id that matches no recipe falls back to the first one, so m_recipes must not be empty.
MCP::MCPClientRecipe ConnectionsSettingsTab::selectedRecipe() const
{
    for (const MCP::MCPClientRecipe &recipe : m_recipes) {
        if (recipe.id == m_selectedClient)
            return recipe;
    }
    return m_recipes.first();
}

// Serves the picker's signal as well as other callers. Setting the picker does not report back, so
// a choice made there does not come round again.
void ConnectionsSettingsTab::setSelectedClient(const QString &id)
{
    if (id == m_selectedClient)
        return;
    m_selectedClient = id;
    m_picker->setSelection(id);
    // Another client's snippet has not been copied.
    setCopied(false);
    showRecipe();
}

void ConnectionsSettingsTab::showRecipe()
{
    const MCP::MCPClientRecipe recipe = selectedRecipe();
    m_setUp->setFooter(recipe.verify);
    m_destination->setSourceText(recipe.destination);
    QLayout *steps = m_steps->layout();
    // takeAt takes the item out of the layout but frees neither it nor its widget, so both are
    // deleted here.
    while (QLayoutItem *item = steps->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < recipe.steps.size(); ++i) {
        QWidget *step = makeNumberedStep(int(i + 1), recipe.steps[i], m_steps);
        steps->addWidget(step);
        // A child added to a parent already on screen starts hidden, and layouts skip hidden
        // widgets; showing it lets the step count in the layout at once.
        step->show();
    }
    m_snippet->setSnippet(recipe.snippet);
}

void ConnectionsSettingsTab::refreshEnabled()
{
    const bool on = m_context.settings.mcpEnabled();
    // Brings the switch into line when the setting was changed somewhere other than here.
    m_toggle->setOn(on);
    // With the switch off the form holds the switch alone.
    m_statusRow->setVisible(on);
    m_setUp->setVisible(on);
    m_capabilities->setVisible(on);
}

// The order of the tests matters: an error is shown even while the bridge runs, and zero
// connections are caught before the branch that counts agents. Neither an error nor a running
// bridge leaves the "Starting…" note.
void ConnectionsSettingsTab::refreshStatus()
{
    const MCP::MCPBridge *bridge = m_context.bridge;
    if (bridge && bridge->lastError()) {
        m_status->setNote(SettingsStatusNote::Kind::failure, *bridge->lastError());
    } else if (bridge && bridge->isRunning() && bridge->connectionCount() == 0) {
        m_status->setNote(SettingsStatusNote::Kind::success, QStringLiteral("Ready. No agent is connected yet."));
    } else if (bridge && bridge->isRunning()) {
        const int count = bridge->connectionCount();
        // A count of 1 reads "1 agent connected.", a count of 3 "3 agents connected."
        m_status->setNote(SettingsStatusNote::Kind::success,
                          QString::number(count) + QStringLiteral(" agent") +
                              (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" connected."));
    } else {
        m_status->setNote(SettingsStatusNote::Kind::info, QStringLiteral("Starting…"));
    }
}

void ConnectionsSettingsTab::copySnippet()
{
    // The text comes from the same recipe that showRecipe displays, so the clipboard matches the
    // box.
    const MCP::MCPClientRecipe recipe = selectedRecipe();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(recipe.snippet);
    m_context.workspace.store.capture(QStringLiteral("mcp_snippet_copied"), {{QStringLiteral("client"), recipe.id}});
    setCopied(true);
    // Each copy turns the button back after its own wait; an earlier wait is not cut short.
    [[maybe_unused]] auto waiting = turnBackLater();
}

QCoro::Task<> ConnectionsSettingsTab::turnBackLater()
{
    // These copies live in the coroutine and keep the flag and the clock in existence even if the
    // tab is destroyed during the wait. After the wait the flag must be read before any member is
    // used.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<Support::Clock> clock = m_environment.clock;
    try {
        auto sleeping = clock->sleepContinuous(copiedDuration, m_lifetime.token());
        co_await sleeping;
    } catch (...) {
        // A wait that ends early turns the button back now.
    }
    // False once the destructor has run; setCopied would then reach into a destroyed tab.
    if (*alive)
        setCopied(false);
}

// Changes the tab's state and the button together, so the two cannot drift apart.
void ConnectionsSettingsTab::setCopied(bool copied)
{
    m_copied = copied;
    m_copy->setCopied(copied);
}

QWidget *makeConnectionsSettingsTab(const SettingsContext &context, QWidget *parent)
{
    // The empty environment makes the constructor fill in the default helper path and the system
    // clock.
    return new ConnectionsSettingsTab(context, {}, parent);
}

} // namespace Velmora::Views
