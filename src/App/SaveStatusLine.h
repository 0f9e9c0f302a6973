#pragma once

#include <QLabel>

class QMainWindow;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::App {

// The window's status line for the store's status message: a failed save ("Save failed: " and why,
// a full disk say) stays said at the foot of the window until a save succeeds again. The line is
// hidden while there is nothing to say.
class SaveStatusLine final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveStatusLine)

public:
    // Puts the line in the status bar of `window`.
    static SaveStatusLine *attach(QMainWindow &window, Store::AppStore &store);

private:
    SaveStatusLine(Store::AppStore &store, QWidget *bar);
    void follow();

    Store::AppStore &m_store;
};

} // namespace Velmora::App
