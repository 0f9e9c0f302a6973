#pragma once

#include "Assistant/AgentEntry.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class ActivityRow;
class MarkdownView;
class TypingDots;

// The row of one transcript entry, built once and updated in place as the entry changes.
class AgentEntryView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentEntryView)

public:
    AgentEntryView(const Assistant::AgentEntry &entry, bool isAdsTool, Store::AppStore *store = nullptr,
                   QWidget *parent = nullptr);

    QUuid entryId() const { return m_id; }
    // The same entry, changed; a failure shows "Try again" only while it `offersRetry` (the
    // session's retryable notice, with nothing running).
    void setEntry(const Assistant::AgentEntry &entry, bool offersRetry);

    MarkdownView *markdownView() const { return m_markdown; }
    TypingDots *typingDots() const { return m_dots; }
    ActivityRow *activityRow() const { return m_activity; }
    QPushButton *retryButton() const { return m_retry; }

signals:
    void retryRequested();
    void approveRequested(const QUuid &id);
    void declineRequested(const QUuid &id);
    void sendAdsChangeRequested(const QUuid &id);

private:
    void buildUser(const Assistant::AgentUserEntry &entry);
    void buildReply();
    void buildNotice(const Assistant::AgentNoticeEntry &entry);
    void buildActivity(const Assistant::AgentActivityEntry &entry, bool isAdsTool, Store::AppStore *store);

    QUuid m_id;
    MarkdownView *m_markdown = nullptr;
    TypingDots *m_dots = nullptr;
    ActivityRow *m_activity = nullptr;
    QLabel *m_noticeText = nullptr;
    QPushButton *m_retry = nullptr;
    bool m_isFailure = false;
};

// The assistant mark beside three pulsing dots, while the assistant thinks.
class AgentThinkingRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentThinkingRow)

public:
    explicit AgentThinkingRow(QWidget *parent = nullptr);
};

} // namespace Velmora::Views
