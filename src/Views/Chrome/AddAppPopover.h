#pragma once

#include <QFrame>
#include <QList>

#include <functional>

class QAbstractButton;

namespace Velmora::Views {

// The popover of the sidebar's Add App button: three ways to add an app. Choosing one closes the
// popover first and then runs its action.
class AddAppPopover final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddAppPopover)

public:
    struct Choice
    {
        QString symbol;
        QString title;
        std::function<void()> action;
    };

    explicit AddAppPopover(const QList<Choice> &choices, QWidget *parent = nullptr);

    QList<QAbstractButton *> buttons() const { return m_buttons; }

signals:
    // Emitted when the popover closes, by a choice or by a click outside it.
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QAbstractButton *> m_buttons;
};

} // namespace Velmora::Views
