/*
 * Shows an assistant session as a card and passes the user's actions back to it. The session owns
 * the entries: its three change signals all lead to one sync pass, which makes, updates, reorders
 * and drops rows until they match. Scroll samples decide whether the transcript is pinned to its
 * end, and both sync and a changed scroll range follow the end while it is. The shown size is
 * computed from the stored size, the drag in progress and the dock's bounds, and a finished drag
 * is written to the defaults. The session and the workspace are held by reference, so both must
 * outlive the panel.
 */
#include "Views/Assistant/AgentPanel.h"

#include "Views/Assistant/AgentComposer.h"
#include "Views/Assistant/AgentEmptyState.h"
#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/AgentMarks.h"
#include "Views/Assistant/AgentPanelParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include "Assistant/AgentSession.h"
#include "Model/UserDefaults.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

namespace Velmora::Views {

using namespace Assistant;

namespace {

// A hairline between the panel's parts.
class PanelDivider final : public QWidget
{
public:
    PanelDivider() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The two factors give an opacity of 0.06.
        painter.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.12 * 0.5));
    }
};

} // namespace

AgentPanel::AgentPanel(AgentSession &session, AgentPanelSources sources, QWidget *parent)
    : QWidget(parent), m_session(session), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("assistantPanel"));
    // Must come before applySize(), which reads the stored size through this pointer.
    if (!m_sources.defaults)
        m_sources.defaults = Model::UserDefaults::standard();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(new PanelDivider);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("assistantTranscript"));
    m_scroll->setAccessibleName(tr("Conversation"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(13, 12, 13, 12);
    m_column->setSpacing(13);
    // The fixed widgets go in first and sync() inserts rows ahead of them, so an entry's index is
    // also its row's index in this layout.
    m_thinking = new AgentThinkingRow;
    m_column->addWidget(m_thinking);
    m_empty = new AgentEmptyState(m_sources.workspace);
    m_column->addWidget(m_empty);
    auto *bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("assistant.bottom"));
    bottom->setFixedHeight(1);
    m_column->addWidget(bottom);
    // Takes up the spare height, so a short conversation stays at the top.
    m_column->addStretch(1);
    m_scroll->setWidget(content);
    column->addWidget(m_scroll, 1);
    column->addWidget(new PanelDivider);
    m_composer = new AgentComposer(session);
    column->addWidget(m_composer);

    // The grip is a child of the panel but not in its layout, so it can lie over the header's
    // corner; raise() puts it above the widgets added before it.
    m_grip = new ResizeGrip(this);
    m_grip->move(0, 0);
    m_grip->raise();
    connect(m_grip, &ResizeGrip::dragged, this, &AgentPanel::trackResize);
    connect(m_grip, &ResizeGrip::dragEnded, this, &AgentPanel::commitResize);

    connect(m_empty, &AgentEmptyState::picked, this, [this](const QString &text) { m_session.send(text); });
    connect(&session, &AgentSession::entriesChanged, this, &AgentPanel::sync);
    connect(&session, &AgentSession::revisionChanged, this, &AgentPanel::sync);
    connect(&session, &AgentSession::isRunningChanged, this, &AgentPanel::sync);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &AgentPanel::sampleScroll);
    // Sampling comes first so that the pin is decided for the new range before any scrolling.
    // Moving the bar then samples again through valueChanged.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        sampleScroll();
        // New content (a reply growing, a row changing) keeps the end in view while pinned.
        if (m_pinned)
            scrollToBottom();
    });

    // Entries that already exist are counted here, so the first sync() does not take them for
    // newly sent messages.
    m_entryCount = session.entries().size();
    sync();
    applySize();
}

QWidget *AgentPanel::buildHeader()
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 9, 12, 9);
    row->setSpacing(8);
    row->addWidget(new AgentMark(17, Palette::accent(palette())));
    auto *title = new QLabel(tr("Assistant"));
    title->setFont(Typography::systemFont(12.5, QFont::DemiBold));
    row->addWidget(title);
    row->addSpacing(6);
    row->addStretch(1);
    m_newConversation = new HeaderButton(QStringLiteral("square.and.pencil"), tr("New conversation"));
    connect(m_newConversation, &HeaderButton::clicked, this, &AgentPanel::startNewConversation);
    row->addWidget(m_newConversation);
    m_close = new HeaderButton(QStringLiteral("xmark"), tr("Close"));
    connect(m_close, &HeaderButton::clicked, this, &AgentPanel::closeRequested);
    row->addWidget(m_close);
    return header;
}

// Makes the row for an entry that has none yet and registers it under the entry's id. The row has
// no place until sync() inserts it in the column, and its requests go to the session with the id
// the row supplies.
AgentEntryView *AgentPanel::makeRow(const QUuid &id, int index)
{
    const AgentEntry &entry = m_session.entries().at(index);
    bool isAds = false;
    // Only activity entries name a tool, and without the callback no row counts as an ads row.
    if (const auto *activity = std::get_if<AgentActivityEntry>(&entry))
        isAds = m_sources.isAdsTool && m_sources.isAdsTool(activity->tool);
    auto *view = new AgentEntryView(entry, isAds, &m_sources.workspace.store);
    ++m_rowsBuilt;
    connect(view, &AgentEntryView::retryRequested, this, [this] { m_session.retry(); });
    connect(view, &AgentEntryView::approveRequested, this, [this](const QUuid &entryId) { m_session.approve(entryId); });
    connect(view, &AgentEntryView::declineRequested, this, [this](const QUuid &entryId) { m_session.decline(entryId); });
    connect(view, &AgentEntryView::sendAdsChangeRequested, this, [this](const QUuid &entryId) {
        // Nothing waits on the send: its outcome arrives as the entry's new state.
        QCoro::Task<> sending = m_session.sendAdsChange(entryId);
        // A QCoro task starts when called and runs on after its handle is gone, so letting this
        // local end does not cancel the send.
        Q_UNUSED(sending);
    });
    m_rows.insert(id, view);
    return view;
}

// Brings rows, placeholders and pin in line with the session. It can run at any time and as often
// as signals arrive, since existing rows are reused and only those out of place are moved.
void AgentPanel::sync()
{
    const QList<AgentEntry> &entries = m_session.entries();
    const std::optional<QUuid> retryable = m_session.retryableNotice();
    QSet<QUuid> live;
    for (int index = 0; index < entries.size(); ++index) {
        const QUuid id = entryId(entries.at(index));
        live.insert(id);
        AgentEntryView *view = m_rows.value(id);
        if (!view)
            view = makeRow(id, index);
        // With no retryable notice the optional is empty and equals no id, so no row is marked.
        view->setEntry(entries.at(index), id == retryable);
        // A stale row may still sit in the column here. If A and B become just B, B moves from 1
        // to 0, A slides to 1, and the loop below removes A.
        if (m_column->indexOf(view) != index) {
            m_column->removeWidget(view);
            m_column->insertWidget(index, view);
        }
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (live.contains(it.key())) {
            ++it;
            continue;
        }
        // Later: the row may be the sender of the press that removed it ("Try again").
        m_column->removeWidget(it.value());
        it.value()->hide();
        it.value()->deleteLater();
        it = m_rows.erase(it);
    }
    m_thinking->setVisible(!entries.isEmpty() && m_session.isThinking());
    m_empty->setVisible(entries.isEmpty());
    m_newConversation->setVisible(!entries.isEmpty());

    const qsizetype count = entries.size();
    // Only growth that ends in a user entry pins again; a growing reply leaves a reader who
    // scrolled up where they are.
    if (count > m_entryCount && std::holds_alternative<AgentUserEntry>(entries.last())) {
        // A message of the user's brings the transcript back to its end.
        m_pinned = true;
    }
    m_entryCount = count;
    // The layout may not have taken in the new rows yet; when it does, the range changes and the
    // rangeChanged handler scrolls again.
    if (m_pinned)
        scrollToBottom();
}

void AgentPanel::sampleScroll()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // The sample holds offset, content height and viewport height. A maximum of 600 with a page
    // step of 400 means content 1000 high, whose end is in view at offset 600.
    const ScrollSample next{qreal(bar->value()), qreal(bar->maximum() + bar->pageStep()), qreal(bar->pageStep())};
    m_pinned = pinnedToBottom(m_sample, next, m_pinned);
    m_sample = next;
}

void AgentPanel::scrollToBottom()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    bar->setValue(bar->maximum());
}

QSizeF AgentPanel::storedSize() const
{
    // Each side falls back to its default separately, so one missing value does not discard the
    // other.
    return {m_sources.defaults->doubleValue(widthKey).value_or(AgentPanelSize::defaultWidth),
            m_sources.defaults->doubleValue(heightKey).value_or(AgentPanelSize::defaultHeight)};
}

QSize AgentPanel::shownSize() const
{
    return AgentPanelSize::shown(storedSize(), m_drag, m_bounds);
}

void AgentPanel::setBounds(QSizeF bounds)
{
    m_bounds = bounds;
    applySize();
}

void AgentPanel::trackResize(QSizeF change)
{
    // The change is the total since the press, so it replaces the previous one instead of adding
    // to it.
    m_drag = change;
    applySize();
}

void AgentPanel::commitResize()
{
    // Read while m_drag still holds the change. Clearing it first would save the old size, and
    // keeping it after saving would count the drag twice.
    const QSize size = shownSize();
    m_sources.defaults->setValue(widthKey, size.width());
    m_sources.defaults->setValue(heightKey, size.height());
    m_drag = QSizeF(0, 0);
    applySize();
}

void AgentPanel::applySize()
{
    const QSize size = shownSize();
    // The minimum is compared too, because a widget can have the right size without being fixed to
    // it. Returning here also keeps sizeChanged() from firing when nothing changed.
    if (size == this->size() && minimumSize() == size)
        return;
    setFixedSize(size);
    emit sizeChanged();
}

void AgentPanel::startNewConversation()
{
    m_session.newConversation();
    focusComposer();
}

void AgentPanel::focusComposer()
{
    m_composer->focusField();
}

void AgentPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Insetting by half the pen's width keeps the whole 1-wide border inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Palette::withOpacity(Palette::primary(palette()), 0.11), 1));
    painter.setBrush(palette().color(QPalette::Window));
    painter.drawRoundedRect(box, 16, 16);
}

void AgentPanel::keyPressEvent(QKeyEvent *event)
{
    // Other keys, and Escape with a modifier, go to the base class, which leaves them for the
    // parent widget.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return QWidget::keyPressEvent(event);
    // Escape first stops a running turn; with nothing running it closes the panel.
    if (m_session.isRunning())
        m_session.stop();
    else
        emit closeRequested();
    event->accept();
}

void AgentPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing starts at the end of the transcript, wherever the user had scrolled before.
    m_pinned = true;
    scrollToBottom();
    focusComposer();
}

void AgentPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_grip->raise();
}

} // namespace Velmora::Views
