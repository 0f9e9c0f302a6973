/*
 * Asks for a save path in a file dialog that starts in the home directory with the suggested name,
 * and returns no value when the user cancels.
 */
#include "Views/Chrome/FileDialogExportChooser.h"

#include <QDir>
#include <QFileDialog>

namespace Velmora::Views {

std::optional<QString> FileDialogExportChooser::chooseSaveLocation(const QString &title, const QString &suggestedName,
                                                                   const QString &fileKind)
{
    // Other kinds get a bare pattern: "txt" becomes "*.txt".
    const QString filter = fileKind == QLatin1String("csv") ? QObject::tr("Comma-separated text (*.csv)")
                                                            : QStringLiteral("*.") + fileKind;
    const QString path = QFileDialog::getSaveFileName(m_window, title, QDir::home().filePath(suggestedName), filter);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace Velmora::Views
