// Keyword list text a user pastes, and the CSV fields the phrases are exported in.
#include "Store/KeywordListText.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QString &phrase : Store::parseKeywordList(Fuzz::text(data, size)))
        Store::csvField(phrase);
    return 0;
}
