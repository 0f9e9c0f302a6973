#pragma once

#include "Views/Kit/ThemeColor.h"

namespace Velmora::Views {

// The fixed colour bands of 0–100 scores; below 0 means not measured.
class ScoreBands final
{
public:
    ScoreBands() = delete;

    // Poor below 20, fair below 50, good from 50.
    static PaletteRole demand(int value);
    // Good below 45, fair below 70, poor from 70: a low difficulty is good.
    static PaletteRole difficulty(int value);
    // Poor below 40, fair below 70, good from 70.
    static PaletteRole popularity(int value);
};

} // namespace Velmora::Views
