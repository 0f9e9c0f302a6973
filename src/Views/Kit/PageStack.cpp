/*
 * Sizes a stack to its current page: pages with an ignored vertical policy add no height to its
 * size hint, so only the shown page counts.
 */
#include "Views/Kit/PageStack.h"

#include <QStackedWidget>

namespace Velmora::Views {

void fitStackToCurrentPage(QStackedWidget *stack)
{
    for (int i = 0; i < stack->count(); ++i)
        stack->widget(i)->setSizePolicy(QSizePolicy::Preferred, i == stack->currentIndex() ? QSizePolicy::Preferred
                                                                                          : QSizePolicy::Ignored);
    stack->adjustSize();
    stack->updateGeometry();
}

void keepStackFittedToCurrentPage(QStackedWidget *stack)
{
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { fitStackToCurrentPage(stack); });
    // The signal covers later page changes only, so the first fit is made here.
    fitStackToCurrentPage(stack);
}

} // namespace Velmora::Views
