/*
 * Stacks row widgets edge to edge over one painted card, and empties the stack on request so its
 * owner can fill it again.
 */
#include "Views/SearchAds/ListBox.h"

#include "Views/Kit/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

ListBox::ListBox(QWidget *parent) : QWidget(parent), m_rows(new QVBoxLayout(this))
{
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
}

ListBox::~ListBox() = default;

void ListBox::clear()
{
    // A taken item belongs to the caller and does not own its widget, so both are deleted.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void ListBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.02));
    painter.setPen(QPen(Palette::subtleFill(palette()), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace Velmora::Views
