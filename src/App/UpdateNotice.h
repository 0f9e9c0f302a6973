#pragma once

#include "App/UpdateController.h"

#include <functional>

class QMessageBox;
class QWidget;

namespace Velmora::App {

// The message that tells the user what a check for updates found. It never blocks: a newer
// version offers "Open Release Page" (the default) and "Later"; the other answers have "OK".
// `openUrl` opens the release page in the browser.
QMessageBox *makeUpdateNotice(const UpdateAnswer &answer, std::function<void(const QUrl &)> openUrl,
                              QWidget *parent = nullptr);

} // namespace Velmora::App
