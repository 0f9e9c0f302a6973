// The subtitle search of a product page.
#include "Services/AppStoreReplies.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Services::AppStoreReplies::subtitleFromPage(Fuzz::text(data, size));
    return 0;
}
