/*
 * Gathers the phrases an app's trending analysis starts from, in a fixed order: tracked keywords,
 * name tagline, description phrases, then what the model adds. The order matters, because only the
 * first few phrases are expanded and the analysis takes only its first 10 usable seeds. Asking the
 * model suspends the work, so the store and the app are checked again before either is used
 * afterwards.
 */
#include "Research/TrendingStore.h"

#include "Research/KeywordText.h"
#include "Research/TextOrder.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Store/ListOrders.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

constexpr int minimumWordLength = 3;

// A hyphen inside a word separates too: "E-Book Reader" splits into "E" and "Book Reader", so its
// tagline is "book reader".
bool separatesTagline(char32_t character)
{
    return character == U'-' || character == U':' || character == U'\u2013' || character == U'\u2014';
}

// Lower-cased words of letters and digits, joined by single spaces.
QString plainWords(const QString &text)
{
    QStringList words;
    QString word;
    // Walks whole code points, so a letter outside the basic plane is classed as one character and
    // not as two surrogates. An apostrophe ends a word: "Kid's" becomes "kid s".
    for (const char32_t character : text.toLower().toUcs4()) {
        if (QChar::isLetter(character) || QChar::isDigit(character)) {
            word.append(QString::fromUcs4(&character, 1));
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words.join(QLatin1Char(' '));
}

} // namespace

std::optional<QString> TrendingStore::nameTagline(const QString &name)
{
    QStringList pieces;
    QString piece;
    for (const char32_t character : name.toUcs4()) {
        if (separatesTagline(character)) {
            pieces.append(piece);
            piece.clear();
        } else {
            piece.append(QString::fromUcs4(&character, 1));
        }
    }
    pieces.append(piece);
    // The first piece is taken for the brand and dropped. A name without a separator is used
    // whole: "Photo Editor" gives "photo editor", while "Lumen" has one word and gives none.
    const QString described = pieces.size() < 2 ? name : pieces.mid(1).join(QLatin1Char(' '));
    const QString tagline = plainWords(described);
    if (!tagline.contains(QLatin1Char(' ')))
        return std::nullopt;
    return tagline;
}

QCoro::Task<QStringList> TrendingStore::trendingSeeds(Model::TrackedApp *app)
{
    if (!app)
        co_return QStringList{};
    const qint64 trackId = app->trackId();
    const QString storefront = m_store.country(*app).code;

    QList<Model::Keyword *> keywords = app->keywords();
    keywords.removeIf([&](const Model::Keyword *keyword) { return keyword->countryCode() != storefront; });
    Store::sortKeywordsNewestFirst(keywords);
    QStringList phrases;
    for (const Model::Keyword *keyword : std::as_const(keywords))
        phrases.append(keyword->text());
    if (const auto tagline = nameTagline(app->name()))
        phrases.append(*tagline);
    // Counted before repeats are dropped. Two keywords and a tagline make 3 phrases, so at most 4
    // + 1 − 3 = 2 are asked of the description.
    if (phrases.size() <= seedsBeforeDescription && m_sources.descriptionPhrases)
        phrases.append(m_sources.descriptionPhrases(app->appDescription(), seedsBeforeDescription + 1 - int(phrases.size())));

    QPointer<TrendingStore> self(this);
    // A copy, because the loop appends to `phrases`; the model's own phrases are therefore never
    // expanded in turn.
    const QStringList expandable = phrases.mid(0, expandedSeeds);
    for (const QString &phrase : expandable) {
        QStringList words = phrase.split(QLatin1Char(' '));
        words.removeIf([](const QString &word) { return characterCount(word) < minimumWordLength; });
        if (words.isEmpty() || !m_sources.expand)
            continue;
        auto expanding = m_sources.expand(phrase, words);
        const QStringList expanded = co_await expanding;
        if (!self)
            co_return QStringList{};
        phrases.append(expanded);
    }

    const QStringList seeds = distinctPhrases(phrases);
    if (!seeds.isEmpty())
        co_return seeds;
    // The app may have gone while the model was asked.
    const Model::TrackedApp *current = m_store.trackedApp(trackId);
    if (!current || !m_sources.researchTerms)
        co_return QStringList{};
    co_return m_sources.researchTerms(*current);
}

} // namespace Velmora::Research
