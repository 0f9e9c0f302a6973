// The assistant's JSON values (tool arguments and provider events).
#include "Assistant/AgentJSON.h"

#include "FuzzSupport.h"

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto value = Assistant::AgentJSON::parse(Fuzz::bytes(data, size));
    if (value) {
        value->jsonBytes();
        value->stringList();
        value->intValue();
    }
    return 0;
}
