#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QString>

namespace Velmora::Views {

// What the rating views read of a listing score: the band comes with the
// score from the listing report and is never derived here.
enum class RatingBand { leading, strong, established, emerging, invisible };

struct AppRatingScore
{
    int score = 0;
    RatingBand band = RatingBand::invisible;

    bool operator==(const AppRatingScore &) const = default;
};

QString ratingTierPhrase(RatingBand band);
PaletteRole ratingBandColor(RatingBand band);

} // namespace Velmora::Views
