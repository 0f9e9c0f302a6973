#pragma once

#include "Store/KeywordClipboard.h"

namespace Velmora::Views {

// The keyword-list clipboard over the application's clipboard.
class GuiKeywordClipboard final : public Store::KeywordClipboard
{
public:
    void setPlainText(const QString &text) override;
};

} // namespace Velmora::Views
