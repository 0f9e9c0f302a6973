#pragma once

#include <QWidget>

#include <functional>

namespace Velmora::Views {

class SettingsLabel;

// A labelled stepper: the label (made from the value) at the leading end and a pair of small
// arrows at the trailing end that step the value by one within its range. With keyboard focus the
// Up and Down arrow keys step it. Dimmed and unchangeable while disabled; `stepped` reports the
// user's steps only.
class SettingsStepper final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStepper)

public:
    using LabelText = std::function<QString(int value)>;

    SettingsStepper(int value, int minimum, int maximum, LabelText labelText, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Shows another value without reporting it.
    void setValue(int value);
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // One step up (+1) or down (−1), as a click on an arrow does.
    void step(int direction);

    SettingsLabel *label() const { return m_label; }
    QWidget *arrows() const { return m_arrows; }

signals:
    void stepped(int value);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int m_value;
    int m_minimum;
    int m_maximum;
    LabelText m_labelText;
    SettingsLabel *m_label;
    QWidget *m_arrows;
};

} // namespace Velmora::Views
