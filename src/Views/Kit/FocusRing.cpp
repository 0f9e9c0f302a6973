#include "Views/Kit/FocusRing.h"

#include "Views/Kit/Palette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace Velmora::Views {

namespace {

// Which the person used last, the keyboard or a pointer. Focus that Qt moves on its own (a page
// hidden under the focused control hands focus to the next one, as Tab would) shows a ring only
// when the keyboard is what the person is using.
bool keyboardLast = true;

class InputWatch final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
            case Qt::Key_AltGr:
                break;
            default:
                keyboardLast = true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyboardLast = false;
            break;
        default:
            break;
        }
        return false;
    }
};

void watchInput()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new InputWatch(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchInput)

QColor FocusRing::color(const QPalette &palette, bool onAccent)
{
    // Text on an accent fill is white in both appearances.
    return onAccent ? QColor(Qt::white) : Palette::accent(palette);
}

void FocusRing::draw(QPainter &painter, const QRectF &rect, qreal radius, const QPalette &palette, bool onAccent)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(palette, onAccent), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FocusRing::isKeyboardReason(Qt::FocusReason reason)
{
    return (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) && keyboardLast;
}

bool FocusRing::keyboardUsedLast()
{
    return keyboardLast;
}

bool FocusRing::ringAfterFocusIn(Qt::FocusReason reason, bool shown)
{
    if (reason == Qt::MouseFocusReason)
        return false;
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return shown;
    return keyboardLast;
}

bool FocusRing::ringAfterFocusOut(Qt::FocusReason reason, bool shown)
{
    return (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) && shown;
}

FocusRingOverlay::FocusRingOverlay(QWidget *parent, qreal radius) : QWidget(parent), m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRingOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    FocusRing::draw(p, QRectF(rect()), m_radius, palette());
}

} // namespace Velmora::Views
