#pragma once

#include <QPointer>
#include <QWidget>

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class AppIconView;

// One tracked app in the sidebar's list: its icon, its name (with a "TEST" badge for a test app)
// and a caption with the device or "Test app". The row only draws; the sidebar acts on its clicks
// and keys (Return or Space choose the app, Up and Down step through the list).
class AppSidebarRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSidebarRow)

public:
    // Height of a row with its list insets.
    static constexpr int rowHeight = 48;

    explicit AppSidebarRow(Model::TrackedApp *app, QWidget *parent = nullptr);

    Model::TrackedApp *app() const { return m_app.data(); }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    // The caption's symbol and text: "hammer" and "Test app" for a test app, else "iphone" and
    // the app's device label.
    static QString captionSymbol(const Model::TrackedApp &app);
    static QString captionText(const Model::TrackedApp &app);

    // Re-reads the app (name, icon address, test flag, device).
    void refresh();

    QSize sizeHint() const override;

signals:
    void clicked();
    void contextMenuRequested(const QPoint &globalPos);
    // Up (-1) or Down (+1) pressed while the row has the keyboard.
    void stepRequested(int delta);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QPointer<Model::TrackedApp> m_app;
    AppIconView *m_icon = nullptr;
    QString m_iconURL;
    QString m_iconName;
    bool m_selected = false;
    bool m_ringShown = false;
};

} // namespace Velmora::Views
