/*
 * Shows a small popup with one button per choice and turns a click or a key press into that
 * choice's action. The buttons decline the arrow and Return keys, which then reach the popover; it
 * moves the focus along m_buttons or clicks the focused button. Mouse and keyboard so end in the
 * same clicked handler, which closes the popup before it runs the action. m_buttons keeps the
 * order of the choices, and both the show and the key handler walk it.
 */
#include "Views/Chrome/AddAppPopover.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

constexpr int popoverWidth = 220;

// One choice: symbol (16 wide) and title, the whole row clickable, lit while hovered or while the
// keyboard is on it.
class ChoiceButton final : public QAbstractButton
{
public:
    ChoiceButton(const QString &symbol, const QString &title, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol)
    {
        setText(title);
        // Makes Qt repaint the button when the pointer enters or leaves; the highlight in
        // paintEvent() reads underMouse() and would otherwise go stale.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The popover's width less its side margins of 6 each: 220 - 12 = 208. The height is one
        // text line, rounded up, plus 12.
        return QSize(popoverWidth - 12, qCeil(QFontMetricsF(font()).height()) + 12);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // The popover steps and takes the choices; a button alone would wrap round or ignore Return.
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        // An ignored key event goes on to the parent widget, which is how it arrives in
        // AddAppPopover::keyPressEvent().
        case Qt::Key_Enter: event->ignore(); return;
        default: QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(Palette::primary(palette()), isDown() ? 0.1 : 0.06));
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        if (hasFocus())
            FocusRing::draw(p, QRectF(rect()), 5, palette());
        const QColor ink = isEnabled() ? Palette::primary(palette()) : Palette::tertiary(palette());
        Symbols::draw(p, QRectF(8, 0, 16, height()), m_symbol, 13, ink);
        p.setFont(Typography::systemFont(13));
        p.setPen(ink);
        // The text starts at 32, after 8 of margin, the 16 wide symbol and a gap of 8; taking 40
        // off the width leaves 8 free on the right.
        p.drawText(QRectF(8 + 16 + 8, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
};

} // namespace

AddAppPopover::AddAppPopover(const QList<Choice> &choices, QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFixedWidth(popoverWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    for (const Choice &choice : choices) {
        auto *button = new ChoiceButton(choice.symbol, choice.title, this);
        // sizeHint() measures font(), so it has to be the font that paintEvent() draws with.
        button->setFont(Typography::systemFont(13));
        layout->addWidget(button);
        m_buttons.append(button);
        // A choice without an action stays visible but disabled, and the keyboard steps over it.
        button->setEnabled(bool(choice.action));
        // The handler keeps its own copy, because choice refers into the caller's list, which may
        // be gone by the time of the click.
        const std::function<void()> action = choice.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            // Closing hides the popup at once, so closed() is emitted before the action starts.
            close();
            if (action)
                action();
        });
    }
    adjustSize();
}

void AddAppPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

void AddAppPopover::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // Ready for the keyboard: the first choice that can be taken.
    for (QAbstractButton *button : std::as_const(m_buttons)) {
        if (button->isEnabled()) {
            button->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
}

void AddAppPopover::keyPressEvent(QKeyEvent *event)
{
    // Up and Down step through the choices that can be taken; Return takes the one with the keyboard.
    const int step = event->key() == Qt::Key_Down ? 1 : event->key() == Qt::Key_Up ? -1 : 0;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Stays -1 while no button has the focus; Down then starts at button 0, and Up finds nothing
    // to step to.
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i]->hasFocus())
            index = i;
    }
    if (enter && index >= 0) {
        m_buttons[index]->click();
        return event->accept();
    }
    // Other keys, and Return with no button focused, go to the base class, which closes a popup on
    // Escape.
    if (step == 0)
        return QFrame::keyPressEvent(event);
    // Skips disabled buttons and stops at the ends without wrapping. With button 1 of 0 to 2
    // disabled, Down moves from 0 to 2, and another Down leaves the focus on 2.
    for (qsizetype i = index + step; i >= 0 && i < m_buttons.size(); i += step) {
        if (m_buttons[i]->isEnabled()) {
            m_buttons[i]->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    event->accept();
}

void AddAppPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QPen(Palette::withOpacity(Palette::primary(palette()), 0.15), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 wide pen on pixel centres; on the bare edge, half of the
    // line would fall outside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace Velmora::Views
