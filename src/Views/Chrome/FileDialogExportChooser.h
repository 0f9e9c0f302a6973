#pragma once

#include "Store/ExportFileChooser.h"

#include <QPointer>
#include <QWidget>

namespace Velmora::Views {

// The export's save dialog: a modal file dialog over the given window.
class FileDialogExportChooser final : public Store::ExportFileChooser
{
public:
    explicit FileDialogExportChooser(QWidget *window = nullptr) : m_window(window) {}

    std::optional<QString> chooseSaveLocation(const QString &title, const QString &suggestedName,
                                              const QString &fileKind) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace Velmora::Views
