/*
 * Joins a label and two painted arrows around one integer. Clicks on the arrows and the arrow keys
 * both end in step(), which clamps, stores through setValue and then emits stepped(); setValue
 * alone emits nothing. The arrows keep no value of their own but read it and the limits from the
 * stepper at every paint, so a change of value has to repaint them.
 */
#include "Views/Settings/SettingsStepper.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Settings/SettingsLabel.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

// The two arrows: the upper half steps up, the lower half down.
class StepperArrows final : public QWidget
{
public:
    StepperArrows(SettingsStepper *stepper, QWidget *parent) : QWidget(parent), m_stepper(stepper)
    {
        setFixedSize(15, 22);
        setCursor(Qt::PointingHandCursor);
    }
    // Set by the stepper's focus handlers: the stepper holds the focus, but the ring is drawn
    // around the arrows.
    bool ring = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(ring ? Palette::withOpacity(Palette::accent(pal), 0.6)
                                 : Palette::withOpacity(Palette::primary(pal), 0.14),
                            ring ? 2 : 1));
        painter.setBrush(Palette::withOpacity(Palette::primary(pal), 0.06));
        painter.drawRoundedRect(bounds, 4, 4);
        painter.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.1), 1));
        painter.drawLine(QPointF(2, height() / 2.0), QPointF(width() - 2, height() / 2.0));
        const bool enabled = isEnabled();
        // An arrow dims when its direction has reached the limit, and both dim while disabled.
        // This matches step(), which does nothing in those cases.
        const auto colour = [&](bool can) {
            return enabled && can ? Palette::primary(pal) : Palette::tertiary(pal);
        };
        const QRectF upper(0, 0, width(), height() / 2.0);
        const QRectF lower(0, height() / 2.0, width(), height() / 2.0);
        Symbols::draw(painter, upper, QStringLiteral("chevron.up"), 7,
                      colour(m_stepper->value() < m_stepper->maximum()));
        Symbols::draw(painter, lower, QStringLiteral("chevron.down"), 7,
                      colour(m_stepper->value() > m_stepper->minimum()));
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Letting go outside the arrows cancels the click.
        if (!rect().contains(event->position().toPoint()))
            return;
        // With a height of 22 the halves meet at 11: a release at 10.9 steps up and one at 11
        // steps down.
        m_stepper->step(event->position().y() < height() / 2.0 ? 1 : -1);
    }

private:
    SettingsStepper *m_stepper;
};

} // namespace

// The minimum must not exceed the maximum, because step() passes both to std::clamp. The label
// function must be callable, as it is called right here and again for each new value.
SettingsStepper::SettingsStepper(int value, int minimum, int maximum, LabelText labelText, QWidget *parent)
    : QWidget(parent), m_value(value), m_minimum(minimum), m_maximum(maximum), m_labelText(std::move(labelText))
{
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The parameter has been moved from by now, so the text has to come from the member.
    m_label = new SettingsLabel(m_labelText(value), 13, QFont::Normal, PaletteRole::primary, this);
    row->addWidget(m_label);
    row->addStretch(1);
    m_arrows = new StepperArrows(this, this);
    row->addWidget(m_arrows);
    setAccessibleName(m_label->text());
    Accessibility::describe(this, QAccessible::SpinBox, {}, [this] { return QString::number(m_value); });
}

void SettingsStepper::setValue(int value)
{
    // Stored as given, without clamping; only step() applies the range. With a range of 1 to 10
    // and a value of 15, the next step in either direction lands on 10.
    m_value = value;
    m_label->setSourceText(m_labelText(value));
    // The accessible name repeats the label, so both have to change together.
    setAccessibleName(m_label->text());
    m_arrows->update();
}

void SettingsStepper::step(int direction)
{
    if (!isEnabled())
        return;
    // At 5 in a range of 1 to 5, a step up gives 6, is clamped back to 5 and ends below without a
    // signal.
    const int next = std::clamp(m_value + direction, m_minimum, m_maximum);
    if (next == m_value)
        return;
    // Comes before the signal, so a slot that reads value() gets the new number.
    setValue(next);
    emit stepped(next);
}

void SettingsStepper::keyPressEvent(QKeyEvent *event)
{
    // The key is used up even at a limit, where step() changes nothing; other keys go to the base
    // class.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right) {
        step(1);
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left) {
        step(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsStepper::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Also arrives when a parent is disabled. The label has a bound colour and must be told, while
    // the arrows look at their state when they paint.
    if (event->type() == QEvent::EnabledChange)
        m_label->setColour(isEnabled() ? PaletteRole::primary : PaletteRole::tertiary);
}

void SettingsStepper::focusInEvent(QFocusEvent *event)
{
    // The cast holds because the constructor stores a StepperArrows in m_arrows and nothing
    // reassigns it. The member is a plain QWidget since that class is local to this file.
    static_cast<StepperArrows *>(m_arrows)->ring =
        FocusRing::isKeyboardReason(event->reason());
    m_arrows->update();
    QWidget::focusInEvent(event);
}

void SettingsStepper::focusOutEvent(QFocusEvent *event)
{
    static_cast<StepperArrows *>(m_arrows)->ring = false;
    m_arrows->update();
    QWidget::focusOutEvent(event);
}

} // namespace Velmora::Views
