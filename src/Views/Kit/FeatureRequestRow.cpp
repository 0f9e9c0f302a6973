/*
 * Paints a quoted sentence beside a quote mark, with a line of app name, stars and age beneath it
 * and a hairline along the bottom edge. The row's height depends on its width: heightForWidth and
 * paintEvent both measure the wrapped sentence with textHeight and add the same paddings, so the
 * room a layout reserves matches what is drawn. A change to the font, the margins or the gap of 3
 * has to be made in both places.
 */
#include "Views/Kit/FeatureRequestRow.h"

#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal sidePadding = 14;
constexpr qreal topPadding = 10;
constexpr qreal quoteWidth = 10;
constexpr qreal spacing = 10;
constexpr qreal metaHeight = 14;

qreal textLeft() { return sidePadding + quoteWidth + spacing; }

} // namespace

FeatureRequestRow::FeatureRequestRow(FeatureRequestItem request, QWidget *parent, QDateTime now)
    : QWidget(parent), m_request(std::move(request)), m_now(std::move(now))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString FeatureRequestRow::ageText() const
{
    // Without a fixed moment the clock is read at each paint, so the age moves on whenever the row
    // is repainted.
    return formatRelativeDate(m_request.date, m_now.isValid() ? m_now : QDateTime::currentDateTime());
}

qreal FeatureRequestRow::textHeight(qreal width) const
{
    const QFontMetricsF fm(Typography::systemFont(12));
    // Text starts at 14 + 10 + 10 = 34 and leaves 14 free on the right, so the floor of 20 takes
    // over below a width of 68. The huge height in the next line keeps the measurement from being
    // bounded vertically.
    const qreal available = std::max(20.0, width - textLeft() - sidePadding);
    return fm.boundingRect(QRectF(0, 0, available, 1e6), Qt::TextWordWrap, m_request.text).height();
}

int FeatureRequestRow::heightForWidth(int width) const
{
    // Rounded up so that the last fraction is not cut off: a text height of 30.4 gives 20 + 30.4 +
    // 3 + 14 = 67.4, hence 68.
    return qCeil(topPadding * 2 + textHeight(width) + 3 + metaHeight);
}

QSize FeatureRequestRow::sizeHint() const
{
    return QSize(420, heightForWidth(420));
}

void FeatureRequestRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    Symbols::draw(p, QRectF(sidePadding, topPadding + 3, quoteWidth, quoteWidth), QStringLiteral("quote.opening"), 10,
                  Palette::withOpacity(Palette::accent(pal), 0.7));

    const qreal x = textLeft();
    const qreal available = width() - x - sidePadding;
    const qreal h = textHeight(width());
    p.setFont(Typography::systemFont(12));
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(x, topPadding, available, h), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, m_request.text);

    qreal mx = x;
    const qreal my = topPadding + h + 3;
    const QRectF meta(mx, my, available, metaHeight);
    const QFont appFont = Typography::systemFont(10, QFont::Medium);
    p.setFont(appFont);
    p.setPen(Palette::secondary(pal));
    const qreal appWidth = Typography::textWidth(appFont, m_request.appName);
    p.drawText(QRectF(mx, meta.top(), appWidth + 1, metaHeight), Qt::AlignLeft | Qt::AlignVCenter, m_request.appName);
    mx += appWidth + 6;
    const int filled = filledStars(m_request.rating);
    for (int i = 0; i < 5; ++i) {
        const bool on = i < filled;
        Symbols::draw(p, QRectF(mx, meta.top(), 7, metaHeight), on ? QStringLiteral("star.fill") : QStringLiteral("star"),
                      7, on ? Palette::fair() : Palette::withOpacity(Palette::secondary(pal), 0.4));
        // The gap of 1 goes between stars only, so the five take 5 * 7 + 4 = 39 before the gap of
        // 6 ahead of the age.
        mx += 7 + (i < 4 ? 1 : 0);
    }
    mx += 6;
    p.setFont(Typography::systemFont(10));
    p.setPen(Palette::secondary(pal));
    p.drawText(QRectF(mx, meta.top(), width() - mx, metaHeight), Qt::AlignLeft | Qt::AlignVCenter, ageText());

    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(pal));
}

} // namespace Velmora::Views
