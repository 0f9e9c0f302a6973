#pragma once

#include "Views/Settings/SettingsContext.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace Velmora::Views {

class SettingsView;

// The one settings window of the application. The application keeps one of these and calls show()
// for "Settings…" (Ctrl+,) and for every "Connect in Settings" link: an open window comes forward
// as it is, a closed one is built anew on its first tab. Each time, the appearance setting is
// applied first. Escape or Ctrl+W closes the window.
class SettingsWindow final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsWindow)

public:
    explicit SettingsWindow(const SettingsContext &context, QObject *parent = nullptr);
    ~SettingsWindow() override;

    void show();
    // Closes the window when it is open.
    void close();

    // The window and its content while the window is open; null otherwise.
    QWidget *window() const { return m_window.data(); }
    SettingsView *view() const { return m_view.data(); }

signals:
    // The window was built anew (each time it opens after being closed).
    void windowCreated(QWidget *window);

private:
    SettingsContext m_context;
    QPointer<QWidget> m_window;
    QPointer<SettingsView> m_view;
};

} // namespace Velmora::Views
