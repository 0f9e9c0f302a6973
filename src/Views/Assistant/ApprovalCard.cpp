/*
 * Asks the user for one decision and reports it as a signal. An approval card stacks the request's
 * summary, its detail lines and a row of two buttons over a tinted, rounded background; the ads
 * buttons are such a row alone. Both build their buttons with the same helper and tie them
 * together, so that the first press disables the pair and then emits the matching signal. Nothing
 * here enables the buttons again, so asking anew takes a new widget.
 */
#include "Views/Assistant/ApprovalCard.h"

#include "Views/Assistant/AgentActivityText.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The button has no parent until a layout takes it. With a colour it is filled, at 45% opacity
// while disabled; that shade is written with its alpha because the plain colour name would drop
// it.
QPushButton *smallButton(const QString &text, const std::optional<QColor> &prominent)
{
    auto *button = new QPushButton(text);
    button->setFont(Typography::systemFont(11));
    button->setCursor(Qt::PointingHandCursor);
    if (prominent)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; padding: 3px 10px; }"
                                             "QPushButton:disabled { background: %2; }")
                                  .arg(prominent->name(), Palette::withOpacity(*prominent, 0.45).name(QColor::HexArgb)));
    else
        button->setStyleSheet(QStringLiteral("QPushButton { padding: 3px 10px; }"));
    return button;
}

// Both buttons go dark at the first press, before the action runs.
void actOnce(QPushButton *pressed, QPushButton *other, const std::function<void()> &action)
{
    // The pressed button is the connection's context, so the connection ends with it. The other
    // one is a bare pointer and has to live as long, which holds for two buttons of one widget.
    QObject::connect(pressed, &QPushButton::clicked, pressed, [pressed, other, action] {
        if (!pressed->isEnabled())
            return;
        pressed->setEnabled(false);
        other->setEnabled(false);
        // Comes last: directly connected receivers run inside this call, and nothing here touches
        // the buttons after them.
        action();
    });
}

} // namespace

ApprovalCard::ApprovalCard(const Assistant::AgentApprovalRequest &request, QWidget *parent)
    : QWidget(parent), m_destructive(request.isDestructive)
{
    // Goes into the button's style sheet once, while paintEvent reads the palette afresh at each
    // repaint.
    const QColor tint = m_destructive ? Palette::poor() : Palette::accent(palette());
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);

    auto *summary = new QLabel(request.summary);
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    summary->setFont(Typography::systemFont(12.5, QFont::Medium));
    stack->addWidget(summary);

    const ApprovalDetailLines lines = approvalDetailLines(request.details);
    // The closing line about further details appears only along with shown ones; without any, no
    // empty layout takes up spacing.
    if (!lines.shown.isEmpty()) {
        auto *details = new QVBoxLayout;
        details->setSpacing(2);
        for (const QString &detail : lines.shown) {
            auto *label = new QLabel(detail);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setFont(Typography::systemFont(11));
            label->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(palette()).name(QColor::HexArgb)));
            details->addWidget(label);
        }
        if (lines.more) {
            auto *more = new QLabel(*lines.more);
            more->setFont(Typography::systemFont(10));
            more->setStyleSheet(QStringLiteral("color: %1").arg(Palette::tertiary(palette()).name(QColor::HexArgb)));
            details->addWidget(more);
        }
        stack->addLayout(details);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_approve = smallButton(m_destructive ? QStringLiteral("Delete") : QStringLiteral("Do it"), tint);
    m_decline = smallButton(QStringLiteral("Not now"), std::nullopt);
    buttons->addWidget(m_approve);
    buttons->addWidget(m_decline);
    buttons->addStretch(1);
    stack->addLayout(buttons);
    actOnce(m_approve, m_decline, [this] { emit approved(); });
    actOnce(m_decline, m_approve, [this] { emit declined(); });
}

void ApprovalCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_destructive ? Palette::poor() : Palette::accent(palette());
    painter.setPen(QPen(Palette::withOpacity(tint, 0.35), 1));
    painter.setBrush(Palette::withOpacity(tint, 0.07));
    // Half a pixel in on each side keeps the 1-pixel outline whole: at width 200 its centre runs
    // from 0.5 to 199.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

AdsChangeButtons::AdsChangeButtons(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_send = smallButton(QStringLiteral("Send to Apple"), Palette::accent(palette()));
    m_discard = smallButton(QStringLiteral("Discard"), std::nullopt);
    row->addWidget(m_send);
    row->addWidget(m_discard);
    row->addStretch(1);
    actOnce(m_send, m_discard, [this] { emit sendRequested(); });
    actOnce(m_discard, m_send, [this] { emit discardRequested(); });
}

} // namespace Velmora::Views
