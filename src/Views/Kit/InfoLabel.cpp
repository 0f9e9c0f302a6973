/*
 * Lays out a title, an optional help dot and an optional sort arrow from left to right, and fixes
 * the label's width to their sum. The dot is a child widget moved by relayout, while title and
 * arrow are painted, so sizeHint, relayout and paintEvent must agree on the same offsets.
 */
#include "Views/Kit/InfoLabel.h"

#include "Views/Kit/InfoDot.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 4;
constexpr qreal chevron = 9;
constexpr int labelHeight = 18;

QFont titleFont()
{
    return Typography::systemFont(13, QFont::DemiBold);
}

} // namespace

InfoLabel::InfoLabel(const QString &title, std::optional<QString> fullTitle, std::optional<QString> help,
                     SortState sort, QWidget *parent)
    : QWidget(parent), m_title(title), m_sort(sort)
{
    // Without a help text there is no dot, and fullTitle goes unused.
    if (help)
        m_dot = new InfoDot(fullTitle.value_or(title), *help, this);
    // The title keeps its natural width: a narrow column never squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    // Runs after the dot is made, because the width includes it.
    relayout();
}

void InfoLabel::setSort(SortState sort)
{
    m_sort = sort;
    relayout();
}

QString InfoLabel::sortSymbol(SortState sort)
{
    switch (sort) {
    case SortState::ascending: return QStringLiteral("chevron.up");
    case SortState::descending: return QStringLiteral("chevron.down");
    case SortState::none: break;
    }
    return {};
}

qreal InfoLabel::titleWidth() const
{
    return Typography::textWidth(titleFont(), m_title);
}

QSize InfoLabel::sizeHint() const
{
    qreal w = titleWidth();
    if (m_dot)
        w += spacing + m_dot->width();
    if (m_sort != SortState::none)
        w += spacing + chevron;
    // A title 50.3 wide with dot and arrow needs 50.3 + 4 + 13 + 4 + 9 = 80.3, rounded up to 81 so
    // that nothing is cut.
    return QSize(qCeil(w), labelHeight);
}

void InfoLabel::relayout()
{
    setFixedWidth(sizeHint().width());
    setMinimumHeight(labelHeight);
    if (m_dot)
        m_dot->move(qCeil(titleWidth() + spacing), (labelHeight - m_dot->height()) / 2);
    updateGeometry();
    update();
}

void InfoLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal top = (height() - labelHeight) / 2.0;
    p.setFont(titleFont());
    p.setPen(Palette::secondary(pal));
    // One unit wider than measured, so rounding does not clip the last letter.
    p.drawText(QRectF(0, top, titleWidth() + 1, labelHeight), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    if (m_sort != SortState::none) {
        qreal x = titleWidth() + spacing;
        if (m_dot)
            x += m_dot->width() + spacing;
        // Rendered for the screen's pixel ratio to stay sharp. In the example above it starts at
        // 50.3 + 4 + 13 + 4 = 71.3.
        QImage bold = Symbols::image(sortSymbol(m_sort), chevron, Palette::secondary(pal), devicePixelRatioF());
        p.drawImage(QRectF(x, top + (labelHeight - chevron) / 2, chevron, chevron), bold);
    }
}

} // namespace Velmora::Views
