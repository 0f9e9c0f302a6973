/*
 * Shows each text as a small self-painted pill and leaves the wrapping to a FlowLayoutASA
 * installed on the list. All content goes through setItems(), from the constructor too: it
 * destroys the old chips, adds new ones and reports that the size may have changed. The layout
 * must exist before the first call, because setItems() works through it.
 */
#include "Views/SearchAds/FlowTagList.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/FlowLayoutASA.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

class Chip final : public QWidget
{
public:
    Chip(const QString &text, QWidget *parent) : QWidget(parent), m_text(text) {}

    QSize sizeHint() const override
    {
        const QFont font = Typography::systemFont(11);
        // Leaves 8 on each side, matching the inset in paintEvent(), and rounds up so the text
        // fits: a text 40.2 wide gives 56.2, so 57.
        return QSize(int(std::ceil(Typography::textWidth(font, m_text) + 16)),
                     int(std::ceil(QFontMetricsF(font).height() + 6)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.05));
        // A radius of half the height makes the ends full half circles.
        painter.drawRoundedRect(shape, shape.height() / 2, shape.height() / 2);
        painter.setPen(Palette::secondary(palette()));
        painter.setFont(Typography::systemFont(11));
        painter.drawText(shape.adjusted(8, 0, -8, 0), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

} // namespace

FlowTagList::FlowTagList(const QStringList &items, QWidget *parent) : QWidget(parent)
{
    new FlowLayoutASA(6, this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setItems(items);
}

FlowTagList::~FlowTagList() = default;

void FlowTagList::setItems(const QStringList &items)
{
    m_items = items;
    while (QLayoutItem *item = layout()->takeAt(0)) {
        // takeAt() hands over only the item; its chip is still a child of this widget and would
        // stay on screen. The chip goes first because it is reached through the item.
        delete item->widget();
        delete item;
    }
    for (const QString &text : items)
        layout()->addWidget(new Chip(text, this));
    updateGeometry();
}

} // namespace Velmora::Views
