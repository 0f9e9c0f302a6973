#pragma once

#include <QString>
#include <optional>

namespace Velmora::Store {

// A modal save dialog. The application implements it with its GUI; tests fake it.
class ExportFileChooser
{
public:
    virtual ~ExportFileChooser() = default;
    // Asks for a location to save to, offering `suggestedName`; `title` is the dialog's title and
    // `fileKind` names the one content type it allows ("csv"). None when the user cancels.
    virtual std::optional<QString> chooseSaveLocation(const QString &title, const QString &suggestedName,
                                                      const QString &fileKind) = 0;
};

} // namespace Velmora::Store
