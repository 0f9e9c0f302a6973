#pragma once

#include "Views/Assistant/AgentPanel.h"

#include "Model/Analytics.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace Velmora::Model {
class AppSettings;
}

namespace Velmora::Views {

class AgentBubbleButton;

// The assistant's place over the workspace content: the round button in the bottom-right corner
// and, while the session is open, the panel above it. It is on while the assistant is enabled in
// the settings and a hosted provider can be used; whether the panel is open is the session's.
class AgentDock final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentDock)

public:
    struct Environment
    {
        // None: whether the chosen hosted provider has a key.
        std::function<bool()> hostedAvailable;
        // None: the usage-event sender.
        std::function<void(const QString &event, const Model::AnalyticsProperties &properties)> capture;
    };

    static constexpr int spacing = 11;
    static constexpr int trailingInset = 18;
    static constexpr int bottomInset = 16;

    // Lies over `area` (a child of its parent, kept to its geometry) and takes its size as bounds.
    AgentDock(Assistant::AgentSession &session, Model::AppSettings &settings, AgentPanelSources sources,
              bool configured, QWidget *area, Environment environment = {});

    bool isOn() const;
    bool isConfigured() const { return m_configured; }
    // Opens or closes the panel; an opening counts one "assistant_opened".
    void toggle();
    void close();

    AgentBubbleButton *button() const { return m_button; }
    AgentPanel *panel() const { return m_panel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void reread();
    void refresh();
    void relayout();

    Assistant::AgentSession &m_session;
    Model::AppSettings &m_settings;
    AgentPanelSources m_sources;
    bool m_configured;
    QPointer<QWidget> m_area;
    Environment m_environment;
    AgentBubbleButton *m_button;
    QPointer<AgentPanel> m_panel;
};

} // namespace Velmora::Views
