/*
 * Grades market figures with a word and a colour by fixed thresholds, and turns a review rate into
 * a download estimate. The integer figures share one three-band helper, each with its own bounds
 * and end colours.
 */
#include "Views/Rankings/MarketGrades.h"

#include "Model/NumberLocale.h"

#include <QCoreApplication>
#include <QLocale>

#include <cmath>

namespace Velmora::Views {

namespace {

QString word(const char *text)
{
    return QCoreApplication::translate("MarketReadSection", text);
}

// Low below `medium`, high from `high`.
MarketGrade banded(int figure, int medium, int high, PaletteRole low, PaletteRole top)
{
    if (figure < medium)
        return {word("Low"), low};
    if (figure < high)
        return {word("Medium"), PaletteRole::fair};
    return {word("High"), top};
}

} // namespace

MarketGrade demandGrade(int demand)
{
    return banded(demand, 20, 50, PaletteRole::poor, PaletteRole::good);
}

MarketGrade competitionGrade(int competition)
{
    // The end colours are swapped, since strong competition is bad news: 44 is "Low" in good, 70
    // "High" in poor.
    return banded(competition, 45, 70, PaletteRole::good, PaletteRole::poor);
}

MarketGrade opportunityGrade(int opportunity)
{
    return banded(opportunity, 35, 60, PaletteRole::poor, PaletteRole::good);
}

PaletteRole popularityColour(int popularity)
{
    return banded(popularity, 40, 70, PaletteRole::poor, PaletteRole::good).colour;
}

MarketGrade marketActivity(double reviewsPerDay)
{
    if (reviewsPerDay < 1)
        return {word("Quiet"), PaletteRole::poor};
    if (reviewsPerDay < 5)
        return {word("Warm"), PaletteRole::fair};
    if (reviewsPerDay < 20)
        return {word("Active"), PaletteRole::good};
    return {word("Hot"), PaletteRole::good};
}

QString downloadEstimate(double reviewsPerDay)
{
    // A rate of 2.5 gives 3750. The integer type keeps decimals out of the formatted text.
    return Model::numberLocale().toString(qlonglong(std::llround(reviewsPerDay * 1500)));
}

} // namespace Velmora::Views
