#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QString>

namespace Velmora::Views {

// A figure's grade: its word and colour.
struct MarketGrade
{
    QString word;
    PaletteRole colour;
    bool operator==(const MarketGrade &) const = default;
};

// The grades of a market's figures. Demand: below 20 low, from 50 high; competition: below 45 low
// (good), from 70 high (poor); opportunity: below 35 low, from 60 high.
MarketGrade demandGrade(int demand);
MarketGrade competitionGrade(int competition);
MarketGrade opportunityGrade(int opportunity);

// A head term's colours: demand as its grade; popularity below 40 poor, from 70 good; difficulty
// below 45 good, from 70 poor.
PaletteRole popularityColour(int popularity);

// How lively a market's reviews are, from its leaders' written reviews a day: below 1 "Quiet",
// below 5 "Warm", below 20 "Active", else "Hot"; each bound belongs to the band above it.
MarketGrade marketActivity(double reviewsPerDay);

// Downloads a day estimated from written reviews a day (1500 downloads a review), rounded halves away
// from zero and grouped in the user's number format.
QString downloadEstimate(double reviewsPerDay);

} // namespace Velmora::Views
