// The number texts of the screens read alike under any locale: one sentence never holds
// "roughly 5.536 downloads/day" beside "$117.3K/mo", nor one screen 4,5 where another shows 4.5.

#include "Research/QuestionAnswer.h"
#include "Views/Market/CompetitorRow.h"
#include "Views/Rankings/MarketGrades.h"
#include "Views/Trending/TrendingKeywordRow.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;

// Builds each text under a German and a French default locale and compares it with the same
// expected English form. Those locales do not group digits with a comma, so a text that followed
// the default locale would differ.
TEST(NumberFormsTest, ScreenTextsGroupDigitsTheSameWayUnderEveryLocale)
{
    struct Case
    {
        const char *name;
        // A function rather than a finished string, because the text has to be built after the
        // locale is switched. A string made in the table would carry the format of the starting
        // locale.
        std::function<QString()> text;
        QString expected;
    };
    // Both download figures are 1,500 times the number given: 3.69 gives 5,535 and 6.5 gives
    // 9,750. The first case also rounds its 3.69 reviews a day to ~4.
    const QList<Case> cases{
        {"the usage answer's downloads",
         [] {
             Research::AppMonetization busy;
             busy.reviewsPerDay = 3.69;
             return Research::QuestionAnswer::usageVolume(45, std::nullopt, {busy}).evidence;
         },
         QStringLiteral("Search demand is 45/100 for this exact term. The ranking apps collect ~4 written reviews a "
                        "day between them, roughly 5,535 downloads/day (est.).")},
        {"the market pulse's downloads", [] { return Views::downloadEstimate(6.5); }, QStringLiteral("9,750")},
        {"a competitor's ratings",
         [] {
             Model::AppStoreApp app;
             app.userRatingCount = 12'345;
             return Views::CompetitorRow::ratingHelp(app);
         },
         QStringLiteral("12,345 ratings")},
        {"a trending keyword's Apple Ads impressions",
         [] {
             Research::TrendingKeyword keyword;
             keyword.source = Model::DemandSource::appleAdsObserved;
             keyword.adsImpressions = 1'250'000;
             return Views::TrendingKeywordRow::sourceHelp(keyword);
         },
         QStringLiteral("Source: ") + Model::demandSourceLabel(Model::DemandSource::appleAdsObserved)
             + QStringLiteral(". Includes 1,250,000 exact-term Apple Ads impressions from the last 30 days.")},
    };
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        for (const Case &c : cases)
            EXPECT_EQ(c.text().toStdString(), c.expected.toStdString()) << c.name << " under " << locale.name().toStdString();
    }
    // The default locale is shared by the process, so without this later tests would run under the
    // French one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}
