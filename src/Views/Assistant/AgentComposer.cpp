/*
 * Binds an input field and a round button to the session's draft. Typing stores the text in the
 * session; draftChanged brings it back to the field and refreshes the placeholder and button, and
 * a comparison on each side keeps the two from answering each other forever. Return and the button
 * both lead to submit, which sends a non-blank draft while no turn runs; during a turn the button
 * stops it instead.
 */
#include "Views/Assistant/AgentComposer.h"

#include "Views/Assistant/AgentComposerField.h"
#include "Assistant/AgentSession.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace Velmora::Views {

AgentSendButton::AgentSendButton(QWidget *parent) : QAbstractButton(parent)
{
    setFixedSize(30, 30);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void AgentSendButton::setLook(bool isRunning, bool canSend)
{
    m_isRunning = isRunning;
    m_canSend = canSend;
    setToolTip(isRunning ? QStringLiteral("Stop") : QStringLiteral("Send"));
    // Enabled during a turn even with an empty draft, since the button then means Stop.
    setEnabled(isRunning || canSend);
    update();
}

void AgentSendButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal scale = m_hovering ? 1.07 : 1.0;
    painter.translate(15, 15);
    painter.scale(scale, scale);
    painter.translate(-15, -15);
    // Running is tested first, so the stop look wins even when the draft could be sent.
    const QColor fill = m_isRunning ? Palette::withOpacity(Palette::primary(pal), 0.14)
                        : m_canSend ? Palette::accent(pal)
                                    : Palette::withOpacity(Palette::primary(pal), 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(0, 0, 30, 30));
    if (m_isRunning) {
        painter.setBrush(Palette::withOpacity(Palette::primary(pal), 0.75));
        painter.drawRoundedRect(QRectF(10.5, 10.5, 9, 9), 2, 2);
    } else {
        Symbols::draw(painter, QRectF(0, 0, 30, 30), QStringLiteral("arrow.up"), 12,
                      m_canSend ? QColor(Qt::white) : Palette::secondary(pal));
    }
}

void AgentSendButton::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void AgentSendButton::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

// The session is held by reference and has to outlive the composer.
AgentComposer::AgentComposer(Assistant::AgentSession &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_area(new QWidget), m_field(new AgentComposerField),
      m_placeholder(new QLabel), m_button(new AgentSendButton)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(11, 10, 11, 10);
    row->setSpacing(8);
    auto *areaLayout = new QHBoxLayout(m_area);
    areaLayout->setContentsMargins(10, 8, 10, 8);
    areaLayout->addWidget(m_field);
    // The placeholder is in no layout. Parented after the field, it lies on top of it, and letting
    // mouse events through keeps the field clickable.
    m_placeholder->setParent(m_area);
    m_placeholder->setFont(Typography::systemFont(12.5));
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The 8 is the area's top margin and the 3 matches the field's own vertical inset, so the
    // placeholder lines up with the typed text.
    m_placeholder->move(11, 8 + 3);
    m_placeholder->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(palette()).name(QColor::HexArgb)));
    row->addWidget(m_area, 1, Qt::AlignBottom);
    row->addWidget(m_button, 0, Qt::AlignBottom);

    // Filled before the signals are connected, so loading the draft is not taken for typing.
    m_field->setPlainText(session.draft());
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_field->toPlainText() != m_session.draft())
            m_session.setDraft(m_field->toPlainText());
    });
    // The field only reports the height it wants, and this sets it. Rounding up keeps the last
    // line whole: 40.2 becomes 41.
    connect(m_field, &AgentComposerField::heightReported, this, [this](qreal height) { m_field->setFixedHeight(int(std::ceil(height))); });
    connect(m_field, &AgentComposerField::submitted, this, &AgentComposer::submit);
    connect(m_button, &QAbstractButton::clicked, this, &AgentComposer::press);
    connect(&session, &Assistant::AgentSession::draftChanged, this, [this] {
        // When the change came from typing, the texts already match and the cursor stays put.
        // Otherwise setPlainText moves it to the start, so it is sent to the end.
        if (m_field->toPlainText() != m_session.draft()) {
            m_field->setPlainText(m_session.draft());
            m_field->moveCursor(QTextCursor::End);
        }
        refresh();
    });
    connect(&session, &Assistant::AgentSession::isRunningChanged, this, &AgentComposer::refresh);
    refresh();
}

bool AgentComposer::canSend(const QString &draft)
{
    return !draft.trimmed().isEmpty();
}

void AgentComposer::focusField()
{
    m_field->setFocus(Qt::OtherFocusReason);
}

// Return during a turn does nothing, and the draft stays for later.
void AgentComposer::submit()
{
    if (canSend(m_session.draft()) && !m_session.isRunning())
        m_session.send(m_session.draft());
}

void AgentComposer::press()
{
    if (m_session.isRunning())
        m_session.stop();
    else
        submit();
}

void AgentComposer::refresh()
{
    const QString draft = m_session.draft();
    m_placeholder->setText(m_session.isRunning() ? QStringLiteral("Working\u2026") : QStringLiteral("Ask anything about your apps"));
    // No layout sizes this label, so it must be fitted again whenever its text changes.
    m_placeholder->adjustSize();
    m_placeholder->setVisible(draft.isEmpty());
    m_button->setLook(m_session.isRunning(), canSend(draft));
}

void AgentComposer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor primary = Palette::primary(palette());
    painter.setPen(QPen(Palette::withOpacity(primary, 0.08), 1));
    painter.setBrush(Palette::withOpacity(primary, 0.05));
    // The composer paints the area's background itself, behind the field. The half-pixel inset
    // puts the 1-wide outline on whole pixels.
    painter.drawRoundedRect(QRectF(m_area->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace Velmora::Views
