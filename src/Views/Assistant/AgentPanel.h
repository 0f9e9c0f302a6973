#pragma once

#include "Store/Workspace.h"
#include "Views/Assistant/AgentPanelRules.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace Velmora::Assistant {
class AgentSession;
}
namespace Velmora::Model {
class UserDefaults;
}
namespace Velmora::Store {
class AppStore;
}
namespace Velmora::SearchAds {
class ASAStore;
}

namespace Velmora::Views {

class AgentComposer;
class AgentEmptyState;
class AgentEntryView;
class AgentThinkingRow;
class HeaderButton;
class ResizeGrip;

// What the assistant's views read besides the session.
struct AgentPanelSources
{
    Store::Workspace &workspace;
    // Where the panel's size is kept; none: the standard user defaults.
    std::shared_ptr<Model::UserDefaults> defaults;
    // Whether the tool of that name proposes Apple Ads changes.
    std::function<bool(const QString &tool)> isAdsTool;
};

// The assistant's chat card: header, transcript and composer. Rows are made once per entry (keyed
// by its id) and updated in place as the session's revision moves; the transcript follows its end
// until the user scrolls away. The grip in the top-left corner resizes it; the size is kept.
class AgentPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentPanel)

public:
    static inline const QString widthKey = QStringLiteral("assistant.panelWidth");
    static inline const QString heightKey = QStringLiteral("assistant.panelHeight");

    AgentPanel(Assistant::AgentSession &session, AgentPanelSources sources, QWidget *parent = nullptr);

    // The area the dock has, which caps the panel's size.
    void setBounds(QSizeF bounds);
    QSize shownSize() const;
    // Resizing by the grip: the change while dragging, then the end of the drag.
    void trackResize(QSizeF change);
    void commitResize();

    void startNewConversation();
    void focusComposer();

    bool isPinnedToBottom() const { return m_pinned; }
    QScrollArea *transcript() const { return m_scroll; }
    AgentComposer *composer() const { return m_composer; }
    AgentEmptyState *emptyState() const { return m_empty; }
    AgentThinkingRow *thinkingRow() const { return m_thinking; }
    HeaderButton *newConversationButton() const { return m_newConversation; }
    HeaderButton *closeButton() const { return m_close; }
    ResizeGrip *grip() const { return m_grip; }
    AgentEntryView *row(const QUuid &entryId) const { return m_rows.value(entryId); }
    // Rows made since the panel was built (a row is made once per entry).
    int rowsBuilt() const { return m_rowsBuilt; }

signals:
    void closeRequested();
    void sizeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    void sync();
    AgentEntryView *makeRow(const QUuid &id, int index);
    void sampleScroll();
    void scrollToBottom();
    void applySize();
    QSizeF storedSize() const;

    Assistant::AgentSession &m_session;
    AgentPanelSources m_sources;
    QSizeF m_bounds{10000, 10000};
    QSizeF m_drag{0, 0};
    bool m_pinned = true;
    ScrollSample m_sample;
    qsizetype m_entryCount = 0;
    int m_rowsBuilt = 0;

    HeaderButton *m_newConversation = nullptr;
    HeaderButton *m_close = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_column = nullptr;
    QHash<QUuid, AgentEntryView *> m_rows;
    AgentThinkingRow *m_thinking = nullptr;
    AgentEmptyState *m_empty = nullptr;
    AgentComposer *m_composer = nullptr;
    ResizeGrip *m_grip = nullptr;
};

} // namespace Velmora::Views
