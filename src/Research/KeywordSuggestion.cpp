/*
 * Turns App Store listings into candidate search phrases in two ways: suggestKeywords counts
 * phrases across competing apps, while mine reads one app's own listing. Both get their phrases
 * from the text functions of KeywordText and filter out brand or seller words. The phrase sets
 * arrive in hash order, so each path sorts them before applying a limit.
 */
#include "Research/KeywordSuggestion.h"

#include "Research/KeywordText.h"
#include "Research/KeywordWordTables.h"
#include "Research/TextOrder.h"

#include "Services/TermText.h"
#include "Support/Json.h"

#include <algorithm>
#include <string>
#include <vector>

namespace Velmora::Research {

namespace {

// Brand words shorter than this remove only a phrase equal to them.
constexpr int brandSubstringLength = 3;
constexpr int minimumSharedApps = 2;
constexpr int minimumEntryLength = 3;
// Entries requested from the description before seller words and repeats are filtered out, so
// fewer may survive.
constexpr int descriptionTopEntries = 8;

} // namespace

QJsonObject KeywordSuggestion::toJson() const
{
    return QJsonObject{
        {QStringLiteral("text"), text},
        {QStringLiteral("frequency"), frequency},
        {QStringLiteral("mapped"), mapped},
    };
}

KeywordSuggestion KeywordSuggestion::fromJson(const QJsonObject &object)
{
    KeywordSuggestion suggestion;
    suggestion.text = Support::requireString(object, QStringLiteral("text"));
    suggestion.frequency = Support::requireInt(object, QStringLiteral("frequency"));
    suggestion.mapped = Support::optionalBool(object, QStringLiteral("mapped")).value_or(false);
    return suggestion;
}

bool namesBrandWord(const QString &phrase, const QSet<QString> &brandWords)
{
    for (const QString &word : brandWords) {
        if (word.isEmpty())
            continue;
        // Both comparisons are case-sensitive, so brand words must be lower-case like the phrases
        // they are tested against.
        if (characterCount(word) < brandSubstringLength ? phrase == word : phrase.contains(word))
            return true;
    }
    return false;
}

QList<KeywordSuggestion> suggestKeywords(const QList<Model::AppStoreApp> &apps, const QSet<QString> &tracked,
                                         const QSet<QString> &brandWords, const QHash<qint64, QString> &subtitles)
{
    QSet<qint64> seen;
    QHash<QString, int> counts;
    for (const Model::AppStoreApp &app : apps) {
        // An app listed twice would otherwise reach the two-app minimum by itself; the first
        // occurrence is the one read.
        if (seen.contains(app.trackId))
            continue;
        seen.insert(app.trackId);
        QString text = app.trackName;
        if (const auto subtitle = subtitles.constFind(app.trackId); subtitle != subtitles.cend())
            text += QLatin1Char(' ') + *subtitle;
        text += QLatin1Char(' ') + Services::termPrefix(app.description, suggestionDescriptionLength);
        // textPhrases returns a set, so a phrase repeated within one listing adds 1 and the count
        // is a number of apps.
        for (const QString &phrase : textPhrases(text)) {
            if (!namesBrandWord(phrase, brandWords))
                ++counts[phrase];
        }
    }

    struct Ranked
    {
        KeywordSuggestion suggestion;
        std::u32string key;
    };
    std::vector<Ranked> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // The tracked lookup is exact: it matches only terms stored in lower case with single
        // spaces.
        if (it.value() >= minimumSharedApps && !tracked.contains(it.key()))
            ranked.push_back({KeywordSuggestion{it.key(), it.value(), false}, textOrderKey(it.key())});
    }
    // The hash yields phrases in no fixed order, so the text key decides ties; it is built once
    // per phrase, not per comparison.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked &a, const Ranked &b) {
        return a.suggestion.frequency != b.suggestion.frequency ? a.suggestion.frequency > b.suggestion.frequency
                                                                : a.key < b.key;
    });
    QList<KeywordSuggestion> result;
    for (const Ranked &entry : ranked) {
        if (result.size() >= maxSuggestions)
            break;
        result.append(entry.suggestion);
    }
    return result;
}

// Candidates are queued by priority, name phrases before genre and description entries, and
// `limit` is applied last. The description therefore only fills the places that the name leaves.
QStringList KeywordSuggestion::mine(const Model::AppStoreApp &app, int limit, std::optional<int> nameLimit,
                                    bool wordsOnly)
{
    const QStringList sellerTokens = keywordTokens(app.sellerName);
    const QSet<QString> sellerWords(sellerTokens.cbegin(), sellerTokens.cend());

    QStringList working;
    for (const QString &phrase : textPhrases(app.trackName)) {
        if (!namesBrandWord(phrase, sellerWords))
            working.append(phrase);
    }
    // Must come before the cut below: until here the phrases are in hash order, and `nameLimit`
    // would keep arbitrary ones. A negative limit counts as 0.
    sortInPhraseOrder(working);
    if (nameLimit && working.size() > std::max(0, *nameLimit))
        working = working.mid(0, std::max(0, *nameLimit));

    QStringList described;
    if (wordsOnly) {
        if (!app.primaryGenreName.isEmpty())
            working.append(app.primaryGenreName.toLower());
        described = topTextWords(app.description, descriptionTopEntries);
    } else {
        described = topTextPhrases(app.description, descriptionTopEntries);
    }
    for (const QString &entry : described) {
        if (!sellerWords.contains(entry))
            working.append(entry);
    }

    QStringList kept;
    QSet<QString> seen;
    for (const QString &entry : working) {
        if (kept.size() >= limit)
            break;
        // Checked on the merged list, so a description entry already taken from the name is
        // skipped without using up a place.
        if (characterCount(entry) < minimumEntryLength || seen.contains(entry) || phraseStopWords().contains(entry))
            continue;
        seen.insert(entry);
        kept.append(entry);
    }
    return kept;
}

} // namespace Velmora::Research
