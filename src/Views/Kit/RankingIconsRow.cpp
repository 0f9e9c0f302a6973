#include "Views/Kit/RankingIconsRow.h"

#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 6;

QFont pillFont() { return Typography::systemFont(12, QFont::DemiBold); }

} // namespace

RankingIconsRow::RankingIconsRow(const QStringList &icons, int total, qreal iconSize, QWidget *parent)
    : QWidget(parent), m_count(icons.size()), m_total(total), m_iconSize(iconSize)
{
    qreal x = 0;
    for (const QString &url : icons) {
        auto *icon = new AppIconView(url, iconSize, 6, std::nullopt, this);
        icon->move(qRound(x), 0);
        x += iconSize + spacing;
    }
    setFixedSize(sizeHint());
}

std::optional<QString> RankingIconsRow::overflowText(qsizetype shown, int total)
{
    const qint64 more = qint64(total) - shown;
    if (more < 1)
        return std::nullopt;
    return QStringLiteral("+") + QString::number(more);
}

qreal RankingIconsRow::pillWidth() const
{
    const auto text = overflowText(m_count, m_total);
    return text ? Typography::textWidth(pillFont(), *text, true) + 16 : 0;
}

QSize RankingIconsRow::sizeHint() const
{
    qreal w = m_count * m_iconSize + std::max<qsizetype>(m_count - 1, 0) * spacing;
    if (const qreal pill = pillWidth(); pill > 0)
        w += (m_count > 0 ? spacing : 0) + pill;
    return QSize(qCeil(w), qCeil(m_iconSize));
}

void RankingIconsRow::paintEvent(QPaintEvent *)
{
    const auto text = overflowText(m_count, m_total);
    if (!text)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const qreal x = m_count * (m_iconSize + spacing);
    const QRectF pill(x, 0, pillWidth(), m_iconSize);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(pal));
    p.drawRoundedRect(pill, 6, 6);
    p.setFont(pillFont());
    p.setPen(Palette::secondary(pal));
    Typography::drawText(p, pill, Qt::AlignCenter, *text, true);
}

} // namespace Velmora::Views
