/*
 * Keeps a made-up app store in memory and answers searches, typing hints, reviews and charts from
 * it. The constructor fills the app and phrase lists once, and the queries only read them.
 * Variation comes from stableHash over an app id or a search term, so the same question gets the
 * same answer on each run. A search ranks the generated apps first and then inserts the demo app
 * at a place worked out separately, which shifts with the round. The app pointers handed out point
 * into the catalog's own list, so they must not outlive it.
 */
#include "FakeAppStoreCatalog.h"

#include "FakeAppStoreData.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <iterator>
#include <cmath>

namespace Velmora::Demo {

using namespace FakeAppStoreData;

// Names, prices, ranks and reviews all hang on this value, so changing a constant reshuffles the
// whole catalog. Callers pass different salts to get separate values from the same text.
quint64 stableHash(const QString &text, quint64 salt)
{
    // FNV-1a over UTF-8, then a final mix so nearby salts give unrelated values.
    quint64 hash = 1469598103934665603ULL ^ (salt * 0x9E3779B97F4A7C15ULL);
    for (const char byte : text.toUtf8()) {
        // Plain char may be signed. Without the cast, bytes above 127 could set all the high bits,
        // and accented text would hash differently from platform to platform.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDULL;
    hash ^= hash >> 33;
    return hash;
}

namespace {

// Pool ids run without gaps, topic by topic: topic 2, slot 5 is 1000100 + 2 * 36 + 5 = 1000177.
// The lookup by id relies on this.
constexpr qint64 firstPoolId = 1000100;
// Changing this moves the ids of all topics after the first, and with them the traits hashed from
// those ids.
constexpr int appsPerTopic = 36;
// A fixed date instead of today's keeps update and release dates the same on each run.
const QDateTime latestUpdate(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC);

// Splits at anything that is not a letter or digit in any script, so "Calm-Habit, 2!" becomes
// calm, habit and 2. Text of nothing but punctuation gives an empty list.
QStringList wordsOf(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    return text.toLower().split(separators, Qt::SkipEmptyParts);
}

// "habits" finds "habit" and the other way round.
bool sameWord(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    // The length check keeps short words whole: "gas" does not match "ga", but "apps" matches
    // "app". Only a final s is dropped, so "stories" does not match "story".
    return (a.size() > 3 && a.endsWith(QLatin1Char('s')) && a.chopped(1) == b)
           || (b.size() > 3 && b.endsWith(QLatin1Char('s')) && b.chopped(1) == a);
}

bool holdsWord(const QStringList &words, const QString &word)
{
    return std::any_of(words.cbegin(), words.cend(), [&word](const QString &w) { return sameWord(w, word); });
}

// demoPosition has the words of this name, calm, habit and tracker, written into its own list. A
// new name has to be carried over there.
FakeApp makeDemoApp()
{
    FakeApp app;
    app.trackId = FakeAppStoreCatalog::demoAppId;
    app.name = QStringLiteral("Calm Habit Tracker");
    app.subtitle = QStringLiteral("Gentle routines, one day at a time");
    app.seller = QStringLiteral("Quietfield Apps");
    app.bundleId = QStringLiteral("com.quietfield.calmhabits");
    app.genreId = 6013;
    app.genre = QStringLiteral("Health & Fitness");
    app.description = QStringLiteral(
        "Calm Habit Tracker keeps your daily routines light. Tick off a habit in one tap, keep your streak "
        "going with a soft reminder and look back on your month in a quiet, clear chart. No accounts, "
        "no noise: your goals stay on your phone.");
    app.releaseNotes = QStringLiteral("Weekly goals, a new evening reminder and smoother charts.");
    app.version = QStringLiteral("3.2.1");
    app.ratingCount = 1840;
    app.averageRating = 4.72;
    app.released = QDateTime(QDate(2023, 4, 12), QTime(7, 0), Qt::UTC);
    app.updated = QDateTime(QDate(2026, 11, 20), QTime(7, 0), Qt::UTC);
    app.screenshots = 6;
    app.ipadScreenshots = 5;
    app.languages = {QStringLiteral("EN"), QStringLiteral("DE"), QStringLiteral("FR"), QStringLiteral("ES")};
    return app;
}

// One hash of the id decides the traits, each taken from its own shifted bits. An app is therefore
// the same on each run, while its price, rating and dates look unrelated.
FakeApp makePoolApp(int topicIndex, int slot)
{
    const Topic &topic = topics().at(topicIndex);
    const qint64 id = firstPoolId + topicIndex * appsPerTopic + slot;
    const quint64 h = stableHash(QString::number(id), 11);
    // The step of 11 starts each topic at another place in the brand list, so neighbouring topics
    // do not pair the same slots with the same brands.
    const QString brand = brands().at((slot + topicIndex * 11) % brands().size());
    const QString product = topic.products.at(slot % topic.products.size());

    FakeApp app;
    app.trackId = id;
    switch (h % 3) {
    case 0: app.name = brand + QLatin1Char(' ') + product; break;
    case 1: app.name = product + QStringLiteral(" - ") + brand; break;
    default: app.name = brand + QStringLiteral(": ") + product; break;
    }
    app.subtitle = QString::fromUtf8(topic.pitch);
    app.seller = brand + sellerSuffixes().at((h >> 8) % sellerSuffixes().size());
    // The slot at the end keeps bundle ids apart when a brand and product meet again within a
    // topic.
    app.bundleId = QStringLiteral("com.%1.%2%3")
                       .arg(brand.toLower(), QString(product).remove(QLatin1Char(' ')).toLower())
                       .arg(slot);
    app.genreId = topic.genreId;
    app.genre = QString::fromUtf8(topic.genre);
    app.description = QStringLiteral("%1: %2. %3").arg(app.name, QString::fromUtf8(topic.pitch),
                                                        QString::fromUtf8(topic.detail));
    app.releaseNotes = QStringLiteral("Bug fixes and small improvements.");
    app.version = QStringLiteral("%1.%2.%3").arg(1 + (h >> 12) % 6).arg((h >> 16) % 10).arg((h >> 20) % 4);
    // Rating counts spread from none to a few hundred thousand, most apps small.
    const double spread = static_cast<double>((h >> 24) % 1000) / 1000.0;
    // Squaring the spread pushes most apps down: 0.5 gives 10^1.35, about 22, less 1 is 21
    // ratings. A spread of 0 gives none, and the top value of 0.999 gives about 245,000.
    app.ratingCount = std::max<qint64>(0, std::llround(std::pow(10.0, spread * spread * 5.4)) - 1);
    // An app without ratings keeps an average of 0; the others fall between 3.00 and 4.99.
    app.averageRating = app.ratingCount == 0 ? 0.0 : 3.0 + static_cast<double>((h >> 34) % 200) / 100.0;
    static const double prices[] = {0.99, 1.99, 2.99, 4.99};
    // One remainder in five makes an app paid, with the price picked from other bits.
    app.price = (h >> 42) % 5 == 0 ? prices[(h >> 45) % 4] : 0.0;
    const int age = int((h >> 48) % 5000);
    app.updated = latestUpdate.addDays(-int((h >> 13) % 400));
    // Counted back from the update date, so an app is never released after its last update.
    app.released = app.updated.addDays(-age).addSecs(-3600 * qint64((h >> 5) % 12));
    app.screenshots = 3 + int((h >> 3) % 8);
    // Three remainders in five give 4 to 8 iPad screenshots. The rest get 0, which drops the app
    // from iPad searches.
    app.ipadScreenshots = (h >> 7) % 5 < 3 ? 4 + int((h >> 9) % 5) : 0;
    app.languages = languageCodes().mid(0, 1 + int((h >> 17) % languageCodes().size()));
    return app;
}

} // namespace

FakeAppStoreCatalog::FakeAppStoreCatalog()
{
    // The demo app has to be first, followed by the pool in topic and slot order, because app()
    // works out the index from the id instead of searching.
    m_apps.append(makeDemoApp());
    for (int topic = 0; topic < topics().size(); ++topic) {
        for (int slot = 0; slot < appsPerTopic; ++slot)
            m_apps.append(makePoolApp(topic, slot));
        for (const WeightedPhrase &phrase : topics().at(topic).phrases)
            m_phrases.append({QString::fromUtf8(phrase.text), phrase.weight});
    }
    for (const WeightedPhrase &phrase : extraPhrases())
        m_phrases.append({QString::fromUtf8(phrase.text), phrase.weight});
}

const FakeApp *FakeAppStoreCatalog::app(qint64 trackId) const
{
    if (trackId == demoAppId)
        return &m_apps.front();
    // The 1 skips the demo app at the front: 1000177 gives 77 + 1 = 78. Ids outside the pool give
    // a null pointer.
    const qint64 index = trackId - firstPoolId + 1;
    if (trackId < firstPoolId || index >= m_apps.size())
        return nullptr;
    return &m_apps.at(index);
}

// A word found in the name earns 100 and is not counted again for the description, which earns 25.
// One name hit and one description hit make 125. A word typed twice counts twice.
int FakeAppStoreCatalog::relevance(const FakeApp &app, const QStringList &words) const
{
    const QStringList nameWords = wordsOf(app.name);
    const QStringList descriptionWords = wordsOf(app.description);
    int score = 0;
    for (const QString &word : words) {
        if (holdsWord(nameWords, word))
            score += 100;
        else if (holdsWord(descriptionWords, word))
            score += 25;
    }
    return score;
}

// Leaves out the demo app, which demoPosition places, and does not cut the list to a limit. A term
// without any word gives an empty list.
QList<const FakeApp *> FakeAppStoreCatalog::rankedResults(const QString &term) const
{
    const QString key = term.trimmed().toLower();
    const QStringList words = wordsOf(key);
    if (words.isEmpty())
        return {};
    struct Scored {
        const FakeApp *app;
        double score;
    };
    QList<Scored> matched;
    QList<Scored> others;
    for (const FakeApp &app : std::as_const(m_apps)) {
        if (app.trackId == demoAppId)
            continue;
        const double noise = double(stableHash(key, quint64(app.trackId)) % 400);
        const int relevant = relevance(app, words);
        // Relevance moves in steps of 25, worth 25,000 points here. Ratings add at most about 324
        // for pool apps and noise at most 399, so these two only order apps of equal relevance.
        if (relevant > 0)
            matched.append({&app, relevant * 1000.0 + std::log10(double(app.ratingCount) + 1.0) * 60.0 + noise});
        else
            others.append({&app, noise});
    }
    const auto byScore = [](const Scored &a, const Scored &b) {
        // The id breaks ties, because std::sort does not keep equal entries in a fixed order.
        return a.score != b.score ? a.score > b.score : a.app->trackId < b.app->trackId;
    };
    std::sort(matched.begin(), matched.end(), byScore);
    std::sort(others.begin(), others.end(), byScore);
    // A few loosely related apps follow the real matches, as on the store.
    const qsizetype filler = qsizetype(stableHash(key, 3) % 25);
    QList<const FakeApp *> ranked;
    for (const Scored &entry : std::as_const(matched))
        ranked.append(entry.app);
    // Between 0 and 24 fillers are added, fewer if the others run out. A term that matches nothing
    // can still return these.
    for (qsizetype i = 0; i < std::min(filler, others.size()); ++i)
        ranked.append(others.at(i).app);
    return ranked;
}

// Gives a place counted from 1, or nothing when the app is not found. The base place comes from
// the term alone, and the round only shifts it afterwards.
std::optional<int> FakeAppStoreCatalog::demoPosition(const QString &term, int round) const
{
    static const QStringList strong{QStringLiteral("calm"), QStringLiteral("habit"), QStringLiteral("tracker")};
    static const QStringList weak{QStringLiteral("routine"), QStringLiteral("streak"), QStringLiteral("daily"),
                                  QStringLiteral("goal"), QStringLiteral("planner"), QStringLiteral("journal"),
                                  QStringLiteral("mindful"), QStringLiteral("reminder")};
    const QString key = term.trimmed().toLower();
    const QStringList words = wordsOf(key);
    if (words.isEmpty())
        return std::nullopt;
    int strongCount = 0;
    int weakCount = 0;
    for (const QString &word : words) {
        // Strong words are tried first and each word counts once, so the remainder below is the
        // number of unrelated words.
        if (holdsWord(strong, word))
            ++strongCount;
        else if (holdsWord(weak, word))
            ++weakCount;
    }
    const int otherCount = int(words.size()) - strongCount - weakCount;
    const quint64 h = stableHash(key, 7);
    int position = 0;
    // "calm habit" lands on 1. "habit app" has one strong and one unrelated word: 1 + (0 to 5) + 9
    // gives 10 to 15. "daily planner" has two weak ones and gives 8 to 37. With neither kind, one
    // hash remainder in three means not found, and the others give 60 to 189.
    if (holdsWord(words, QStringLiteral("calm")) && strongCount >= 2 && otherCount == 0)
        position = 1; // searched by its own name
    else if (strongCount > 0)
        position = 1 + int(h % 6) + otherCount * 9 + (weakCount > 0 ? 2 : 0);
    else if (weakCount > 0)
        position = 8 + int(h % 30) + otherCount * 12;
    else if (h % 3 == 0)
        return std::nullopt;
    else
        position = 60 + int(h % 130);
    // The extra 1 is the demo app's own place, as the ranked list lacks it. The check comes before
    // the drift, so a term is found in all rounds or in none.
    const int available = int(std::min<qsizetype>(rankedResults(key).size() + 1, maxResults));
    if (position > available)
        return std::nullopt;
    // Later rounds: the app climbs a little, with a setback now and then.
    static constexpr int drift[] = {0, -2, -1, -3, 1, -4};
    // The shifts count from the base place and do not add up: from 10 the rounds give 10, 8, 9, 7,
    // 11 and 6, then start over. A negative round counts as 0.
    const int step = drift[std::max(round, 0) % int(std::size(drift))];
    return std::clamp(position + step, 1, available);
}

QList<const FakeApp *> FakeAppStoreCatalog::search(const QString &term, int limit, bool ipad, int round) const
{
    QList<const FakeApp *> results = rankedResults(term);
    // The place is at most one past the ranked list, so the insert can append but never go beyond
    // the end.
    if (const std::optional<int> position = demoPosition(term, round))
        results.insert(*position - 1, &demoApp());
    // Filtering after the insert means the demo app can move up on iPad when apps above it have no
    // iPad screenshots.
    if (ipad) {
        results.erase(std::remove_if(results.begin(), results.end(),
                                     [](const FakeApp *app) { return app->ipadScreenshots == 0; }),
                      results.end());
    }
    // A limit of 0 or less still allows one result. Taking the smaller size keeps resize from
    // growing the list with null pointers.
    results.resize(std::min<qsizetype>(results.size(), std::clamp(limit, 1, int(maxResults))));
    return results;
}

QStringList FakeAppStoreCatalog::hints(const QString &typed) const
{
    const QString key = typed.trimmed().toLower();
    if (key.isEmpty())
        return {};
    QList<Phrase> starting;
    QList<Phrase> inside;
    for (const Phrase &phrase : m_phrases) {
        // The typed text is in lower case and this comparison minds case, so the stored phrases
        // have to be in lower case too.
        if (phrase.text.startsWith(key)) {
            starting.append(phrase);
            continue;
        }
        const QStringList words = wordsOf(phrase.text);
        // Later words are tried one at a time, so typing "habit" finds "daily habit", but typed
        // text with a space can only match from the start of a phrase.
        if (std::any_of(words.cbegin() + 1, words.cend(), [&key](const QString &w) { return w.startsWith(key); }))
            inside.append(phrase);
    }
    const auto byWeight = [](const Phrase &a, const Phrase &b) {
        return a.weight != b.weight ? a.weight > b.weight : a.text < b.text;
    };
    std::sort(starting.begin(), starting.end(), byWeight);
    std::sort(inside.begin(), inside.end(), byWeight);
    QStringList hints;
    // Phrases that start with the text come before the others whatever their weight. The duplicate
    // check matters because topics and the extra phrases may share a text.
    for (const QList<Phrase> *group : {&starting, &inside}) {
        for (const Phrase &phrase : *group) {
            if (hints.size() < maxHints && !hints.contains(phrase.text))
                hints.append(phrase.text);
        }
    }
    return hints;
}

QList<FakeReview> FakeAppStoreCatalog::reviews(qint64 trackId, int page) const
{
    const FakeApp *subject = app(trackId);
    // Pages count from 1. An app without ratings has no reviews, in keeping with its average of 0.
    if (!subject || page < 1 || page > reviewPages || subject->ratingCount == 0)
        return {};
    QList<FakeReview> list;
    for (int i = 0; i < reviewsPerPage; ++i) {
        // Numbered across pages, so page 2 carries on with new salts and older dates instead of
        // repeating page 1.
        const int index = (page - 1) * reviewsPerPage + i;
        const quint64 h = stableHash(QString::number(trackId), quint64(100 + index));
        // Stars scatter around the app's average.
        const int offset = int(h % 5) - 2;
        // Only one hash remainder in three moves the stars. An average of 4.72 rounds to 5; an
        // offset of -2 makes it 3, and +2 is held at 5.
        const int rating = std::clamp(int(std::lround(subject->averageRating)) + (h % 3 == 0 ? offset : 0), 1, 5);
        const int tone = rating <= 2 ? 0 : rating == 3 ? 1 : 2;
        const QList<ReviewText> &texts = reviewTexts(tone);
        const ReviewText &text = texts.at((h >> 8) % texts.size());
        FakeReview review;
        review.author = reviewerNames().at((h >> 16) % reviewerNames().size());
        review.rating = rating;
        review.title = QString::fromUtf8(text.title);
        review.content = QString::fromUtf8(text.content);
        // Each review is two days older than the one before. The extra hours stay below 20, so the
        // list remains newest first.
        review.updated = subject->updated.addDays(-index * 2).addSecs(-3600 * qint64((h >> 24) % 20));
        list.append(review);
    }
    return list;
}

// The demo app gets no special place here and is ranked like the rest. An unknown feed name gives
// an empty list.
QList<const FakeApp *> FakeAppStoreCatalog::chart(const QString &feed, std::optional<int> genreId, int limit) const
{
    const bool paid = feed == QLatin1String("toppaidapplications");
    const bool grossing = feed == QLatin1String("topgrossingapplications");
    if (!paid && !grossing && feed != QLatin1String("topfreeapplications"))
        return {};
    QList<std::pair<double, const FakeApp *>> entries;
    for (const FakeApp &app : std::as_const(m_apps)) {
        // A genre of 0 or less means all genres, the same as none given.
        if (genreId && *genreId > 0 && app.genreId != *genreId)
            continue;
        if ((paid && app.price <= 0.0) || (!paid && !grossing && app.price > 0.0))
            continue;
        // Grossing favours paid apps; free ones earn through purchases inside them.
        const double earning = grossing ? (app.price > 0.0 ? app.price * 3.0 : 0.4) : 1.0;
        // With 1000 ratings, a 2.99 app scores 8970 in the grossing chart and a free one 400. In
        // the other two charts the rating count alone decides.
        entries.append({double(app.ratingCount) * earning, &app});
    }
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second->trackId < b.second->trackId;
    });
    QList<const FakeApp *> chartApps;
    const int wanted = std::clamp(limit, 1, int(maxResults));
    for (const auto &entry : std::as_const(entries)) {
        if (chartApps.size() >= wanted)
            break;
        chartApps.append(entry.second);
    }
    return chartApps;
}

} // namespace Velmora::Demo
