#pragma once

#include "Model/AppStoreApp.h"

#include <QHash>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Research {

// A suggested search phrase: how many competing apps use it, or, for a phrase of the app's own
// listing (`mapped`), its measured demand.
struct KeywordSuggestion
{
    QString text; // lower-case, words separated by single spaces
    int frequency = 0;
    bool mapped = false;

    bool operator==(const KeywordSuggestion &) const = default;

    // {"text", "frequency", "mapped"}.
    QJsonObject toJson() const;
    // "text" and "frequency" are required; an absent "mapped" reads as false. Throws
    // Support::JsonDecodeError naming the key.
    static KeywordSuggestion fromJson(const QJsonObject &object);

    // Up to `limit` distinct candidate phrases of the app's own listing, at least 3 characters, no
    // stop word on its own: the phrases of its name (without those naming the seller; the first
    // `nameLimit` when given), then with `wordsOnly` off the description's top phrases, or with it
    // on the genre name and the description's top words.
    static QStringList mine(const Model::AppStoreApp &app, int limit, std::optional<int> nameLimit, bool wordsOnly);
};

inline size_t qHash(const KeywordSuggestion &suggestion, size_t seed = 0) noexcept
{
    return qHashMulti(seed, suggestion.text, suggestion.frequency, suggestion.mapped);
}

// Most suggestions one list holds.
inline constexpr int maxSuggestions = 50;
// Characters of a description that count towards suggestions.
inline constexpr int suggestionDescriptionLength = 180;

// The phrases that at least two of the distinct apps use in their name, subtitle and the start of
// their description, as unmapped suggestions: most used first, ties in text order, at most 50.
// Phrases in `tracked` are left out, and so are phrases naming a brand word (see namesBrandWord).
QList<KeywordSuggestion> suggestKeywords(const QList<Model::AppStoreApp> &apps, const QSet<QString> &tracked,
                                         const QSet<QString> &brandWords, const QHash<qint64, QString> &subtitles);

// Whether `phrase` names one of the brand words: a word of 3 or more characters anywhere inside it
// ("cal" names "calendar"), a shorter word only as the whole phrase, so that the "j" of "J. Smith"
// does not remove every phrase holding a j.
bool namesBrandWord(const QString &phrase, const QSet<QString> &brandWords);

} // namespace Velmora::Research
