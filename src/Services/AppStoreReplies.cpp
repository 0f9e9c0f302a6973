/*
 * Turns raw reply bodies into model values. Search replies are read through a JsonTape, the review
 * and chart feeds through parseObject, feedOf and entriesOf, and hints from JSON or a property
 * list, both reduced to one QVariant map for termsOf. A body of the wrong overall shape throws the
 * decoding error, while a feed entry with an unusable rating or id is passed over.
 * subtitleFromPage gives nullopt instead of throwing.
 */
#include "Services/AppStoreReplies.h"

#include "Services/AppStoreAppJson.h"
#include "Services/JsonTape.h"
#include "Services/iTunesError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QVariant>
#include <QXmlStreamReader>

namespace Velmora::Services::AppStoreReplies {

namespace {

// Valid JSON with an array at its root is refused just like malformed text.
QJsonObject parseObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw iTunesError::decoding();
    return document.object();
}

QJsonObject feedOf(const QByteArray &body)
{
    const QJsonValue feed = parseObject(body).value(QLatin1String("feed"));
    if (!feed.isObject())
        throw iTunesError::decoding();
    return feed.toObject();
}

// "entry" is an array, or a lone object when the feed holds one item.
QJsonArray entriesOf(const QJsonObject &feed)
{
    // A missing key reads as undefined, which separates an empty feed from an entry of the wrong
    // type, such as a string, which throws.
    const QJsonValue entry = feed.value(QLatin1String("entry"));
    if (entry.isArray())
        return entry.toArray();
    if (entry.isObject())
        return QJsonArray{entry};
    if (entry.isUndefined() || entry.isNull())
        return {};
    throw iTunesError::decoding();
}

QString labelOf(const QJsonObject &entry, const char *key)
{
    // Feed texts are wrapped, as in {"title": {"label": "Great"}}. A missing or wrongly typed step
    // reads as an empty object, so the result is an empty string and callers must treat that as
    // absent.
    return entry.value(QLatin1String(key)).toObject().value(QLatin1String("label")).toString();
}

// Property lists nest only a few levels; a deeper one is not a hints reply.
constexpr int maxPlistDepth = 32;

QVariant readPlistValue(QXmlStreamReader &xml, int depth);

// Expects the reader on the dict's start element. Keys and values are siblings in a property list,
// so a key is held until the next other element takes it. A value without a key throws, a repeated
// key replaces the earlier value, and a last key without a value is dropped.
QVariant readPlistDict(QXmlStreamReader &xml, int depth)
{
    QVariantMap map;
    QString key;
    bool haveKey = false;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
            haveKey = true;
        } else {
            QVariant value = readPlistValue(xml, depth + 1);
            if (!haveKey)
                throw iTunesError::decoding();
            map.insert(key, value);
            haveKey = false;
        }
    }
    return map;
}

// Recurses with readPlistDict, so the depth limit also bounds the call stack. The root is depth 0
// and its members depth 1; a value at depth 32 is still read, one at 33 throws.
QVariant readPlistValue(QXmlStreamReader &xml, int depth)
{
    if (depth > maxPlistDepth)
        throw iTunesError::decoding();
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readPlistDict(xml, depth);
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readPlistValue(xml, depth + 1));
        return list;
    }
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        // Compared before the reader moves on, because the name is a view into the reader's own
        // data.
        const bool value = name == QLatin1String("true");
        // Without this the enclosing loop would meet the end of the boolean element and take it
        // for the end of its own dict or array.
        xml.skipCurrentElement();
        return value;
    }
    // string, integer, real, date, data: their text is enough for the hints.
    return xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

QVariant parsePlist(const QByteArray &body)
{
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        throw iTunesError::decoding();
    if (!xml.readNextStartElement())
        throw iTunesError::decoding();
    QVariant root = readPlistValue(xml, 0);
    // On malformed or truncated XML the loops simply stop, as if their element had closed, and
    // leave a partial value. This check is what refuses it.
    if (xml.hasError())
        throw iTunesError::decoding();
    return root;
}

// A hint that is not a dictionary fails the whole reply, while a dictionary without a text "term"
// is only left out.
QStringList termsOf(const QVariant &root)
{
    if (root.typeId() != QMetaType::QVariantMap)
        throw iTunesError::decoding();
    const QVariantMap map = root.toMap();
    const auto hints = map.constFind(QStringLiteral("hints"));
    if (hints == map.cend() || hints->typeId() != QMetaType::QVariantList)
        throw iTunesError::decoding();
    QStringList terms;
    for (const QVariant &hint : hints->toList()) {
        if (hint.typeId() != QMetaType::QVariantMap)
            throw iTunesError::decoding();
        const QVariant term = hint.toMap().value(QStringLiteral("term"));
        if (term.typeId() == QMetaType::QString)
            terms.append(term.toString());
    }
    return terms;
}

} // namespace

QList<Model::AppStoreApp> parseSearchReply(const QByteArray &body, qsizetype describedRecords)
{
    // Read once into a tape rather than a document: of a reply's long texts only the kept fields
    // ever become strings.
    const JsonTape tape(body);
    if (tape.at(0).kind != JsonTape::Kind::object)
        throw iTunesError::decoding();
    const qsizetype results = tape.member(0, QLatin1StringView("results"));
    if (results < 0 || tape.at(results).kind != JsonTape::Kind::array)
        throw iTunesError::decoding();
    QList<Model::AppStoreApp> apps;
    apps.reserve(tape.at(results).size);
    qsizetype record = results + 1;
    // The first element sits right behind the array's own node, and `after` leads past a record
    // with all its nested values. Stepping in the loop header keeps the position right for records
    // skipped with `continue`.
    for (qint32 i = 0; i < tape.at(results).size; ++i, record = tape.at(record).after) {
        if (tape.at(record).kind != JsonTape::Kind::object)
            throw iTunesError::decoding();
        // Only a differing text excludes a record; one with no wrapperType, or with one that is
        // not a string, is kept. The same goes for "kind" below.
        const qsizetype wrapper = tape.member(record, QLatin1StringView("wrapperType"));
        if (wrapper >= 0 && tape.at(wrapper).kind == JsonTape::Kind::string
            && !tape.equals(tape.at(wrapper), QLatin1StringView("software")))
            continue;
        // Desktop ("mac-software") and any other platform's records are no iPhone or iPad competitor.
        const qsizetype kind = tape.member(record, QLatin1StringView("kind"));
        if (kind >= 0 && tape.at(kind).kind == JsonTape::Kind::string
            && !tape.equals(tape.at(kind), QLatin1StringView("software")))
            continue;
        // Counts the apps kept so far, not the records seen: with a limit of 2 and a reply of
        // developer, app, app, app, the first two apps get their long texts and the third does
        // not.
        const bool described = describedRecords < 0 || apps.size() < describedRecords;
        apps.append(decodeAppStoreApp(tape, record, described ? LongTexts::read : LongTexts::skipped));
    }
    return apps;
}

QList<AppReview> parseReviewFeed(const QByteArray &body)
{
    QList<AppReview> reviews;
    for (const QJsonValue &value : entriesOf(feedOf(body))) {
        const QJsonObject entry = value.toObject();
        if (!entry.contains(QLatin1String("im:rating")))
            continue;
        bool ok = false;
        const int rating = labelOf(entry, "im:rating").trimmed().toInt(&ok);
        // "5" is accepted, while "0", "6", "4.5" or an empty label drops the entry.
        if (!ok || rating < 1 || rating > 5)
            continue;
        AppReview review;
        review.rating = rating;
        review.title = labelOf(entry, "title");
        review.content = labelOf(entry, "content");
        const QDateTime updated = QDateTime::fromString(labelOf(entry, "updated"), Qt::ISODate);
        // A review with an unreadable date is kept, with its date left as AppReview sets it.
        // Offsets are folded into UTC, so 10:00-07:00 is stored as 17:00.
        if (updated.isValid())
            review.date = updated.toUTC();
        reviews.append(review);
    }
    return reviews;
}

// Entries whose id is not a positive whole number are dropped and the rest close up, so an index
// in the list equals the chart position only when no id was dropped.
QList<qint64> parseChartFeed(const QByteArray &body)
{
    QList<qint64> ids;
    for (const QJsonValue &value : entriesOf(feedOf(body))) {
        const QString raw = value.toObject()
                                .value(QLatin1String("id")).toObject()
                                .value(QLatin1String("attributes")).toObject()
                                .value(QLatin1String("im:id")).toString();
        bool ok = false;
        const qint64 id = raw.toLongLong(&ok);
        if (ok && id > 0)
            ids.append(id);
    }
    return ids;
}

QStringList parseHintsReply(const QByteArray &body)
{
    // The format is told from the first character after any leading whitespace within 64 bytes.
    // Whatever does not open with a brace goes to the XML reader, which also refuses a JSON array.
    const QByteArray start = body.left(64).trimmed();
    if (start.startsWith('{'))
        return termsOf(parseObject(body).toVariantMap());
    return termsOf(parsePlist(body));
}

std::optional<QString> subtitleFromPage(const QString &html)
{
    // Possessive repeats keep the scan linear on long pages and unterminated strings.
    static const QRegularExpression pattern(
        QStringLiteral(R"re("subtitle"\s*:\s*"(?:[^"\\]++|\\.)*+")re"));
    // A subtitle that straddles the cut has lost its closing quote and so does not match.
    const QRegularExpressionMatch match =
        pattern.match(html.size() > maxSubtitleSearchLength ? html.left(maxSubtitleSearchLength) : html);
    if (!match.hasMatch())
        return std::nullopt;
    const QString wrapped = QLatin1Char('{') + match.captured(0) + QLatin1Char('}');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped.toUtf8(), &error);
    // The pattern lets any escaped character through, so a bad escape such as \q is caught only
    // here; no later match is tried.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue subtitle = document.object().value(QLatin1String("subtitle"));
    if (!subtitle.isString())
        return std::nullopt;
    return subtitle.toString();
}

} // namespace Velmora::Services::AppStoreReplies
