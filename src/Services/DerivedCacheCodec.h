#pragma once

#include "Services/DerivedCachePayload.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QJsonValue>

#include <optional>

namespace Velmora::Services {

// The file form of the derived-data cache:
// {"version":16,"sections":{"<section>":{"<key>":{"date":<seconds since 1970>,"value":…}},
//  "ratingSamples":{"<key>":{"firstCount":…,"firstAt":…,"lastCount":…,"lastAt":…}}}}
class DerivedCacheCodec final
{
public:
    static constexpr int formatVersion = 16;
    static inline const QString ratingSamplesSection = QStringLiteral("ratingSamples");

    enum class Status { ok, unreadable, otherVersion };

    // Each entry's file text as last written, kept by the one writer so that the next save encodes only
    // the entries that changed since (an unchanged entry shares its value, so the check is cheap).
    struct EncodedEntry {
        CachedValue<QJsonValue> entry;
        QByteArray text;
    };
    using EncodedEntries = QHash<QString, QHash<QString, EncodedEntry>>;

    struct Decoded {
        Status status = Status::ok;
        DerivedCachePayload payload;
        int droppedEntries = 0; // entries (or whole sections) that did not decode and were left out
    };

    static QByteArray encode(const DerivedCachePayload &payload);
    // As encode(), written to `device`, reusing the text of entries `encoded` holds unchanged; leaves in
    // `encoded` the text of every entry of `payload`. A failed write shows in the device's state.
    static void encode(const DerivedCachePayload &payload, EncodedEntries &encoded, QIODevice &device);
    // Never throws: a file that is not the cache's JSON, or of another version, gives an empty payload
    // and says why; a single undecodable entry is dropped and counted.
    static Decoded decode(const QByteArray &bytes);

    static double encodeDate(const QDateTime &date);
    static std::optional<QDateTime> decodeDate(const QJsonValue &value);

    DerivedCacheCodec() = delete;
};

} // namespace Velmora::Services
