#pragma once

#include <QAbstractButton>
#include <QWidget>

class QLabel;

namespace Velmora::Assistant {
class AgentSession;
}

namespace Velmora::Views {

class AgentComposerField;

// The round button beside the field: an arrow that sends, or a stop square while a turn runs.
class AgentSendButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentSendButton)

public:
    explicit AgentSendButton(QWidget *parent = nullptr);
    void setLook(bool isRunning, bool canSend);
    QSize sizeHint() const override { return {30, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_isRunning = false;
    bool m_canSend = false;
    bool m_hovering = false;
};

// The input bar at the foot of the panel. Its text is the session's draft, so it survives
// closing the panel; the session empties it when a message goes out.
class AgentComposer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentComposer)

public:
    explicit AgentComposer(Assistant::AgentSession &session, QWidget *parent = nullptr);

    // Whether the draft holds anything but white space.
    static bool canSend(const QString &draft);

    void focusField();
    // The button's action: stop while running, else send a non-blank draft.
    void press();

    AgentComposerField *field() const { return m_field; }
    AgentSendButton *sendButton() const { return m_button; }
    QLabel *placeholder() const { return m_placeholder; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void submit();
    void refresh();

    Assistant::AgentSession &m_session;
    QWidget *m_area;
    AgentComposerField *m_field;
    QLabel *m_placeholder;
    AgentSendButton *m_button;
};

} // namespace Velmora::Views
