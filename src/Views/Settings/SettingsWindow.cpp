/*
 * Builds the settings window when it is asked for and lets closing destroy it. m_window and m_view
 * are QPointers, which turn null by themselves at that moment, so show() can tell from m_window
 * whether to build a window or only bring the open one forward.
 */
#include "Views/Settings/SettingsWindow.h"

#include "Model/AppSettings.h"
#include "Views/Kit/Placement.h"
#include "Views/Settings/SettingsView.h"

#include <QApplication>

#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>

namespace Velmora::Views {

SettingsWindow::SettingsWindow(const SettingsContext &context, QObject *parent) : QObject(parent), m_context(context)
{
}

SettingsWindow::~SettingsWindow()
{
    // The window has no parent to delete it. If it is already closed, the pointer is null and
    // nothing happens.
    delete m_window.data();
}

void SettingsWindow::show()
{
    m_context.settings.applyAppearance();
    if (!m_window) {
        auto *window = new QWidget(nullptr, Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(tr("Settings"));
        window->setObjectName(QStringLiteral("SettingsWindow"));
        auto *column = new QVBoxLayout(window);
        column->setContentsMargins(0, 0, 0, 0);
        m_view = new SettingsView(m_context, window);
        column->addWidget(m_view);
        window->setFixedSize(SettingsView::viewWidth, SettingsView::viewHeight);
        // Centred on the screen of the window it was opened from, not wherever the window manager
        // would put it (partly off the screen under some).
        const QRect screen = availableArea(QApplication::activeWindow());
        window->setGeometry(windowPlacement(window->size(), window->size(), screen));
        for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)}) {
            auto *shortcut = new QShortcut(keys, window);
            connect(shortcut, &QShortcut::activated, window, &QWidget::close);
        }
        // Stored before the signal, so a slot can already use window() and view(); the window
        // itself is not shown until afterwards.
        m_window = window;
        emit windowCreated(window);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindow::close()
{
    if (m_window)
        m_window->close();
}

} // namespace Velmora::Views
