/*
 * Turns App Store records into Model::AppStoreApp and back into JSON. Decoding is written once, as
 * templates over a field reader: ObjectFields answers from a QJsonObject, TapeFields from the flat
 * value list of a JsonTape, and decodeFields asks either for a key's shape before it takes the
 * value. A value of the wrong type ends in iTunesError::decoding, so no half-filled record gets
 * out. Encoding exists twice, as an object and as text appended straight to a buffer, and the two
 * have to stay in step. ratingsPerDay works on a decoded record alone.
 */
#include "Services/AppStoreAppJson.h"

#include "Services/JsonTape.h"
#include "Services/JsonText.h"
#include "Services/iTunesError.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace Velmora::Services {

namespace {

// The keys a record is read from.
enum class Key {
    // The order here is that of keyNames: size_t(key) indexes that array as well as
    // TapeFields::m_values, so a new key goes to the same place in both lists.
    trackId, trackName, sellerName, bundleId, primaryGenreName, genres, description, price, formattedPrice,
    userRatingCount, averageUserRating, artworkUrl100, artworkUrl512, releaseDate, currentVersionReleaseDate,
    releaseNotes, screenshotCount, screenshotUrls, ipadScreenshotCount, ipadScreenshotUrls, languageCount,
    languageCodesISO2A,
};
constexpr std::array<QLatin1StringView, 22> keyNames{
    QLatin1StringView("trackId"), QLatin1StringView("trackName"), QLatin1StringView("sellerName"),
    QLatin1StringView("bundleId"), QLatin1StringView("primaryGenreName"), QLatin1StringView("genres"),
    QLatin1StringView("description"), QLatin1StringView("price"), QLatin1StringView("formattedPrice"),
    QLatin1StringView("userRatingCount"), QLatin1StringView("averageUserRating"), QLatin1StringView("artworkUrl100"),
    QLatin1StringView("artworkUrl512"), QLatin1StringView("releaseDate"), QLatin1StringView("currentVersionReleaseDate"),
    QLatin1StringView("releaseNotes"), QLatin1StringView("screenshotCount"), QLatin1StringView("screenshotUrls"),
    QLatin1StringView("ipadScreenshotCount"), QLatin1StringView("ipadScreenshotUrls"), QLatin1StringView("languageCount"),
    QLatin1StringView("languageCodesISO2A"),
};

// What a value under a key is, as the rules below tell them apart; a null value counts as absent.
enum class Shape { absent, text, number, list, other };

// A record held as a QJsonObject (the derived cache's, a look-up's).
class ObjectFields
{
public:
    // Keeps a reference, so the object has to outlive this reader; decodeAppStoreApp makes one
    // only for the length of a call.
    explicit ObjectFields(const QJsonObject &object) : m_object(object) {}

    Shape shape(Key key) const
    {
        switch (value(key).type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null: return Shape::absent;
        case QJsonValue::String: return Shape::text;
        case QJsonValue::Double: return Shape::number;
        case QJsonValue::Array: return Shape::list;
        default: return Shape::other;
        }
    }
    // This and the two readers below give an empty or zero value on a wrong type instead of
    // failing, so callers check shape first.
    QString text(Key key) const { return value(key).toString(); }
    double number(Key key) const { return value(key).toDouble(); }
    qsizetype listSize(Key key) const { return value(key).toArray().size(); }
    // The list's texts; none when an element is not a text.
    std::optional<QStringList> texts(Key key) const
    {
        QStringList list;
        for (const QJsonValue &item : value(key).toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        return list;
    }

private:
    QJsonValue value(Key key) const { return m_object.value(keyNames[size_t(key)]); }

    const QJsonObject &m_object;
};

// A record of a reply read into a tape: each key's last value (the one a JSON object keeps) found in
// one walk over the members.
class TapeFields
{
public:
    // A name sits at `index`, its value right behind it, and `after` of that value leads past
    // anything nested in it. With the record at 10, the first name is at 11 and its value at 12;
    // if that value is a list of three texts, they take 13 to 15 and the next name is at 16.
    TapeFields(const JsonTape &tape, qsizetype record) : m_tape(tape)
    {
        // 0 is a valid tape index, so a missing key needs a mark of its own.
        m_values.fill(-1);
        const JsonTape::Value &object = tape.at(record);
        qsizetype index = record + 1;
        for (qint32 i = 0; i < object.size; ++i) {
            const JsonTape::Value &name = tape.at(index);
            const int key = name.escaped ? escapedKey(name) : plainKey(name);
            if (key >= 0)
                m_values[size_t(key)] = index + 1;
            index = tape.at(index + 1).after;
        }
    }

    Shape shape(Key key) const
    {
        const qsizetype index = m_values[size_t(key)];
        if (index < 0)
            return Shape::absent;
        switch (m_tape.at(index).kind) {
        case JsonTape::Kind::null: return Shape::absent;
        case JsonTape::Kind::string: return Shape::text;
        case JsonTape::Kind::number: return Shape::number;
        case JsonTape::Kind::array: return Shape::list;
        default: return Shape::other;
        }
    }
    // These readers use the stored index unchecked: for a missing key it is -1, so shape has to be
    // asked first, and text, number and listSize also rely on it having given the matching kind.
    QString text(Key key) const { return m_tape.string(value(key)); }
    double number(Key key) const { return value(key).number; }
    qsizetype listSize(Key key) const { return value(key).size; }
    std::optional<QStringList> texts(Key key) const
    {
        QStringList list;
        const qsizetype array = m_values[size_t(key)];
        qsizetype index = array + 1;
        for (qint32 i = 0; i < m_tape.at(array).size; ++i) {
            const JsonTape::Value &item = m_tape.at(index);
            if (item.kind != JsonTape::Kind::string)
                return std::nullopt;
            list.append(m_tape.string(item));
            index = item.after;
        }
        return list;
    }

    // The text of a string value without escapes, as its bytes; none for any other value.
    std::optional<QByteArrayView> plainText(Key key) const
    {
        // The view points into the bytes the tape's values refer to and owns nothing, so it must
        // not be kept beyond them.
        const qsizetype index = m_values[size_t(key)];
        if (index < 0)
            return std::nullopt;
        return plainBytes(m_tape.at(index));
    }
    // How many different codes the list holds, blanks trimmed, letter case ignored and empty ones
    // left out; none unless every element is a plain ASCII text, which the generic reading handles.
    std::optional<qsizetype> distinctAsciiCodes(Key key) const
    {
        // For [" en", "EN", "", "fr"] the codes kept are EN, EN and FR, which sort and unique
        // reduce to 2. An absent list gives none here too, and languageCount then takes the
        // generic path to 0.
        const qsizetype array = m_values[size_t(key)];
        if (array < 0 || m_tape.at(array).kind != JsonTape::Kind::array)
            return std::nullopt;
        std::vector<std::string> codes;
        codes.reserve(size_t(m_tape.at(array).size));
        qsizetype index = array + 1;
        for (qint32 i = 0; i < m_tape.at(array).size; ++i) {
            const JsonTape::Value &item = m_tape.at(index);
            const std::optional<QByteArrayView> bytes = plainBytes(item);
            // Bytes from 0x80 up belong to multi-byte UTF-8 characters, whose upper case the
            // byte-wise loop below can't work out.
            if (!bytes || !std::all_of(bytes->begin(), bytes->end(), [](char c) { return uchar(c) < 0x80; }))
                return std::nullopt;
            const QByteArrayView code = bytes->trimmed();
            if (!code.isEmpty()) {
                std::string upper(code.data(), size_t(code.size()));
                for (char &c : upper)
                    c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
                codes.push_back(std::move(upper));
            }
            index = item.after;
        }
        // std::unique drops only neighbours that are equal, so the sort has to come first.
        std::sort(codes.begin(), codes.end());
        return qsizetype(std::unique(codes.begin(), codes.end()) - codes.begin());
    }

private:
    const JsonTape::Value &value(Key key) const { return m_tape.at(m_values[size_t(key)]); }

    static std::optional<QByteArrayView> plainBytes(const JsonTape::Value &value)
    {
        if (value.kind != JsonTape::Kind::string || value.escaped)
            return std::nullopt;
        return QByteArrayView(value.begin, value.end - value.begin);
    }

    // The key a member name without escapes stands for, -1 for none: only the keys of its length
    // are compared.
    static int plainKey(const JsonTape::Value &name)
    {
        const qsizetype length = name.end - name.begin;
        // A name too long for the table cannot be a known key, and the check keeps the lookup
        // inside the array.
        if (length >= qsizetype(keysByLength.size()))
            return -1;
        for (const int key : keysByLength[size_t(length)]) {
            if (key < 0)
                break;
            if (std::memcmp(name.begin, keyNames[size_t(key)].data(), size_t(length)) == 0)
                return key;
        }
        return -1;
    }
    int escapedKey(const JsonTape::Value &name) const
    {
        // An escaped name takes more bytes than the text it stands for, so the table by length is
        // no help and the keys are compared in turn.
        for (size_t k = 0; k < keyNames.size(); ++k) {
            if (m_tape.equals(name, keyNames[k]))
                return int(k);
        }
        return -1;
    }

    // For each length, the keys of that length (at most four share one), -1 after the last.
    static constexpr auto keysByLength = [] {
        // Length 13, for example, holds artworkUrl100, artworkUrl512 and languageCount. A fifth
        // key of one length, or a name of 32 characters or more, would index outside the arrays,
        // which a constant expression doesn't allow, so it fails at compile time.
        std::array<std::array<int, 4>, 32> table{};
        for (auto &keys : table)
            keys.fill(-1);
        for (size_t k = 0; k < keyNames.size(); ++k) {
            auto &keys = table[size_t(keyNames[k].size())];
            size_t slot = 0;
            while (keys[slot] >= 0)
                ++slot;
            keys[slot] = int(k);
        }
        return table;
    }();

    const JsonTape &m_tape;
    std::array<qsizetype, keyNames.size()> m_values{};
};

// A date written "YYYY-MM-DDTHH:MM:SSZ", the form the store uses, read without the general parser;
// none for any other form, or a day or time that does not exist (which the general parser judges).
std::optional<QDateTime> plainUtcDate(QByteArrayView text)
{
    // In the pattern a 'd' stands for one digit and any other character for itself; sizeof counts
    // the closing zero byte, hence the - 1 and a length of 20.
    static constexpr char shape[] = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != qsizetype(sizeof shape - 1))
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i])
            return std::nullopt;
    }
    // Reads digits the loop above has already checked: in "2024-03-15T08:05:09Z", number(5, 2)
    // gives 3.
    const auto number = [&](qsizetype at, qsizetype digits) {
        int value = 0;
        for (qsizetype i = at; i < at + digits; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    // Right digits can still name no real date, such as 2023-02-29, or no real time, such as
    // 24:00:00.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(day, time, Qt::UTC);
}

template<class Fields>
QString text(const Fields &fields, Key key)
{
    const Shape shape = fields.shape(key);
    if (shape == Shape::absent)
        return {};
    if (shape != Shape::text)
        throw iTunesError::decoding();
    return fields.text(key);
}

template<class Fields>
std::optional<QString> optionalText(const Fields &fields, Key key)
{
    if (fields.shape(key) == Shape::absent)
        return std::nullopt;
    return text(fields, key);
}

template<class Fields>
double real(const Fields &fields, Key key)
{
    const Shape shape = fields.shape(key);
    if (shape == Shape::absent)
        return 0.0;
    if (shape != Shape::number || !std::isfinite(fields.number(key)))
        throw iTunesError::decoding();
    return fields.number(key);
}

// Unlike real and text, this rejects an absent value as well, since absent is not a number;
// optionalInteger turns that case into 0 first.
template<class Fields>
qint64 integer(const Fields &fields, Key key)
{
    if (fields.shape(key) != Shape::number)
        throw iTunesError::decoding();
    const double number = fields.number(key);
    // Outside this range the conversion below is undefined.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
        throw iTunesError::decoding();
    // Fractions are rounded to the nearest whole number, halves away from zero, so 2.5 becomes 3.
    // Whole numbers beyond 2^53 may already have lost their last digits as a double.
    return static_cast<qint64>(std::llround(number));
}

template<class Fields>
qint64 optionalInteger(const Fields &fields, Key key)
{
    return fields.shape(key) == Shape::absent ? 0 : integer(fields, key);
}

template<class Fields>
std::optional<QDateTime> date(const Fields &fields, Key key)
{
    // Only TapeFields has plainText, so for ObjectFields this branch is left out at compile time.
    // A failed quick reading isn't an error: the text goes on to the general parser below.
    if constexpr (requires { fields.plainText(key); }) {
        if (const std::optional<QByteArrayView> plain = fields.plainText(key)) {
            if (std::optional<QDateTime> parsed = plainUtcDate(*plain))
                return parsed;
        }
    }
    // A value that is present but not a text still throws here; only a text that can't be read as
    // a date gives none.
    const std::optional<QString> raw = optionalText(fields, key);
    if (!raw)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(*raw, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt; // an unreadable date counts as unknown, not as a broken record
    return parsed.toUTC();
}

template<class Fields>
QStringList textList(const Fields &fields, Key key)
{
    const Shape shape = fields.shape(key);
    if (shape == Shape::absent)
        return {};
    if (shape != Shape::list)
        throw iTunesError::decoding();
    std::optional<QStringList> list = fields.texts(key);
    if (!list)
        throw iTunesError::decoding();
    return *std::move(list);
}

template<class Fields>
qint64 count(const Fields &fields, Key countKey, Key listKey)
{
    // The count's own key wins even when the list is there too. A negative count becomes 0, but a
    // count of the wrong type throws rather than falling back to the list.
    if (fields.shape(countKey) != Shape::absent)
        return std::max<qint64>(0, integer(fields, countKey));
    const Shape list = fields.shape(listKey);
    if (list == Shape::absent)
        return 0;
    if (list != Shape::list)
        throw iTunesError::decoding();
    return fields.listSize(listKey);
}

// Each language once, whatever the letter case ("ZH" listed twice is one language).
template<class Fields>
qint64 languageCount(const Fields &fields)
{
    if (fields.shape(Key::languageCount) != Shape::absent)
        return count(fields, Key::languageCount, Key::languageCodesISO2A);
    if constexpr (requires { fields.distinctAsciiCodes(Key::languageCodesISO2A); }) {
        if (const std::optional<qsizetype> distinct = fields.distinctAsciiCodes(Key::languageCodesISO2A))
            return *distinct;
    }
    // Reached for a QJsonObject, and for a tape when the quick count gave none. textList then
    // sorts out why: an absent list counts 0, a wrong type throws, and codes with escapes or other
    // letters are compared as full texts.
    QSet<QString> languages;
    for (const QString &code : textList(fields, Key::languageCodesISO2A)) {
        if (!code.trimmed().isEmpty())
            languages.insert(code.trimmed().toUpper());
    }
    return languages.size();
}

// A long text, read only when asked for; its value is checked either way.
template<class Fields>
QString longText(const Fields &fields, Key key, LongTexts longTexts)
{
    if (longTexts == LongTexts::read)
        return text(fields, key);
    // Skipping saves building the string but must not change which records are accepted, so the
    // same shapes are refused as in text.
    const Shape shape = fields.shape(key);
    if (shape != Shape::absent && shape != Shape::text)
        throw iTunesError::decoding();
    return {};
}

template<class Fields>
Model::AppStoreApp decodeFields(const Fields &fields, LongTexts longTexts = LongTexts::read)
{
    if (fields.shape(Key::trackId) == Shape::absent)
        throw iTunesError::decoding();

    Model::AppStoreApp app;
    app.trackId = integer(fields, Key::trackId);
    app.trackName = text(fields, Key::trackName);
    app.sellerName = text(fields, Key::sellerName);
    app.bundleId = text(fields, Key::bundleId);
    app.primaryGenreName = text(fields, Key::primaryGenreName);
    app.genres = textList(fields, Key::genres);
    app.description = longText(fields, Key::description, longTexts);
    app.price = real(fields, Key::price);
    app.formattedPrice = text(fields, Key::formattedPrice);
    app.userRatingCount = std::max<qint64>(0, optionalInteger(fields, Key::userRatingCount));
    app.averageUserRating = real(fields, Key::averageUserRating);
    app.artworkUrl100 = text(fields, Key::artworkUrl100);
    app.artworkUrl512 = optionalText(fields, Key::artworkUrl512);
    app.releaseDate = date(fields, Key::releaseDate);
    app.currentVersionReleaseDate = date(fields, Key::currentVersionReleaseDate);
    app.releaseNotes = longText(fields, Key::releaseNotes, longTexts);
    app.screenshotCount = count(fields, Key::screenshotCount, Key::screenshotUrls);
    app.ipadScreenshotCount = count(fields, Key::ipadScreenshotCount, Key::ipadScreenshotUrls);
    app.languageCount = languageCount(fields);
    return app;
}

// Milliseconds are written only when there are some, so a whole second keeps the short form that
// plainUtcDate reads.
QString isoText(const QDateTime &when)
{
    const QDateTime utc = when.toUTC();
    return utc.time().msec() == 0 ? utc.toString(Qt::ISODate) : utc.toString(Qt::ISODateWithMs);
}

// isoText as UTF-8, written straight for the common case of a whole second within years 1-9999.
void appendIsoText(QByteArray &out, const QDateTime &when)
{
    const QDateTime utc = when.toUTC();
    const QDate day = utc.date();
    const QTime time = utc.time();
    if (time.msec() != 0 || day.year() < 1 || day.year() > 9999) {
        appendJsonString(out, isoText(when));
        return;
    }
    // The text includes its JSON quotes, so the year starts at offset 1.
    char text[] = "\"0000-00-00T00:00:00Z\"";
    const auto put = [&text](int at, int value, int digits) {
        // Fills from the last digit to the first, which gives the leading zeros: put(6, 3, 2)
        // writes 3 and then 0, so "03".
        for (int i = at + digits - 1; i >= at; --i, value /= 10)
            text[i] = char('0' + value % 10);
    };
    put(1, day.year(), 4);
    put(6, day.month(), 2);
    put(9, day.day(), 2);
    put(12, time.hour(), 2);
    put(15, time.minute(), 2);
    put(18, time.second(), 2);
    out.append(text, qsizetype(sizeof text - 1));
}

} // namespace

Model::AppStoreApp decodeAppStoreApp(const QJsonObject &object)
{
    return decodeFields(ObjectFields(object));
}

Model::AppStoreApp decodeAppStoreApp(const JsonTape &tape, qsizetype record, LongTexts longTexts)
{
    return decodeFields(TapeFields(tape, record), longTexts);
}

// The result carries counts but no URL or language lists, so decoding it depends on count finding
// the count keys first. Unset optional members are left out, and decoding turns the missing keys
// into none again.
QJsonObject encodeAppStoreApp(const Model::AppStoreApp &app)
{
    QJsonObject object{
        {QStringLiteral("trackId"), app.trackId},
        {QStringLiteral("trackName"), app.trackName},
        {QStringLiteral("sellerName"), app.sellerName},
        {QStringLiteral("bundleId"), app.bundleId},
        {QStringLiteral("primaryGenreName"), app.primaryGenreName},
        {QStringLiteral("genres"), QJsonArray::fromStringList(app.genres)},
        {QStringLiteral("description"), app.description},
        {QStringLiteral("price"), app.price},
        {QStringLiteral("formattedPrice"), app.formattedPrice},
        {QStringLiteral("userRatingCount"), app.userRatingCount},
        {QStringLiteral("averageUserRating"), app.averageUserRating},
        {QStringLiteral("artworkUrl100"), app.artworkUrl100},
        {QStringLiteral("releaseNotes"), app.releaseNotes},
        {QStringLiteral("screenshotCount"), app.screenshotCount},
        {QStringLiteral("ipadScreenshotCount"), app.ipadScreenshotCount},
        {QStringLiteral("languageCount"), app.languageCount},
    };
    if (app.artworkUrl512)
        object.insert(QStringLiteral("artworkUrl512"), *app.artworkUrl512);
    if (app.releaseDate)
        object.insert(QStringLiteral("releaseDate"), isoText(*app.releaseDate));
    if (app.currentVersionReleaseDate)
        object.insert(QStringLiteral("currentVersionReleaseDate"), isoText(*app.currentVersionReleaseDate));
    return object;
}

void appendAppStoreAppJson(QByteArray &out, const Model::AppStoreApp &app)
{
    // The members of encodeAppStoreApp, in its order.
    const auto key = [&out](const char *name) {
        // The names are written without escaping, so only plain literals may be passed.
        out += '"';
        out += name;
        out += "\":";
    };
    // This and the other member writers end with a comma, so none has to know whether it is the
    // last; the final comma is replaced at the end.
    const auto text = [&](const char *name, const QString &value) {
        key(name);
        appendJsonString(out, value);
        out += ',';
    };
    const auto whole = [&](const char *name, qint64 value) {
        key(name);
        out += QByteArray::number(value);
        out += ',';
    };
    const auto real = [&](const char *name, double value) {
        key(name);
        // The shortest form that reads back as the same double, so 0.1 doesn't become a long row
        // of digits. JSON has no NaN or infinity; the null written for them is read back by the
        // decoder's real as 0.0.
        out += std::isfinite(value) ? QByteArray::number(value, 'g', QLocale::FloatingPointShortest) : "null";
        out += ',';
    };
    out += '{';
    whole("trackId", app.trackId);
    text("trackName", app.trackName);
    text("sellerName", app.sellerName);
    text("bundleId", app.bundleId);
    text("primaryGenreName", app.primaryGenreName);
    key("genres");
    out += '[';
    for (qsizetype i = 0; i < app.genres.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, app.genres[i]);
    }
    out += "],";
    text("description", app.description);
    real("price", app.price);
    text("formattedPrice", app.formattedPrice);
    whole("userRatingCount", app.userRatingCount);
    real("averageUserRating", app.averageUserRating);
    text("artworkUrl100", app.artworkUrl100);
    text("releaseNotes", app.releaseNotes);
    whole("screenshotCount", app.screenshotCount);
    whole("ipadScreenshotCount", app.ipadScreenshotCount);
    whole("languageCount", app.languageCount);
    if (app.artworkUrl512)
        text("artworkUrl512", *app.artworkUrl512);
    const auto date = [&](const char *name, const QDateTime &value) {
        key(name);
        appendIsoText(out, value);
        out += ',';
    };
    if (app.releaseDate)
        date("releaseDate", *app.releaseDate);
    if (app.currentVersionReleaseDate)
        date("currentVersionReleaseDate", *app.currentVersionReleaseDate);
    // The last byte is a comma here whichever optional members were written, since the required
    // ones before them end with one too.
    out.back() = '}';
}

std::optional<double> ratingsPerDay(const Model::AppStoreApp &app, const QDateTime &now)
{
    if (app.userRatingCount <= 0 || !app.releaseDate || !app.releaseDate->isValid())
        return std::nullopt;
    // 300 ratings over 60 days give 5. After six hours the age is 0.25 days and is raised to 1,
    // which gives 300 rather than 1200; a release date still ahead is raised the same way.
    const double days = static_cast<double>(app.releaseDate->secsTo(now)) / 86400.0;
    return static_cast<double>(app.userRatingCount) / std::max(1.0, days);
}

std::optional<double> ratingsPerDay(const Model::AppStoreApp &app)
{
    return ratingsPerDay(app, QDateTime::currentDateTimeUtc());
}

} // namespace Velmora::Services
