/*
 * Checks the figures and the sentence that sum up a group of rival apps, using values built in
 * memory with no store or network. The helpers make rivals with a chosen pace and crowds with a
 * chosen size, and the tests read the growth bands, the app's own rank, the estimates and the
 * verdict from them. The verdict depends on both the number of matched apps and the number
 * growing, so its cases sit on the edges between the rules. The last test covers which JSON keys
 * may be absent when a stored value is read.
 */
#include "Research/SpaceIntelligence.h"

#include "Research/ReviewRates.h"
#include "Support/Json.h"
#include "Support/ManualClock.h"

#include <QJsonArray>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Research;

namespace {

// An absent pace leaves the momentum unset, which means unmeasured and is treated differently from
// a slow pace.
SpaceApp rival(qint64 id, std::optional<double> ratingsPerDay, const QString &name = {})
{
    SpaceApp app;
    app.monetization.appId = id;
    app.monetization.name = name.isEmpty() ? QStringLiteral("Rival %1").arg(id) : name;
    if (ratingsPerDay)
        app.monetization.momentum = AppMomentum{*ratingsPerDay, AppMomentum::Basis::measured, 3};
    return app;
}

// `growing` rivals at 12 ratings a day followed by `others` at 0.5, judged, `matched` = n.
SpaceIntelligence crowd(qint64 n, int growing, int others = 0)
{
    // Ids start at 1 for the growing rivals and at 100 for the others, so they stay distinct for
    // up to 99 growing ones. `matched` is set apart from the list, which lets a case claim 13 apps
    // while holding 3.
    SpaceIntelligence space;
    for (int i = 0; i < growing; ++i)
        space.apps.append(rival(i + 1, 12));
    for (int i = 0; i < others; ++i)
        space.apps.append(rival(100 + i, 0.5));
    space.matched = n;
    space.purposeJudged = true;
    return space;
}

std::unique_ptr<ReviewRates> emptyRates()
{
    // The loader has no table to give, so the estimates have to work without a rate for the genre.
    return std::make_unique<ReviewRates>([]() -> QCoro::Task<std::optional<ReviewRates::Table>> { co_return std::nullopt; },
                                         std::make_shared<Support::ManualClock>());
}

} // namespace

TEST(SpaceIntelligenceTest, CrowdingVerdictFollowsTheFirstRuleThatApplies)
{
    // Under a German default locale, careless formatting would write 3,2 where the verdict must
    // say 3.2.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE"))); // the pace is written the same everywhere
    SpaceIntelligence slow = crowd(6, 0);
    // Two rivals tie at 3.24 and the earlier one, Tally, must be named. The sentence still says 6
    // apps, because the count comes from `matched` and not from the three listed.
    slow.apps = {rival(1, 1.5), rival(2, 3.24, QStringLiteral("Tally")), rival(3, 3.24)};
    SpaceIntelligence unmeasured = crowd(6, 0);
    unmeasured.apps = {rival(1, std::nullopt), rival(2, std::nullopt)};
    SpaceIntelligence absentJudgement = crowd(3, 2);
    absentJudgement.purposeJudged.reset();
    // None of these 20 rivals is growing, so a later rule would fit as well. The missing judgement
    // has to be tested first.
    SpaceIntelligence unjudged = crowd(7, 0, 20);
    unjudged.purposeJudged = false;

    // N is the matched count and G the number of rivals gaining at least 10 ratings a day. The
    // rows pair up across each edge: N 4 against 5, N 12 against 13, then G 1 against 2 for small
    // groups, 2 against 3 for middle ones and 3 against 4 for large ones. In the row for rule 2, a
    // match count of 0 wins although two growing rivals are listed.
    const struct
    {
        const char *name;
        SpaceIntelligence space;
        QString verdict;
    } cases[] = {
        {"rule 1: not judged, N from matched", unjudged,
         "7 apps overlap with yours by keywords and listing. Turn on an AI engine in Settings to narrow this to the "
         "ones actually doing the same job."},
        {"rule 2: matched 0 with rivals", crowd(0, 2),
         "Nothing found that does what you do. Either you have an empty lane, or your listing does not yet say "
         "plainly enough what the app is for."},
        {"rule 3: fastest written with one decimal", slow,
         "6 apps do this, and none of them are compounding: the fastest, Tally, gains 3.2 ratings a day. A market of "
         "small apps, so reach is winnable, but nobody here has proven large demand either."},
        {"rule 4: nobody measured", unmeasured,
         "6 apps do this and none of them have measurable rating growth. Either the niche is dormant or these apps "
         "are too new to read."},
        {"rule 5: N 4, G 1", crowd(4, 1, 3),
         "A quiet corner: 4 apps do this and barely any have momentum. Room to take it."},
        {"rule 6: N 4, G 2", crowd(4, 2, 2), "Small but contested: only 4 apps do this, and 2 are growing fast."},
        {"rule 6: purposeJudged absent counts as judged", absentJudgement,
         "Small but contested: only 3 apps do this, and 2 are growing fast."},
        {"rule 7: N 5, G 1", crowd(5, 1, 4),
         "5 apps do this and only 1 have real momentum. Crowded on paper, open in practice."},
        {"rule 7: N 12, G 2", crowd(12, 2),
         "12 apps do this and only 2 have real momentum. Crowded on paper, open in practice."},
        {"rule 8: N 5, G 3", crowd(5, 3),
         "Busy: 5 apps do this and 3 are growing. You need a clear angle, not just parity."},
        {"rule 8: N 12, G 3", crowd(12, 3),
         "Busy: 12 apps do this and 3 are growing. You need a clear angle, not just parity."},
        {"rule 9: N 13, G 3", crowd(13, 3),
         "13 apps do this but only 3 are moving. Full of shelf-sitters you can pass."},
        {"rule 10: N 13, G 4", crowd(13, 4),
         "Heavily contested: 13 apps do this and 4 are growing fast. Winning means beating active competitors, not "
         "filling a gap."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.space.verdict(), c.verdict);
    }
    // The default locale belongs to the whole process, so it is reset for the tests that run
    // afterwards.
    QLocale::setDefault(QLocale::c());
}

TEST(SpaceIntelligenceTest, WithoutMatchedTheCountIsTheNumberOfRivals)
{
    SpaceIntelligence space;
    // With `matched` absent, N is the list size, 5. One rival reaches 10 a day, so G is 1 and rule
    // 7 applies.
    space.apps = {rival(1, 20), rival(2, 0.2), rival(3, 0.2), rival(4, 0.2), rival(5, 0.2)};
    EXPECT_EQ(space.verdict(), QStringLiteral("5 apps do this and only 1 have real momentum. Crowded on paper, open in practice."));
}

TEST(SpaceIntelligenceTest, GrowthBandsAndRankUseTheirEdges)
{
    SpaceIntelligence space;
    // Growing starts at exactly 10 and dormant lies below 1, so 9.99 and 1 fall in neither band.
    // The unmeasured rival is in neither band too: having no figure does not make it dormant.
    space.apps = {rival(1, 10), rival(2, 9.99), rival(3, 1), rival(4, 0.99), rival(5, std::nullopt), rival(6, 10)};
    const auto ids = [](const QList<SpaceApp> &apps) {
        QList<qint64> list;
        for (const SpaceApp &app : apps)
            list.append(app.id());
        return list;
    };
    EXPECT_EQ(ids(space.growingApps()), (QList<qint64>{1, 6}));
    EXPECT_EQ(ids(space.dormantApps()), (QList<qint64>{4}));
    EXPECT_EQ(space.fastestApp()->id(), 1); // ties keep the earlier rival

    EXPECT_FALSE(space.ownMomentumRank());
    // An own app without a measured pace gets no rank, the same as having no own app.
    space.ownApp = rival(99, std::nullopt);
    EXPECT_FALSE(space.ownMomentumRank());
    space.ownApp = rival(99, 10);
    EXPECT_EQ(space.ownMomentumRank(), 1); // equal paces do not push the app down
    space.ownApp = rival(99, 0.5);
    // Five measured rivals are faster than 0.5, which gives rank 6; the unmeasured rival is
    // skipped.
    EXPECT_EQ(space.ownMomentumRank(), 6);

    SpaceIntelligence unmeasured;
    unmeasured.apps = {rival(7, std::nullopt), rival(8, std::nullopt)};
    // When nobody is measured the first rival is returned, so a result here does not prove that it
    // has a pace.
    EXPECT_EQ(unmeasured.fastestApp()->id(), 7);
}

TEST(SpaceIntelligenceTest, NoRivalsGiveNoFiguresButAnOwnRank)
{
    SpaceIntelligence space;
    space.ownApp = rival(9, 4);
    const auto rates = emptyRates();
    EXPECT_TRUE(space.growingApps().isEmpty());
    EXPECT_TRUE(space.dormantApps().isEmpty());
    EXPECT_FALSE(space.fastestApp());
    EXPECT_FALSE(space.estimatedDailyDownloads(*rates));
    EXPECT_FALSE(space.estimatedMonthlyRevenue());
    // No rival is faster, so the rank is 1 even in an empty group.
    EXPECT_EQ(space.ownMomentumRank(), 1);
    EXPECT_EQ(space.verdict().left(36), QStringLiteral("Nothing found that does what you do."));
}

TEST(SpaceIntelligenceTest, EstimatesSumTheRivalsThatHaveAFigure)
{
    SpaceIntelligence space;
    // All three have a momentum, but downloads are estimated from reviewsPerDay, which the third
    // one lacks. The expected 3750 is (2 + 0.5) reviews a day at 1500 downloads each.
    space.apps = {rival(1, 3), rival(2, 3), rival(3, 3)};
    space.apps[0].monetization.reviewsPerDay = 2;
    space.apps[0].monetization.genre = QStringLiteral("Productivity");
    space.apps[1].monetization.reviewsPerDay = 0.5; // no genre: the empty name, no rate either
    // A revenue of 0 counts as no figure, so together with absent ones the sum is absent and not
    // 0.
    space.apps[0].monetization.estMonthlyRevenue = 0;
    const auto rates = emptyRates();
    EXPECT_EQ(space.estimatedDailyDownloads(*rates), 3750);
    EXPECT_FALSE(space.estimatedMonthlyRevenue()); // 0 and absent only

    space.apps[1].monetization.estMonthlyRevenue = 1200.5;
    space.apps[2].monetization.estMonthlyRevenue = 99.5;
    EXPECT_EQ(space.estimatedMonthlyRevenue(), 1300.0);
    space.ownApp = rival(9, 1);
    space.ownApp->monetization.reviewsPerDay = 100; // the own app never counts
    EXPECT_EQ(space.estimatedDailyDownloads(*rates), 3750);
}

TEST(SpaceIntelligenceTest, CodingKeepsTheValueAndIsStrictAboutRequiredKeys)
{
    SpaceIntelligence space = crowd(3, 1, 1);
    space.keywordCount = 8;
    space.considered = 9;
    space.ownApp = rival(77, 2.5, QStringLiteral("Mine"));
    space.ownApp->appearances = 4;
    space.requests = {FeatureRequest{QStringLiteral("please add widgets"), QStringLiteral("Rival 1"), 4,
                                     QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC), false}};
    space.themes = {ComplaintTheme{QStringLiteral("Widgets"), 3, 2, true, space.requests}};
    const QJsonObject coded = space.toJson();
    EXPECT_EQ(SpaceIntelligence::fromJson(coded), space);

    // Without the optional keys, they read as absent and are not written.
    QJsonObject bare = coded;
    for (const char *key : {"ownApp", "considered", "matched", "purposeJudged"})
        bare.remove(QLatin1String(key));
    // A key the reader does not know must be ignored and not rejected.
    bare.insert(QStringLiteral("laterKey"), 1);
    const SpaceIntelligence read = SpaceIntelligence::fromJson(bare);
    EXPECT_FALSE(read.ownApp || read.considered || read.matched || read.purposeJudged);
    // Absent values are left out when written, so reading and writing again does not add keys.
    for (const char *key : {"ownApp", "considered", "matched", "purposeJudged"})
        EXPECT_FALSE(read.toJson().contains(QLatin1String(key))) << key;

    // A required key missing or of another type fails the whole value.
    for (const char *key : {"keywordCount", "apps", "requests", "themes"}) {
        // Each round damages its own copy, so one key at a time causes the failure. The text "x"
        // is the wrong type for the number and for the three lists.
        QJsonObject missing = coded;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(SpaceIntelligence::fromJson(missing), Support::JsonDecodeError) << key;
        QJsonObject mistyped = coded;
        mistyped.insert(QLatin1String(key), QStringLiteral("x"));
        EXPECT_THROW(SpaceIntelligence::fromJson(mistyped), Support::JsonDecodeError) << key;
    }
    QJsonObject badApp = coded;
    QJsonObject app = coded[QStringLiteral("apps")].toArray()[0].toObject();
    app.remove(QStringLiteral("appearances"));
    // One broken element fails the whole value; it is not skipped.
    badApp.insert(QStringLiteral("apps"), QJsonArray{app});
    EXPECT_THROW(SpaceIntelligence::fromJson(badApp), Support::JsonDecodeError);
    QJsonObject badOwn = coded;
    // The own app may be missing, but once present it must decode fully, and this one has no
    // monetization.
    badOwn.insert(QStringLiteral("ownApp"), QJsonObject{{QStringLiteral("appearances"), 1}});
    EXPECT_THROW(SpaceIntelligence::fromJson(badOwn), Support::JsonDecodeError);
    QJsonObject badCount = coded;
    // A number written as text is neither converted nor read as absent, even though this key is
    // optional.
    badCount.insert(QStringLiteral("matched"), QStringLiteral("7"));
    EXPECT_THROW(SpaceIntelligence::fromJson(badCount), Support::JsonDecodeError);
}
