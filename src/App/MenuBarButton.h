#pragma once

#include <QWidget>

#include <functional>

namespace Velmora::App {

// One row of the tray panel: a symbol and a title, highlighted under the pointer while enabled.
class MenuBarButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarButton)

public:
    MenuBarButton(const QString &title, const QString &symbol, std::function<void()> action, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    bool isHovering() const { return m_hovering; }
    // Runs the action when enabled (a click or a test).
    void trigger();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_title;
    QString m_symbol;
    std::function<void()> m_action;
    bool m_hovering = false;
};

} // namespace Velmora::App
