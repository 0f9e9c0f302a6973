#pragma once

#include <QPushButton>

namespace Velmora::Views {

// The push buttons of the settings window: prominent (filled with the accent colour, white title)
// for a section's primary action, bordered for the others, destructive (bordered, title in the
// colour of failures) for removals. A ring shows keyboard focus.
class SettingsButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsButton)

public:
    enum class Look { prominent, bordered, destructive };

    SettingsButton(const QString &title, Look look, QWidget *parent = nullptr);

    Look look() const { return m_look; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    Look m_look;
    bool m_keyboardFocus = false;
};

} // namespace Velmora::Views
