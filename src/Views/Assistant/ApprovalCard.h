#pragma once

#include "Assistant/AgentEntry.h"

#include <QWidget>

class QPushButton;

namespace Velmora::Views {

// The card on which the user approves or declines one workspace change. The first press of
// either button disables both, so a double click acts once.
class ApprovalCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ApprovalCard)

public:
    explicit ApprovalCard(const Assistant::AgentApprovalRequest &request, QWidget *parent = nullptr);

    QPushButton *approveButton() const { return m_approve; }
    QPushButton *declineButton() const { return m_decline; }

signals:
    void approved();
    void declined();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_destructive;
    QPushButton *m_approve;
    QPushButton *m_decline;
};

// "Send to Apple" and "Discard" under a proposed Apple Ads change; one press acts once.
class AdsChangeButtons final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdsChangeButtons)

public:
    explicit AdsChangeButtons(QWidget *parent = nullptr);

    QPushButton *sendButton() const { return m_send; }
    QPushButton *discardButton() const { return m_discard; }

signals:
    void sendRequested();
    void discardRequested();

private:
    QPushButton *m_send;
    QPushButton *m_discard;
};

} // namespace Velmora::Views
