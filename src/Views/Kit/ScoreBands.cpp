/*
 * Sorts a score into a palette role by fixed thresholds with exclusive upper bounds, after giving
 * negative scores the track role.
 */
#include "Views/Kit/ScoreBands.h"

namespace Velmora::Views {

PaletteRole ScoreBands::demand(int value)
{
    if (value < 0)
        return PaletteRole::track;
    // 19 is poor, 20 and 49 are fair, 50 is good.
    return value < 20 ? PaletteRole::poor : value < 50 ? PaletteRole::fair : PaletteRole::good;
}

PaletteRole ScoreBands::difficulty(int value)
{
    if (value < 0)
        return PaletteRole::track;
    return value < 45 ? PaletteRole::good : value < 70 ? PaletteRole::fair : PaletteRole::poor;
}

PaletteRole ScoreBands::popularity(int value)
{
    if (value < 0)
        return PaletteRole::track;
    return value < 40 ? PaletteRole::poor : value < 70 ? PaletteRole::fair : PaletteRole::good;
}

} // namespace Velmora::Views
