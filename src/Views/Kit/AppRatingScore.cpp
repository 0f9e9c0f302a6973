/*
 * Maps a rating band to its translated phrase and to the palette role that colours it.
 */
#include "Views/Kit/AppRatingScore.h"

#include <QCoreApplication>

namespace Velmora::Views {

QString ratingTierPhrase(RatingBand band)
{
    // A free function has no tr(), so the context is named by hand; changing it would lose the
    // existing translations.
    const char *context = "Velmora::Views::AppRating";
    switch (band) {
    case RatingBand::leading: return QCoreApplication::translate(context, "Leading its category");
    case RatingBand::strong: return QCoreApplication::translate(context, "Strong position");
    case RatingBand::established: return QCoreApplication::translate(context, "Established, with room to climb");
    case RatingBand::emerging: return QCoreApplication::translate(context, "Emerging");
    case RatingBand::invisible: return QCoreApplication::translate(context, "Hard to find");
    }
    // Reached only by a value outside the enumeration. Leaving out a default case lets the
    // compiler warn when a new band is not handled.
    return {};
}

PaletteRole ratingBandColor(RatingBand band)
{
    // Five bands share three roles, so colour alone does not tell leading from strong.
    switch (band) {
    case RatingBand::leading:
    case RatingBand::strong: return PaletteRole::good;
    case RatingBand::established: return PaletteRole::fair;
    case RatingBand::emerging:
    case RatingBand::invisible: return PaletteRole::poor;
    }
    return PaletteRole::poor;
}

} // namespace Velmora::Views
