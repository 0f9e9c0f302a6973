/*
 * Shows the rating badge with a caption and a status line beside it, in a button that can shrink
 * to the badge alone. setState is the one way in for new data, also from the constructor: it
 * updates the badge, the help texts and the size limits. The hints and paintEvent share
 * captionWidth, which decides both the width asked for and whether the words are painted.
 */
#include "Views/Kit/AppRatingButton.h"

#include "Views/Kit/AppRatingBadge.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QCoreApplication>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal spacing = 7;
constexpr qreal padding = 6;


// Used for measuring and for painting alike, so that the width asked for fits the text drawn.
QFont captionFont()
{
    QFont font = Typography::systemFont(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

} // namespace

AppRatingButton::AppRatingButton(std::optional<AppRatingScore> result, bool isBuilding, std::function<void()> action,
                                 QWidget *parent)
    : HoverButton(parent), m_result(result), m_isBuilding(isBuilding),
      m_badge(new AppRatingBadge(result, AppRatingBadge::Size::regular, isBuilding, this))
{
    // Lets the mouse through to the button, which would otherwise miss clicks on the badge.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An empty function is not connected, since calling one would throw.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    setState(result, isBuilding);
}

void AppRatingButton::setTurning(bool turning)
{
    m_badge->setTurning(turning);
}

void AppRatingButton::setState(std::optional<AppRatingScore> result, bool isBuilding)
{
    // Stored before the size calls below, because sizeHint measures the status text of these
    // members.
    m_result = result;
    m_isBuilding = isBuilding;
    // The badge sets its own tooltip in here, so clearing it has to come afterwards.
    m_badge->setState(result, isBuilding);
    // The button's own help text replaces the badge's.
    m_badge->setToolTip(QString());
    setToolTip(helpText(result, isBuilding));
    setAccessibleName(AppRatingBadge::accessibilityText(result));
    // As wide as its words ask, but in a short toolbar it gives way down to its score alone (its
    // words are in the help text too).
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is 29 + 2 * 4 = 37, which puts the badge 4 from the top further down.
    setFixedHeight(sizeHint().height());
    setMinimumWidth(minimumSizeHint().width());
    // A new status text can change the preferred width, so the layout has to ask again.
    updateGeometry();
    m_badge->move(int(padding), (height() - m_badge->height()) / 2);
    update();
}

QString AppRatingButton::statusText(const std::optional<AppRatingScore> &result, bool isBuilding)
{
    if (result)
        return ratingTierPhrase(result->band);
    return isBuilding ? tr("Measuring…") : tr("Not measured yet");
}

QString AppRatingButton::helpText(const std::optional<AppRatingScore> &result, bool isBuilding)
{
    if (result)
        return tr("App Rating ") + QString::number(result->score) + tr(" of 100, ") + ratingTierPhrase(result->band)
               + QStringLiteral(". ") + tr("How strong this app is in its own category. Click for the breakdown.");
    return isBuilding ? tr("Working out this app's App Rating") : tr("App Rating not measured yet. Click to measure it.");
}

qreal AppRatingButton::captionWidth() const
{
    const qreal caption = Typography::textWidth(captionFont(), tr("App Rating"));
    const qreal status =
        Typography::textWidth(Typography::systemFont(11.5, QFont::Medium), statusText(m_result, m_isBuilding));
    // The two lines sit one above the other, so the wider one sets the width.
    return std::max(caption, status);
}

QSize AppRatingButton::sizeHint() const
{
    // The 29 is the badge's side and has to change with it. With words 80 wide the hint is 12 + 29
    // + 7 + 80 = 128.
    return QSize(qCeil(padding * 2 + 29 + spacing + captionWidth()), 29 + 2 * 4);
}

QSize AppRatingButton::minimumSizeHint() const
{
    // Room for the badge and its padding only, 41 wide; between this and the full hint the words
    // are left out.
    return QSize(qCeil(padding * 2 + 29), 29 + 2 * 4);
}

void AppRatingButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    paintHoverBackground(p);
    const qreal x = padding + 29 + spacing;
    const QFont caption = captionFont();
    const QFont status = Typography::systemFont(11.5, QFont::Medium);
    const qreal captionHeight = QFontMetricsF(caption).height();
    const qreal statusHeight = QFontMetricsF(status).height();
    // Centres the two lines, with a gap of 1 between them, as one block.
    const qreal top = (height() - captionHeight - 1 - statusHeight) / 2;
    // Squeezed, the button is its disc alone (the tooltip still reads it out): words cut to a few
    // letters ("AP…") told nothing.
    const qreal room = width() - x - padding;
    // Half a pixel of shortage is tolerated; the eliding below deals with it. At the hinted width
    // the words fit, as the hint is rounded up.
    if (room + 0.5 < captionWidth())
        return;
    p.setFont(caption);
    p.setPen(Palette::secondary(pal));
    p.drawText(QRectF(x, top, room, captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(caption, tr("App Rating"), room));
    p.setFont(status);
    p.setPen(m_result ? Palette::primary(pal) : Palette::secondary(pal));
    p.drawText(QRectF(x, top + captionHeight + 1, room, statusHeight), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(status, statusText(m_result, m_isBuilding), room));
}

} // namespace Velmora::Views
