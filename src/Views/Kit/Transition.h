#pragma once

class QWidget;

namespace Velmora::Views {

// The insert and remove transitions of the kit's status views, for callers
// that show or hide them inside an animated change. With motion off they
// show and hide at once.
class Transition final
{
public:
    Transition() = delete;

    enum class Style {
        fade,              // opacity only (LoadingStatusLabel)
        moveFromBottomFade // grows up from its bottom edge while fading (TableLoadingBar)
    };

    static void insert(QWidget *widget, Style style);
    // Hides the widget once the transition ends.
    static void remove(QWidget *widget, Style style);
};

} // namespace Velmora::Views
