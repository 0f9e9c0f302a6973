#pragma once

class QStackedWidget;

namespace Velmora::Views {

// A stack of pages takes the size of its largest page; these make only the page on screen count,
// so a short page is not given the room (or the scroll bar) a longer hidden one would need.
void fitStackToCurrentPage(QStackedWidget *stack);
// The same, again each time the stack shows another page.
void keepStackFittedToCurrentPage(QStackedWidget *stack);

} // namespace Velmora::Views
