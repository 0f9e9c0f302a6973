/*
 * Turns the cache payload into the JSON text of the file and back. Encoding writes the outer
 * objects by hand, piece by piece, to a device and takes an unchanged entry's text from the map
 * the previous call left behind. Decoding parses the text as a whole, checks the version before it
 * looks at the sections, then keeps each entry that decodes and counts the others. Both directions
 * share the date functions, which must stay inverses of each other to the millisecond.
 */
#include "Services/DerivedCacheCodec.h"

#include "Services/JsonText.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace Velmora::Services {

namespace {

// Dates later than this are not a date anyone wrote (and would overflow the milliseconds).
constexpr double maxDateSeconds = 253402300799.0; // 9999-12-31T23:59:59Z

// Counts become doubles, the number type of QJsonValue used here; decodeCount() takes them back up
// to 9.0e15.
QJsonObject encodeSample(const RatingSample &sample)
{
    return QJsonObject{
        {QStringLiteral("firstCount"), double(sample.firstCount)},
        {QStringLiteral("firstAt"), DerivedCacheCodec::encodeDate(sample.firstAt)},
        {QStringLiteral("lastCount"), double(sample.lastCount)},
        {QStringLiteral("lastAt"), DerivedCacheCodec::encodeDate(sample.lastAt)},
    };
}

std::optional<qint64> decodeCount(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // The upper bound lies just below 2^53 (about 9.007e15), so each whole number let through is
    // held exactly by a double and fits a qint64. 12.5 and -1 are refused, 0 is accepted.
    if (!std::isfinite(number) || number < 0 || number > 9.0e15 || number != std::floor(number))
        return std::nullopt;
    return qint64(number);
}

std::optional<RatingSample> decodeSample(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto firstCount = decodeCount(object.value(QStringLiteral("firstCount")));
    const auto lastCount = decodeCount(object.value(QStringLiteral("lastCount")));
    const auto firstAt = DerivedCacheCodec::decodeDate(object.value(QStringLiteral("firstAt")));
    const auto lastAt = DerivedCacheCodec::decodeDate(object.value(QStringLiteral("lastAt")));
    // A sample is taken whole or not at all: one bad count or date drops both readings.
    if (!firstCount || !lastCount || !firstAt || !lastAt)
        return std::nullopt;
    return RatingSample{*firstCount, *firstAt, *lastCount, *lastAt};
}

std::optional<CachedValue<QJsonValue>> decodeEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto date = DerivedCacheCodec::decodeDate(object.value(QStringLiteral("date")));
    const QJsonValue inner = object.value(QStringLiteral("value"));
    // Undefined means that the "value" member is absent. An explicit JSON null is a stored value
    // and is kept.
    if (!date || inner.isUndefined())
        return std::nullopt;
    return CachedValue<QJsonValue>{*date, inner};
}

// Gives a complete JSON string, quotes included, since encode() places section names and keys
// straight into the output.
QByteArray jsonString(const QString &text)
{
    QByteArray quoted;
    appendJsonString(quoted, text);
    return quoted;
}

} // namespace

// Seconds with the milliseconds as fraction: 1005 ms after the epoch becomes 1.005. The time zone
// is not kept; decodeDate() gives UTC.
double DerivedCacheCodec::encodeDate(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

std::optional<QDateTime> DerivedCacheCodec::decodeDate(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double seconds = value.toDouble();
    // The range check must come before the conversion, because llround() has no defined result for
    // a value that does not fit. The bound applies to both signs, so dates before 1970 pass.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxDateSeconds)
        return std::nullopt;
    // Rounds because the product can fall just short of the whole millisecond: 1.005 * 1000.0
    // comes out slightly below 1005, and cutting it off would give 1004.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)), Qt::UTC);
}

// Starts from an empty text map, so every entry held as a JSON value is encoded anew.
QByteArray DerivedCacheCodec::encode(const DerivedCachePayload &payload)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EncodedEntries none;
    encode(payload, none, buffer);
    return bytes;
}

void DerivedCacheCodec::encode(const DerivedCachePayload &payload, EncodedEntries &encoded, QIODevice &device)
{
    // The outer objects are written here so that each entry's text can be reused from the last save,
    // and the pieces go to the device as they come rather than into one more copy of the whole file.
    EncodedEntries written;
    device.write("{\"sections\":{");
    // A section may have entries in `sections`, in `texts` or in both. Each name is listed once,
    // so that both kinds of entry end up in one JSON object.
    QStringList names = payload.sections.keys();
    for (auto section = payload.texts.cbegin(); section != payload.texts.cend(); ++section) {
        if (!payload.sections.contains(section.key()))
            names.append(section.key());
    }
    bool firstSection = true;
    for (const QString &name : std::as_const(names)) {
        // A section of that name would put the same member into the object twice.
        if (name == ratingSamplesSection)
            continue; // the rating samples are written under that name below
        device.write((firstSection ? QByteArray() : QByteArray(",")) + jsonString(name) + ":{");
        firstSection = false;
        bool firstEntry = true;
        // Both entry loops below go through this, so the comma is right even when the first one
        // writes nothing.
        const auto startEntry = [&](const QString &key) {
            device.write((firstEntry ? QByteArray() : QByteArray(",")) + jsonString(key) + ':');
            firstEntry = false;
        };
        const QHash<QString, EncodedEntry> known = encoded.value(name);
        QHash<QString, EncodedEntry> &texts = written[name];
        const QHash<QString, CachedValue<QJsonValue>> values = payload.sections.value(name);
        for (auto entry = values.cbegin(); entry != values.cend(); ++entry) {
            startEntry(entry.key());
            // The text is reused only if date and value both still match, since both are part of
            // it. An entry that is new or was stored again with another date is encoded here.
            const auto found = known.constFind(entry.key());
            QByteArray text = found != known.cend() && found->entry == entry.value()
                                  ? found->text
                                  : QJsonDocument(QJsonObject{
                                                      {QStringLiteral("date"), encodeDate(entry.value().date)},
                                                      {QStringLiteral("value"), entry.value().value},
                                                  })
                                        .toJson(QJsonDocument::Compact);
            device.write(text);
            // Only entries of the current payload get into `written`, so the texts of removed
            // entries are let go.
            texts.insert(entry.key(), EncodedEntry{entry.value(), std::move(text)});
        }
        const QHash<QString, CachedValue<QByteArray>> given = payload.texts.value(name);
        for (auto entry = given.cbegin(); entry != given.cend(); ++entry) {
            startEntry(entry.key());
            // The shortest form that reads back as the same double, so the date survives the round
            // trip.
            device.write("{\"date\":"
                         + QByteArray::number(encodeDate(entry.value().date), 'g', QLocale::FloatingPointShortest)
                         + ",\"value\":");
            // Copied without a check: the text must be exactly one valid JSON value, or the next
            // decode() finds the whole file unreadable, not just this entry.
            device.write(entry.value().value);
            device.write("}");
        }
        device.write("}");
    }
    QJsonObject samples;
    for (auto sample = payload.ratingSamples.cbegin(); sample != payload.ratingSamples.cend(); ++sample)
        samples.insert(sample.key(), encodeSample(sample.value()));
    // Closes "sections" and the root object. The comma depends on whether a section came before:
    // an empty payload gives {"sections":{"ratingSamples":{}},"version":16}.
    device.write((firstSection ? QByteArray() : QByteArray(",")) + jsonString(ratingSamplesSection) + ':'
                 + QJsonDocument(samples).toJson(QJsonDocument::Compact) + "},\"version\":"
                 + QByteArray::number(formatVersion) + '}');
    // Replaced even if the device failed, as the texts depend on the payload alone and stay usable
    // for the next attempt.
    encoded = std::move(written);
}

// The early returns leave the payload empty. Past them the status stays ok, however many entries
// are dropped.
DerivedCacheCodec::Decoded DerivedCacheCodec::decode(const QByteArray &bytes)
{
    Decoded result;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.status = Status::unreadable;
        return result;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble()) {
        result.status = Status::unreadable;
        return result;
    }
    // Compared before the sections are touched, so a file of another version is reported as such
    // even if its sections have a different shape.
    if (version.toDouble() != double(formatVersion)) {
        result.status = Status::otherVersion;
        return result;
    }
    const QJsonValue sectionsValue = root.value(QStringLiteral("sections"));
    if (!sectionsValue.isObject()) {
        result.status = Status::unreadable;
        return result;
    }

    const QJsonObject sections = sectionsValue.toObject();
    for (auto section = sections.constBegin(); section != sections.constEnd(); ++section) {
        if (!section.value().isObject()) {
            // A section that is not an object counts as one drop, since its entries cannot be
            // told.
            ++result.droppedEntries;
            continue;
        }
        const QJsonObject entries = section.value().toObject();
        if (section.key() == ratingSamplesSection) {
            for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
                if (const auto sample = decodeSample(entry.value()))
                    result.payload.ratingSamples.insert(entry.key(), *sample);
                else
                    ++result.droppedEntries;
            }
            continue;
        }
        QHash<QString, CachedValue<QJsonValue>> decoded;
        for (auto entry = entries.constBegin(); entry != entries.constEnd(); ++entry) {
            if (const auto value = decodeEntry(entry.value()))
                decoded.insert(entry.key(), *value);
            else
                ++result.droppedEntries;
        }
        // A section that is empty, or lost all its entries, is left out of the payload.
        if (!decoded.isEmpty())
            result.payload.sections.insert(section.key(), decoded);
    }
    return result;
}

} // namespace Velmora::Services
