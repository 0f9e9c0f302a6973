/*
 * Centres a symbol, a title and a line of advice in whatever space the widget gets; the equal
 * stretches above and below the column share the spare height, so the group stays in the middle.
 */
#include "Views/Keywords/NoAppSelectedState.h"

#include "Views/Kit/StateLabels.h"

#include <QLabel>
#include <QVBoxLayout>

namespace Velmora::Views {

NoAppSelectedState::NoAppSelectedState(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    column->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 40, this), 0, Qt::AlignHCenter);
    column->addWidget(titleLabel(tr("No app selected"), this), 0, Qt::AlignHCenter);
    column->addWidget(bodyLabel(tr("Choose an app from the sidebar, or add one to begin tracking keywords."), 320, this),
                      0, Qt::AlignHCenter);
    column->addStretch(1);
}

} // namespace Velmora::Views
