/*
 * Lays a widget over the workspace area that holds a round button and, while the session is open,
 * a panel above it. Changes of the session's open state, the settings or the configuration lead to
 * refresh(), which creates or discards the panel and then calls relayout() to place everything and
 * cut the mask. The open state lives in the session, so toggle() and close() only write it there
 * and the panel follows through isOpenChanged. An event filter on the area keeps the geometry in
 * step.
 */
#include "Views/Assistant/AgentDock.h"

#include "Views/Assistant/AgentBubbleButton.h"
#include "Views/Kit/Palette.h"
#include "Views/Shell/NotificationCenter.h"

#include "Assistant/AgentSession.h"
#include "Model/AppSettings.h"
#include "Services/LLMService.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

namespace {

// Soft shadows are drawn by the dock under the button and the panel; these margins hold them.
const QMargins panelShadow(12, 6, 12, 18);
const QMargins buttonShadow(8, 6, 8, 10);

// Stacks translucent rounded rectangles from the widest to the tightest, so their overlap darkens
// toward the shape. With spread 12 and down 10, the outermost ring reaches 7.2 pixels past the
// sides and 17.2 below, which the 18 of panelShadow still holds; a larger spread or offset needs
// larger margins.
void paintShadow(QPainter &painter, const QRectF &shape, qreal radius, qreal spread, qreal down, qreal opacity)
{
    painter.setPen(Qt::NoPen);
    const int steps = int(spread);
    for (int i = steps; i >= 1; --i) {
        const qreal t = qreal(i) / steps;
        // The alpha fades with the square of the distance: for spread 12 and opacity 0.24 the
        // innermost ring gets 12 of 255 and the outermost, where t is 1, gets 0.
        painter.setBrush(QColor(0, 0, 0, int(255 * opacity * (1 - t) * (1 - t) / steps * 3)));
        const QRectF ring = shape.adjusted(-i * 0.6, -i * 0.6 + down * 0.5, i * 0.6, i * 0.6 + down);
        painter.drawRoundedRect(ring, radius + i * 0.6, radius + i * 0.6);
    }
}

// Repaints `region` (in `widget`'s coordinates) of the widget and of every visible widget inside it.
// Updating a parent alone does not repaint its opaque children, so a page under the dock would keep
// what the dock drew there.
void repaintBeneath(QWidget *widget, const QRegion &region, const QWidget *dock)
{
    widget->update(region);
    const QList<QWidget *> children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // A window's pos() is not relative to this widget, so the translation below would not hold
        // for it.
        if (child == dock || child->isWindow() || !child->isVisible())
            continue;
        const QRegion inside = region.translated(-child->pos()) & child->rect();
        if (!inside.isEmpty())
            repaintBeneath(child, inside, dock);
    }
}

} // namespace

AgentDock::AgentDock(Assistant::AgentSession &session, Model::AppSettings &settings, AgentPanelSources sources,
                     bool configured, QWidget *area, Environment environment)
    : QWidget(area->parentWidget()), m_session(session), m_settings(settings), m_sources(std::move(sources)),
      m_configured(configured), m_area(area), m_environment(std::move(environment))
{
    setObjectName(QStringLiteral("assistantDock"));
    if (!m_environment.hostedAvailable)
        m_environment.hostedAvailable = [] { return Services::LLMService::hostedAvailable(); };
    if (!m_environment.capture)
        m_environment.capture = [](const QString &event, const Model::AnalyticsProperties &properties) {
            Model::capture(event, properties);
        };
    // m_button has no initial value, and refresh() and relayout() use it unchecked, so it must
    // exist before either runs.
    m_button = new AgentBubbleButton(this);
    connect(m_button, &AgentBubbleButton::clicked, this, &AgentDock::toggle);
    area->installEventFilter(this);

    connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted, this, [this](const QString &name) {
        if (name == NotificationCenter::toggleAssistant) {
            // While the assistant is off the request is dropped; otherwise the session would open
            // with no dock to show it.
            if (isOn())
                toggle();
        } else if (name == NotificationCenter::assistantConfigurationChanged) {
            reread();
            refresh();
        }
    });
    connect(&settings, &Model::AppSettings::assistantEnabledChanged, this, [this] {
        reread();
        // Without this the session would stay open behind a hidden dock, and the panel would come
        // back by itself once the assistant is enabled again.
        if (!m_settings.assistantEnabled() && m_session.isOpen())
            m_session.setOpen(false);
        refresh();
    });
    connect(&session, &Assistant::AgentSession::isOpenChanged, this, &AgentDock::refresh);
    connect(&session, &Assistant::AgentSession::isRunningChanged, this,
            [this] { m_button->setRunning(m_session.isRunning()); });
    m_button->setRunning(session.isRunning());
    refresh();
}

bool AgentDock::isOn() const
{
    return m_settings.assistantEnabled() && m_configured;
}

void AgentDock::reread()
{
    m_configured = m_environment.hostedAvailable();
}

void AgentDock::toggle()
{
    m_session.setOpen(!m_session.isOpen());
    // The state is read again after the write, so a closing is not counted.
    if (m_session.isOpen())
        m_environment.capture(QStringLiteral("assistant_opened"), {});
}

void AgentDock::close()
{
    m_session.setOpen(false);
}

void AgentDock::refresh()
{
    const bool on = isOn();
    const bool open = on && m_session.isOpen();
    m_button->setOpen(m_session.isOpen());
    if (open && !m_panel) {
        // A fresh panel each time it opens: its size drag, focus and scroll state start anew.
        m_panel = new AgentPanel(m_session, m_sources, this);
        connect(m_panel, &AgentPanel::closeRequested, this, &AgentDock::close);
        connect(m_panel, &AgentPanel::sizeChanged, this, &AgentDock::relayout);
    } else if (!open && m_panel) {
        m_panel->hide();
        // The close request comes from the panel itself, which may still be running its signal, so
        // deletion waits for the event loop. The pointer is cleared at once so that relayout() no
        // longer makes room for the panel.
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    // Runs before anything is shown, so the dock and a new panel appear already in place.
    relayout();
    setVisible(on);
    if (m_panel && on)
        m_panel->show();
}

void AgentDock::relayout()
{
    if (!m_area)
        return;
    // The dock and the area share a parent, so the area's geometry can be taken over unchanged.
    setGeometry(m_area->geometry());
    raise();
    const QSize area = size();
    const int right = area.width() - trailingInset;
    const QRect buttonRect(right - AgentBubbleButton::diameter, area.height() - bottomInset - AgentBubbleButton::diameter,
                           AgentBubbleButton::diameter, AgentBubbleButton::diameter);
    m_button->setGeometry(buttonRect.adjusted(-2, -2, 2, 2));
    QRegion mask(buttonRect.marginsAdded(buttonShadow), QRegion::Ellipse);
    if (m_panel) {
        m_panel->setBounds(QSizeF(area));
        const QSize panelSize = m_panel->shownSize();
        const QRect panelRect(right - panelSize.width(), buttonRect.top() - spacing - panelSize.height(),
                              panelSize.width(), panelSize.height());
        m_panel->setGeometry(panelRect);
        mask += panelRect.marginsAdded(panelShadow);
    }
    // Only the button, the panel and their shadows take clicks; the workspace stays usable around them.
    const QRegion givenUp = this->mask() - mask;
    // The region given up is taken from the old mask before this line replaces it; computed
    // afterwards it would be empty.
    setMask(mask);
    update();
    if (!givenUp.isEmpty() && isVisible())
        repaintBeneath(m_area, givenUp.translated(pos() - m_area->pos()), this);
}

bool AgentDock::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        relayout();
    return QWidget::eventFilter(watched, event);
}

void AgentDock::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_panel)
        paintShadow(painter, QRectF(m_panel->geometry()), 16, 12, 10, 0.24);
    // The inset of 3 takes off the 2 pixels relayout() adds around the button and one more, so the
    // shadow starts just inside the button's edge.
    if (m_button->isVisible())
        paintShadow(painter, QRectF(m_button->geometry()).adjusted(3, 3, -3, -3), 22, 7, 3, m_button->underMouse() ? 0.26 : 0.18);
}

} // namespace Velmora::Views
