#pragma once

class QDialog;

namespace Velmora::Views {

// Makes a dialog a sheet: a single frame the program draws itself (a hairline border), without
// the window manager's title bar and border, whose title would repeat the sheet's own header.
// The sheet is placed over the middle of its parent's window when shown. Escape still closes it
// and Return still presses its default button (the dialog's own keys).
void makeSheet(QDialog *dialog);

// The border's colour: the primary colour at this opacity.
inline constexpr double sheetBorderOpacity = 0.22;

} // namespace Velmora::Views
