/*
 * Decodes the hosted providers' JSON replies into typed envelopes, all or nothing. Each decoder
 * parses the bytes into an object, then checks the keys it needs, mostly through the LLMJson
 * helpers, and gives up at the first one it cannot accept, so a partly filled envelope never
 * leaves. Optional lists pass through readOptional, and the two plain number lists share
 * decodeNumbers.
 */
#include "Services/LLMEnvelopes.h"

#include "Services/LLMJson.h"

namespace Velmora::Services::LLMEnvelopes {

namespace {

// An optional list: absent or null reads as none; a present value must be the right type.
template<class Reader>
bool readOptional(const QJsonObject &object, const QString &key, Reader reader, auto &target)
{
    // Success with `target` untouched: the caller's optional stays empty, which tells an absent
    // list from an empty one.
    if (LLMJson::isAbsent(object, key))
        return true;
    auto value = reader(object.value(key));
    if (!value)
        return false;
    // The caller's target is itself an optional, so the move also marks it as present.
    target = std::move(*value);
    return true;
}

std::optional<QList<qint64>> decodeNumbers(const QByteArray &bytes, const QString &key)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    return LLMJson::integerList(object->value(key));
}

} // namespace

std::optional<PhrasesEnvelope> decodePhrases(const QByteArray &bytes)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    auto phrases = LLMJson::stringList(object->value(QStringLiteral("phrases")));
    if (!phrases)
        return std::nullopt;
    return PhrasesEnvelope{*phrases};
}

std::optional<IdeaEnvelope> decodeIdea(const QByteArray &bytes)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    const QJsonValue components = object->value(QStringLiteral("components"));
    // Checked first because toArray turns any other value into an empty array, which would pass
    // for a reply without components.
    if (!components.isArray())
        return std::nullopt;
    IdeaEnvelope envelope;
    for (const QJsonValue &element : components.toArray()) {
        // One bad component rejects the whole reply, including the components already read.
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject component = element.toObject();
        const auto name = LLMJson::string(component.value(QStringLiteral("name")));
        const auto phrases = LLMJson::stringList(component.value(QStringLiteral("phrases")));
        if (!name || !phrases)
            return std::nullopt;
        envelope.components.append(IdeaComponentProposal{*name, *phrases});
    }
    const auto compound = LLMJson::stringList(object->value(QStringLiteral("compound_phrases")));
    if (!compound)
        return std::nullopt;
    envelope.compoundPhrases = *compound;
    return envelope;
}

std::optional<ProposalsEnvelope> decodeProposals(const QByteArray &bytes)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    const QJsonValue themes = object->value(QStringLiteral("themes"));
    // An empty array is accepted and gives an envelope without themes; a missing or mistyped one
    // is refused.
    if (!themes.isArray())
        return std::nullopt;
    ProposalsEnvelope envelope;
    for (const QJsonValue &element : themes.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject theme = element.toObject();
        ProposalsEntry entry;
        const auto title = LLMJson::string(theme.value(QStringLiteral("title")));
        if (!title)
            return std::nullopt;
        entry.title = *title;
        if (!readOptional(theme, QStringLiteral("requests"), LLMJson::integerList, entry.requests))
            return std::nullopt;
        const QString buildableKey = QStringLiteral("buildable");
        // Read by hand because toBool gives false for other types: "yes" must fail the read, not
        // pass as false. An absent or null flag leaves `buildable` unset.
        if (!LLMJson::isAbsent(theme, buildableKey)) {
            if (!theme.value(buildableKey).isBool())
                return std::nullopt;
            entry.buildable = theme.value(buildableKey).toBool();
        }
        envelope.themes.append(entry);
    }
    return envelope;
}

std::optional<QList<qint64>> decodeRivals(const QByteArray &bytes)
{
    return decodeNumbers(bytes, QStringLiteral("rivals"));
}

std::optional<QList<qint64>> decodeKeep(const QByteArray &bytes)
{
    return decodeNumbers(bytes, QStringLiteral("keep"));
}

std::optional<VerdictEnvelope> decodeVerdict(const QByteArray &bytes)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    const auto summary = LLMJson::string(object->value(QStringLiteral("summary")));
    if (!summary)
        return std::nullopt;
    VerdictEnvelope envelope;
    envelope.summary = *summary;
    // The chain stops at the first mistyped list; lists filled before it are dropped with the
    // envelope.
    if (!readOptional(*object, QStringLiteral("strengths"), LLMJson::stringList, envelope.strengths)
        || !readOptional(*object, QStringLiteral("weaknesses"), LLMJson::stringList, envelope.weaknesses)
        || !readOptional(*object, QStringLiteral("fixes"), LLMJson::stringList, envelope.fixes))
        return std::nullopt;
    return envelope;
}

std::optional<bool> decodePong(const QByteArray &bytes)
{
    const auto object = LLMJson::parseObject(bytes);
    if (!object)
        return std::nullopt;
    const QJsonValue ok = object->value(QStringLiteral("ok"));
    // A reply of {"ok": false} yields an optional holding false, not an empty one, so a caller
    // must test both the presence and the value.
    if (!ok.isBool())
        return std::nullopt;
    return ok.toBool();
}

} // namespace Velmora::Services::LLMEnvelopes
