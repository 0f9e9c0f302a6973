/*
 * Pulls three ids out of a pasted block of text. The text is normalised first, so the patterns
 * meet only plain spaces and hyphens, and is then scanned by shape for prefixed and bare ids. Each
 * field takes the id that follows its label, or else one picked by position from those scans. One
 * field left unfilled empties the whole result.
 */
#include "SearchAds/ASACredentialParser.h"

#include <QRegularExpression>

namespace Velmora::SearchAds {

namespace {

// \w and \b follow Unicode, as they do in ICU.
constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;

const QString prefixedIdPattern = QStringLiteral(R"(SEARCHADS\.[0-9a-fA-F-]{36})");
// The lookbehind refuses a UUID that follows a word character, dot or hyphen, so the tail of
// "SEARCHADS.…" is not taken for a bare id.
const QString bareUuidPattern =
    QStringLiteral(R"((?<![\w.-])[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})");
const QString idAfterLabelPattern =
    QStringLiteral(R"((SEARCHADS\.)?[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})");

std::optional<QString> firstOf(const QStringList &matches, qsizetype index = 0)
{
    if (index < matches.size())
        return matches.at(index);
    return std::nullopt;
}

QString normalised(QString text)
{
    text.replace(QChar(0x00A0), u' ');
    for (const char16_t dash : {u'\u2011', u'\u2013', u'\u2014'})
        text.replace(QChar(dash), u'-');
    return text;
}

} // namespace

QStringList regexMatches(const QString &pattern, const QString &text)
{
    const QRegularExpression expression(pattern, unicode);
    QStringList matches;
    if (!expression.isValid())
        return matches;
    for (auto it = expression.globalMatch(text); it.hasNext();)
        matches.append(it.next().captured());
    return matches;
}

std::optional<QString> labelledId(const QString &label, const QString &text)
{
    // The label goes into the pattern unescaped, so it must be valid regex text. The closing \b
    // keeps "client idea" from counting as a label.
    const QRegularExpression expression(label + QStringLiteral(R"([^A-Za-z0-9]{0,4}id\b)"),
                                        unicode | QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid())
        return std::nullopt;
    const QRegularExpressionMatch labelMatch = expression.match(text);
    if (!labelMatch.hasMatch())
        return std::nullopt;
    // The search runs to the end of the text, so the id may stand on a later line than its label.
    return firstOf(regexMatches(idAfterLabelPattern, text.mid(labelMatch.capturedEnd())));
}

std::optional<ParsedCredentials> parseCredentials(const QString &pasted)
{
    const QString text = normalised(pasted);
    const QStringList prefixed = regexMatches(prefixedIdPattern, text);
    const QStringList bare = regexMatches(bareUuidPattern, text);

    std::optional<QString> clientId = labelledId(QStringLiteral("client"), text);
    if (!clientId)
        clientId = firstOf(prefixed);
    std::optional<QString> teamId = labelledId(QStringLiteral("team"), text);
    // With two prefixed ids the team takes index 1; with a single one it takes index 0, the same
    // id the client falls back to.
    if (!teamId)
        teamId = firstOf(prefixed, prefixed.size() >= 2 ? 1 : 0);
    std::optional<QString> keyId = labelledId(QStringLiteral("key"), text);
    if (!keyId)
        keyId = firstOf(bare);

    if (!clientId || !teamId || !keyId)
        return std::nullopt;
    return ParsedCredentials{*clientId, *teamId, *keyId};
}

} // namespace Velmora::SearchAds
