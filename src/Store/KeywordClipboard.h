#pragma once

#include <QString>

namespace Velmora::Store {

// The general clipboard as the keyword-list helpers need it. The application implements it over
// its GUI clipboard; the store itself has no GUI.
class KeywordClipboard
{
public:
    virtual ~KeywordClipboard() = default;
    // Clears the clipboard and puts the text on it as plain text.
    virtual void setPlainText(const QString &text) = 0;
};

} // namespace Velmora::Store
