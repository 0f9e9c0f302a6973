#pragma once

#include "Assistant/AgentEntry.h"
#include "Views/Assistant/AgentWidgetView.h"
#include "Views/Assistant/ApprovalCard.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace Velmora::Views {

class MiniSpinner;

// One tool call in the transcript: state icon, title, detail and duration, then the approval
// card or the Apple Ads buttons while a change waits. Updated in place as the call moves on.
class ActivityRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityRow)

public:
    // `store`, when given, is handed to the result widget (a term list tracks its terms through it).
    ActivityRow(const Assistant::AgentActivityEntry &activity, bool isAdsTool, Store::AppStore *store = nullptr,
                QWidget *parent = nullptr);

    void setActivity(const Assistant::AgentActivityEntry &activity);

    QLabel *titleLabel() const { return m_title; }
    QLabel *detailLabel() const { return m_detail; }
    QLabel *durationLabel() const { return m_duration; }
    MiniSpinner *spinner() const { return m_spinner; }
    ApprovalCard *approvalCard() const { return m_card; }
    AdsChangeButtons *adsButtons() const { return m_adsButtons; }
    // The chevron that shows or hides the call's widget, and the widget (none without one).
    QToolButton *widgetToggle() const { return m_toggle; }
    AgentWidgetView *widgetView() const { return m_widgetView; }
    void setShowsWidget(bool shows);

signals:
    void approveRequested(const QUuid &id);
    void declineRequested(const QUuid &id);
    void sendAdsChangeRequested(const QUuid &id);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshControls();
    void refreshToggle();

    Assistant::AgentActivityEntry m_activity;
    bool m_isAdsTool;
    QPointer<Store::AppStore> m_store;
    QWidget *m_iconBox;
    MiniSpinner *m_spinner;
    QLabel *m_icon;
    QLabel *m_title;
    QLabel *m_detail;
    QLabel *m_duration;
    QWidget *m_header;
    QToolButton *m_toggle;
    bool m_showsWidget = true;
    bool m_hovering = false;
    QVBoxLayout *m_below;
    QPointer<AgentWidgetView> m_widgetView;
    QPointer<ApprovalCard> m_card;
    QPointer<AdsChangeButtons> m_adsButtons;
};

} // namespace Velmora::Views
