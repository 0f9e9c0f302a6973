/*
 * Replaces whatever the system clipboard holds with the given plain text, clearing it first.
 */
#include "Views/Chrome/GuiKeywordClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace Velmora::Views {

void GuiKeywordClipboard::setPlainText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace Velmora::Views
