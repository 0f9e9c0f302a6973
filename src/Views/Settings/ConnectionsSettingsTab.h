#pragma once

#include "MCP/MCPClientRecipe.h"
#include "Support/CancelToken.h"
#include "Views/Settings/SettingsContext.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

namespace Velmora::Support {
class Clock;
}

namespace Velmora::Views {

class ClientPicker;
class SettingsFeatureToggle;
class SettingsForm;
class SettingsLabel;
class SettingsSection;
class SettingsStatusNote;
class SnippetBox;
class SnippetCopyButton;

// The Connections tab: the switch that lets outside AI agents use the workspace through the MCP
// bridge, the bridge's state, and how to register velmora-mcp with one of four AI clients (steps,
// a snippet to copy, how to check it). The tab only stores the switch; the application starts and
// stops the bridge.
class ConnectionsSettingsTab final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectionsSettingsTab)

public:
    struct Environment
    {
        // Default: velmora-mcp beside the running program.
        QString helperPath;
        // Default: the system clock.
        std::shared_ptr<Support::Clock> clock;
    };

    // How long "Copied" stays after a copy.
    static constexpr std::chrono::milliseconds copiedDuration{std::chrono::seconds(2)};

    ConnectionsSettingsTab(const SettingsContext &context, Environment environment, QWidget *parent = nullptr);
    ~ConnectionsSettingsTab() override;

    QList<MCP::MCPClientRecipe> recipes() const { return m_recipes; }
    MCP::MCPClientRecipe selectedRecipe() const;
    QString selectedClient() const { return m_selectedClient; }
    void setSelectedClient(const QString &id);
    bool isCopied() const { return m_copied; }
    // Puts the chosen client's snippet on the clipboard and shows "Copied" for two seconds.
    void copySnippet();

    SettingsFeatureToggle *accessToggle() const { return m_toggle; }
    SettingsStatusNote *statusNote() const { return m_status; }
    SettingsSection *setUpSection() const { return m_setUp; }
    SettingsSection *capabilitiesSection() const { return m_capabilities; }
    ClientPicker *clientPicker() const { return m_picker; }
    SnippetBox *snippetBox() const { return m_snippet; }
    SnippetCopyButton *copyButton() const { return m_copy; }
    QWidget *stepList() const { return m_steps; }

private:
    void buildSetUp();
    void buildCapabilities();
    void showRecipe();
    void refreshEnabled();
    void refreshStatus();
    void setCopied(bool copied);
    QCoro::Task<> turnBackLater();

    SettingsContext m_context;
    Environment m_environment;
    QList<MCP::MCPClientRecipe> m_recipes;
    QString m_selectedClient = QStringLiteral("claude-code");
    bool m_copied = false;
    SettingsForm *m_form = nullptr;
    SettingsFeatureToggle *m_toggle = nullptr;
    SettingsStatusNote *m_status = nullptr;
    QWidget *m_statusRow = nullptr;
    SettingsSection *m_setUp = nullptr;
    SettingsSection *m_capabilities = nullptr;
    ClientPicker *m_picker = nullptr;
    SettingsLabel *m_destination = nullptr;
    QWidget *m_steps = nullptr;
    SnippetBox *m_snippet = nullptr;
    SnippetCopyButton *m_copy = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    Support::CancelSource m_lifetime;
};

} // namespace Velmora::Views
