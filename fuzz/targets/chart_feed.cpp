// Top-chart feeds ("feed.entry" one object, a list, or missing).
#include "Services/AppStoreReplies.h"
#include "Services/iTunesError.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::readOrRefuse<Services::iTunesError>([&] { Services::AppStoreReplies::parseChartFeed(Fuzz::bytes(data, size)); });
    return 0;
}
