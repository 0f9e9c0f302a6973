// The derived-data cache file as found on disk (torn, old, or edited by hand).
#include "Services/DerivedCacheCodec.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto decoded = Services::DerivedCacheCodec::decode(Fuzz::bytes(data, size));
    // What was read is written back the way the program saves it.
    if (decoded.status == Services::DerivedCacheCodec::Status::ok)
        Services::DerivedCacheCodec::encode(decoded.payload);
    return 0;
}
