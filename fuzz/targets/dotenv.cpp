// The user's .env file.
#include "Services/LocalEnvironment/LocalEnvironment.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The bytes go in undecoded, so nulls and broken UTF-8 reach the parser too.
    Services::LocalEnvironment::parse(Fuzz::bytes(data, size));
    return 0;
}
