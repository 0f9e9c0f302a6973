// The strict JSON readers every service reply goes through: whole documents, then each member
// read as every type, as the decoders do.
#include "Services/LLMJson.h"
#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonObject>

#include "FuzzSupport.h"

using namespace Velmora;

namespace {

// Catches the refusal of a single read, so a member of the wrong type for one reader is still
// given to the next. Other exception types pass through and end the run.
template<class Read>
void attempt(Read read)
{
    try {
        read();
    } catch (const Support::JsonDecodeError &error) {
        error.message();
    }
}

void readMembers(const QJsonObject &object)
{
    for (const QString &key : object.keys()) {
        attempt([&] { Support::requireString(object, key); });
        attempt([&] { Support::requireInt(object, key); });
        attempt([&] { Support::requireInt64(object, key); });
        attempt([&] { Support::requireDouble(object, key); });
        attempt([&] { Support::requireBool(object, key); });
        attempt([&] { Support::optionalObject(object, key); });
        // The whole array is one attempt: the first element that is refused ends the loop, and the
        // elements after it are not read.
        attempt([&] {
            const QJsonArray array = Support::requireArray(object, key);
            for (qsizetype i = 0; i < array.size(); ++i)
                Support::inJsonPath(key, [&] { return Support::requireObjectAt(array, i); });
        });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // All three parsers below read this one view of the fuzzer's bytes.
    const QByteArray input = Fuzz::bytes(data, size);
    try {
        readMembers(Support::parseObject(input));
    } catch (const Support::JsonDecodeError &) {
    }
    // The same bytes are tried again as an array, whether or not they were accepted as an object.
    try {
        const QJsonArray array = Support::parseArray(input);
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The inner catch skips one refused element and goes on; the outer one is for a
            // document that is no array at all.
            try {
                readMembers(Support::requireObjectAt(array, i));
            } catch (const Support::JsonDecodeError &error) {
                error.message();
            }
        }
    } catch (const Support::JsonDecodeError &) {
    }
    // This reader reports a refusal through an empty result, so no try is needed around it here.
    if (const auto object = Services::LLMJson::parseObject(input)) {
        // Each value goes to every reader, whatever its type.
        for (auto it = object->begin(); it != object->end(); ++it) {
            Services::LLMJson::string(it.value());
            Services::LLMJson::integer(it.value());
            Services::LLMJson::stringList(it.value());
            Services::LLMJson::integerList(it.value());
            Services::LLMJson::boolList(it.value());
            Services::LLMJson::objectList(it.value());
        }
    }
    return 0;
}
