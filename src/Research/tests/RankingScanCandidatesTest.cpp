/*
 * Checks how a listing's words are split, how a term is matched to those words by its leading
 * characters, and how several sources of terms are merged into one ordered, capped list with a
 * trusted subset. The gathering tests fill a RankingScanSources by hand and pass it straight to
 * gatherRankingScanCandidates, so no server, store or clock takes part. Together they fix the
 * order of the sources: tracked phrases, the listing's own phrases, Ads terms, mapped suggestions,
 * then unmapped ones. Order matters because the first copy of a term is the one that counts and
 * the cap cuts from the end.
 */
#include "Research/RankingScanCandidates.h"

#include "DiscoveryPrinters.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;

namespace {

Model::AppStoreApp listing(const QString &name, const QString &description = {})
{
    Model::AppStoreApp app;
    app.trackId = 7;
    app.trackName = name;
    app.sellerName = QStringLiteral("Harbour Labs");
    app.description = description;
    return app;
}

} // namespace

TEST(ListingWordsTest, SplitsAtNonAlphanumericsAndDropsShortAndStopWords)
{
    struct Case
    {
        QString name;
        std::optional<QString> subtitle;
        QStringList words;
    };
    // In the third case "log" stays with three letters, so "for" goes as a stop word, while "HD"
    // goes for its length. "tides" appears twice in the result: repeats are kept, and the name's
    // words come before the subtitle's. "Ski3" shows that a digit does not end a word.
    const QList<Case> cases{
        {"Tide Journal", std::nullopt, {"tide", "journal"}},
        {"Tide Journal", QStringLiteral("The Best Free App"), {"tide", "journal"}},
        {"Surf-Log: Tides & Swell", QStringLiteral("tides for surfers, HD"), {"surf", "log", "tides", "swell", "tides", "surfers"}},
        {"Go 2 Ski3", std::nullopt, {"ski3"}},
        {"Café Crème", std::nullopt, {"café", "crème"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listingWords(c.name, c.subtitle), c.words) << c.name.toStdString();
    // Pins the size of the stop list, so adding or removing a word means changing this number too.
    EXPECT_EQ(listingStopWords().size(), 19);
}

TEST(ListingWordsTest, StemMatchComparesFourOrThreeLeadingCharacters)
{
    struct Case
    {
        QString term;
        QStringList words;
        bool shares;
    };
    // "joy" fails because it parts from "jou" at the third character. The last case shows that a
    // listing without words matches nothing.
    const QList<Case> cases{
        {"tides", {"tide", "journal"}, true},     // shorter has 4: four characters agree
        {"tidal", {"tide"}, false},               // "tida" against "tide"
        {"jou", {"journal"}, true},               // shorter has 3: three agree
        {"joy", {"journal"}, false},
        {"ti", {"tide"}, false},                  // under 3 characters: only equality
        {"ab", {"ab"}, true},
        {"tides", {}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sharesListingStem(c.term, c.words), c.shares) << c.term.toStdString();
}

TEST(RankingScanCandidatesTest, TrackedPhrasesLeadAndAreTrustedOverLaterCopies)
{
    RankingScanSources sources;
    sources.listing = listing(QStringLiteral("Tide Journal"));
    // Phrases are trimmed and lowercased before they are compared, which is why the first one
    // meets the suggestion "water reminder" below. "ok" is dropped for its length even though it
    // is tracked; "sea", with three letters, is long enough.
    sources.trackedPhrases = {QStringLiteral("  Water Reminder \n"), QStringLiteral("ok"), QStringLiteral("sea")};
    sources.suggestions = {{QStringLiteral("water reminder"), 4, false}, {QStringLiteral("tides"), 3, false},
                           {QStringLiteral("tidal chart"), 2, false}, {QStringLiteral("moon"), 2, false},
                           {QStringLiteral("ok"), 2, false}};
    const RankingScanCandidates result = gatherRankingScanCandidates(sources, 75);

    ASSERT_FALSE(result.candidates.isEmpty());
    EXPECT_EQ(result.candidates.first(), QStringLiteral("water reminder"));
    EXPECT_EQ(result.candidates.count(QStringLiteral("water reminder")), 1);
    EXPECT_TRUE(result.candidates.contains(QStringLiteral("sea")));
    EXPECT_FALSE(result.candidates.contains(QStringLiteral("ok"))) << "two letters are never a candidate";
    // "tides" shares the stem "tide"; "tidal chart" has several words; "moon" has neither.
    EXPECT_TRUE(result.candidates.contains(QStringLiteral("tides")));
    EXPECT_TRUE(result.candidates.contains(QStringLiteral("tidal chart")));
    EXPECT_FALSE(result.candidates.contains(QStringLiteral("moon")));

    EXPECT_TRUE(result.trusted.contains(QStringLiteral("water reminder")));
    EXPECT_TRUE(result.trusted.contains(QStringLiteral("sea")));
    // "tides" is close to the name but not a substring of "tide journal", where a space follows
    // "tide". Matching the stem makes it a candidate and no more.
    EXPECT_FALSE(result.trusted.contains(QStringLiteral("tides"))) << "unmapped and not inside the name";
    EXPECT_FALSE(result.trusted.contains(QStringLiteral("tidal chart")));
    // Everything the name contains is trusted, the listing's own phrases among them.
    for (const QString &candidate : result.candidates) {
        if (QStringLiteral("tide journal").contains(candidate)) {
            EXPECT_TRUE(result.trusted.contains(candidate)) << candidate.toStdString();
        }
    }
    // The reverse direction: trust is given only to terms that made it into the candidates.
    for (const QString &term : result.trusted)
        EXPECT_TRUE(result.candidates.contains(term)) << term.toStdString();
}

TEST(RankingScanCandidatesTest, SourcesComeInOrderAndTheCapKeepsTheFirst)
{
    RankingScanSources sources;
    sources.listing = listing(QStringLiteral("Tide Journal"));
    // The second term equals the whole name, which the listing already yields as a phrase, so it
    // must not be added again.
    sources.adsTerms = {QStringLiteral("Surf Forecast"), QStringLiteral("tide journal")};
    sources.suggestions = {{QStringLiteral("harbour times"), 9, true}, {QStringLiteral("wave height"), 5, false}};
    const RankingScanCandidates all = gatherRankingScanCandidates(sources, 75);
    const qsizetype ads = all.candidates.indexOf(QStringLiteral("surf forecast"));
    const qsizetype mapped = all.candidates.indexOf(QStringLiteral("harbour times"));
    const qsizetype unmapped = all.candidates.indexOf(QStringLiteral("wave height"));
    // indexOf gives -1 for an absent term, so this also proves that the Ads term is present. The
    // two comparisons below then cannot pass with a missing suggestion.
    ASSERT_GE(ads, 1) << "the listing's own phrases come first";
    EXPECT_LT(ads, mapped);
    EXPECT_LT(mapped, unmapped);
    EXPECT_EQ(all.candidates.count(QStringLiteral("tide journal")), 1) << "a mined phrase and an Ads term agree";
    EXPECT_TRUE(all.trusted.contains(QStringLiteral("surf forecast")));
    EXPECT_TRUE(all.trusted.contains(QStringLiteral("harbour times")));
    EXPECT_FALSE(all.trusted.contains(QStringLiteral("wave height")));

    // A cap that cuts before the mapped suggestion leaves it neither a candidate nor trusted.
    const RankingScanCandidates capped = gatherRankingScanCandidates(sources, int(ads) + 1);
    // A cap of ads + 1 ends the list exactly on "surf forecast". The result being a prefix of the
    // full list shows that the cap cuts without reordering.
    EXPECT_EQ(capped.candidates, all.candidates.mid(0, ads + 1));
    EXPECT_TRUE(capped.trusted.contains(QStringLiteral("surf forecast")));
    EXPECT_FALSE(capped.trusted.contains(QStringLiteral("harbour times")));

    // 80 tracked phrases and a cap of 75: the 75 newest and nothing else.
    RankingScanSources many = sources;
    for (int index = 0; index < 80; ++index)
        many.trackedPhrases.append(QStringLiteral("phrase %1").arg(index));
    const RankingScanCandidates tracked = gatherRankingScanCandidates(many, 75);
    // "phrase 0" to "phrase 74" fill the cap, so the listing, the Ads terms and the suggestions
    // copied from `sources` get no place.
    EXPECT_EQ(tracked.candidates, many.trackedPhrases.mid(0, 75));
    EXPECT_EQ(tracked.trusted.size(), 75);
}

TEST(RankingScanCandidatesTest, NothingToGatherGivesNothing)
{
    // Default sources hold no terms at all; the result is two empty collections, not a failure.
    const RankingScanCandidates result = gatherRankingScanCandidates(RankingScanSources{}, 75);
    EXPECT_TRUE(result.candidates.isEmpty());
    EXPECT_TRUE(result.trusted.isEmpty());
}
