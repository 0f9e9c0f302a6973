/*
 * Draws a score as a ring whose arc grows clockwise from the top, with the number, a spinner or a
 * dash in the middle. setState stores the new state, starts the two animated values towards it and
 * calls refresh for the texts and the spinner. Each animation step asks for a repaint, and
 * paintEvent combines the animated values with the stored result.
 */
#include "Views/Kit/AppRatingBadge.h"

#include "Model/NumberLocale.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr qreal side = 29;
constexpr qreal lineWidth = 2.6;


} // namespace

// The animated values start at the given result, so a new badge shows its score at once instead of
// counting up.
AppRatingBadge::AppRatingBadge(std::optional<AppRatingScore> result, Size, bool isBuilding, QWidget *parent)
    : QWidget(parent), m_result(result), m_isBuilding(isBuilding), m_spinner(new MiniSpinner(this, 12 * 0.55)),
      m_fraction(new AnimatedValue(arcFraction(result), this, [this] { update(); })),
      m_shownScore(new AnimatedValue(result ? result->score : 0, this, [this] { update(); }))
{
    setFixedSize(sizeHint());
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    refresh();
}

void AppRatingBadge::setTurning(bool turning)
{
    m_spinner->setTurning(turning);
}

void AppRatingBadge::setState(std::optional<AppRatingScore> result, bool isBuilding)
{
    m_result = result;
    m_isBuilding = isBuilding;
    m_fraction->animateTo(arcFraction(result), 500);
    // Without a result the arc runs back to 0 but the score value stays put; it is not drawn then,
    // and the next result counts on from it.
    if (result)
        m_shownScore->animateTo(result->score, 500);
    refresh();
}

qreal AppRatingBadge::arcFraction(const std::optional<AppRatingScore> &result)
{
    // Scores of 0, 1 and 2 all give 0.02, and 50 gives 0.5. There is no upper limit here;
    // paintEvent caps the arc at a full circle.
    return result ? std::max(result->score / 100.0, 0.02) : 0.0;
}

QString AppRatingBadge::helpText(const std::optional<AppRatingScore> &result, bool isBuilding)
{
    if (result)
        return tr("App Rating ") + QString::number(result->score) + tr(" out of 100. ")
               + ratingTierPhrase(result->band) + QStringLiteral(".");
    return isBuilding ? tr("Working out this app's App Rating") : tr("App Rating not measured yet");
}

QString AppRatingBadge::accessibilityText(const std::optional<AppRatingScore> &result)
{
    if (result)
        return tr("App Rating ") + QString::number(result->score) + tr(" out of 100, ")
               + ratingTierPhrase(result->band);
    return tr("App Rating not measured");
}

QSize AppRatingBadge::sizeHint() const
{
    return QSize(int(side), int(side));
}

void AppRatingBadge::refresh()
{
    setToolTip(helpText(m_result, m_isBuilding));
    setAccessibleName(accessibilityText(m_result));
    // A result wins over building: a badge that is being measured again keeps its number and shows
    // no spinner.
    m_spinner->setVisible(!m_result && m_isBuilding);
    update();
}

void AppRatingBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    const QRectF frame(0, 0, side, side);
    // Inset by half the line width, 1.3, because the pen straddles its path; the stroke then ends
    // exactly at the widget's edge.
    const QRectF ring = frame.adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    p.setPen(QPen(Palette::track(pal), lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(ring);
    const qreal f = m_fraction->value();
    if (f > 0) {
        // With the result gone the arc may still be shrinking, and having no band it takes the
        // track's colour.
        const QColor colour = m_result ? Palette::color(ratingBandColor(m_result->band), pal) : Palette::track(pal);
        p.setPen(QPen(colour, lineWidth, Qt::SolidLine, Qt::RoundCap));
        // Qt counts angles in sixteenths of a degree from three o'clock, counter-clockwise. So 90
        // * 16 is the top and a negative span runs clockwise: 0.75 gives -4320.
        p.drawArc(ring, 90 * 16, -qRound(std::min(f, 1.0) * 360 * 16));
    }
    if (m_result) {
        p.setFont(Typography::systemFont(11.5, QFont::DemiBold));
        p.setPen(Palette::primary(pal));
        // Rounded at each step, so the animation counts in whole numbers.
        Typography::drawText(p, frame, Qt::AlignCenter, Model::numberLocale().toString(qRound(m_shownScore->value())), true);
    } else if (!m_isBuilding) {
        p.setFont(Typography::systemFont(11.5, QFont::Medium));
        p.setPen(Palette::tertiary(pal));
        p.drawText(frame, Qt::AlignCenter, QStringLiteral("–"));
    }
}

} // namespace Velmora::Views
