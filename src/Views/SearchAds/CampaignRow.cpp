/*
 * Paints one campaign as a single custom-drawn button without child widgets. The row keeps copies
 * of the campaign and its figures; setCampaign() and setSelected() replace them and request a
 * repaint, and paintEvent() works everything out again from those copies. Clicks and context menu
 * requests are only signalled, and the list that owns the row decides what they do.
 */
#include "Views/SearchAds/CampaignRow.h"

#include "SearchAds/ASAMoney.h"
#include "Views/Kit/Accessibility.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/StatusPill.h"

#include <QPainter>

namespace Velmora::Views {

CampaignRow::CampaignRow(const SearchAds::ASACampaign &campaign, std::optional<SearchAds::ASACampaignPerf> perf,
                         bool isSelected, QWidget *parent)
    : QAbstractButton(parent), m_campaign(campaign), m_perf(perf), m_isSelected(isSelected)
{
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Makes a right click emit customContextMenuRequested, which the campaign list answers with
    // its menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setCursor(Qt::PointingHandCursor);
    // The name is looked up when asked for, so a row reused for another campaign announces the new
    // one.
    Accessibility::describe(this, QAccessible::ListItem, [this] { return m_campaign.name; });
}

CampaignRow::~CampaignRow() = default;

void CampaignRow::setCampaign(const SearchAds::ASACampaign &campaign, std::optional<SearchAds::ASACampaignPerf> perf)
{
    m_campaign = campaign;
    m_perf = perf;
    update();
}

void CampaignRow::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

QString CampaignRow::marketsText() const
{
    return m_campaign.countriesOrRegions.join(QStringLiteral(", ")).toUpper();
}

std::optional<QString> CampaignRow::spendText() const
{
    if (!m_perf)
        return std::nullopt;
    return SearchAds::currencyAmountText(m_campaign.currency, m_perf->spend);
}

QSize CampaignRow::sizeHint() const
{
    return QSize(280, rowHeight);
}

void CampaignRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    if (m_isSelected)
        painter.fillRect(rect(), Palette::withOpacity(Palette::accent(pal), 0.1));
    // A hairline along the bottom edge, drawn after the selection tint so it stays visible on a
    // selected row.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(pal));
    qreal x = 12;
    const qreal mid = height() / 2.0;
    painter.setPen(Qt::NoPen);
    // Only PAUSED, in any letter case, gets the muted dot; every other status gets the good
    // colour.
    painter.setBrush(m_campaign.status.toUpper() == QLatin1String("PAUSED") ? Palette::mutedText(pal) : Palette::good());
    painter.drawEllipse(QRectF(x, mid - 3.5, 7, 7));
    x += 7 + 9;
    qreal right = width() - 12;
    if (const std::optional<QString> spend = spendText()) {
        const QFont amountFont = Typography::systemFont(11, QFont::Medium);
        const QFont daysFont = Typography::systemFont(9);
        // The block is as wide as the wider of its two lines, so both can be right-aligned to the
        // same edge.
        const qreal w = std::max(Typography::textWidth(amountFont, *spend, true),
                                 Typography::textWidth(daysFont, tr("30 days")));
        painter.setPen(Palette::primary(pal));
        painter.setFont(amountFont);
        Typography::drawText(painter, QRectF(right - w, mid - 15, w, 15), Qt::AlignRight | Qt::AlignBottom, *spend, true);
        painter.setPen(Palette::tertiary(pal));
        painter.setFont(daysFont);
        Typography::drawText(painter, QRectF(right - w, mid + 1, w, 13), Qt::AlignRight | Qt::AlignTop, tr("30 days"));
        right -= w + 9;
    }
    // Whatever lies between the dot and the spend. In a row 280 wide with a spend block of 50, x
    // is 28 and right is 268 - 59 = 209, leaving 181. In a very narrow row the clamp keeps the
    // width from going negative.
    const qreal textWidth = std::max<qreal>(0, right - x);
    const QFont nameFont = Typography::systemFont(12.5, QFont::Medium);
    const QFont marketFont = Typography::systemFont(10);
    painter.setPen(Palette::primary(pal));
    painter.setFont(nameFont);
    Typography::drawText(painter, QRectF(x, mid - 17, textWidth, 17), Qt::AlignLeft | Qt::AlignBottom,
                         Typography::elided(nameFont, m_campaign.name, textWidth));
    painter.setPen(Palette::secondary(pal));
    painter.setFont(marketFont);
    Typography::drawText(painter, QRectF(x, mid + 1, textWidth, 14), Qt::AlignLeft | Qt::AlignTop,
                         Typography::elided(marketFont, marketsText(), textWidth));
}

} // namespace Velmora::Views
