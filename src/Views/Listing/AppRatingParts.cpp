/*
 * Draws the small building blocks of the listing report: a caption, a score bar, a tinted card, a
 * note panel and a wrapping label. The widgets take their colours from the current palette as they
 * paint, so none is stored as a fixed value. Only the bar has moving state: setFill sets a target,
 * and painting reads the fraction on its way there.
 */
#include "Views/Listing/AppRatingParts.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

SectionLabel::SectionLabel(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text.toUpper()), m_font(Typography::systemFont(11, QFont::DemiBold))
{
    // The spacing is set before anything is measured, since sizeHint and paintEvent both use this
    // font and have to agree on the text's width.
    m_font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Assistive tools get the text as it was passed in, not the upper-case form.
    setAccessibleName(text);
}

QSize SectionLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height())));
}

void SectionLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_font);
    p.setPen(Palette::withOpacity(Palette::primary(palette()), 0.62));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

ScoreCapsuleBar::ScoreCapsuleBar(qreal height, bool animated, QWidget *parent)
    : QWidget(parent), m_height(height), m_animated(animated),
      m_fraction(new AnimatedValue(0, this, [this] { update(); }))
{
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The fill runs only if the value changed, animation was asked for, motion is not reduced and the
// bar is on screen; otherwise it jumps. A value of 62 becomes 0.62 and 140 is held to 1, though
// fillValue still reports 140. The colour switches at once, and the final update covers a change
// of colour alone.
void ScoreCapsuleBar::setFill(std::optional<int> value, PaletteRole colour)
{
    const bool changed = value != m_value;
    m_value = value;
    m_colour = colour;
    const qreal fraction = value ? std::clamp(*value, 0, 100) / 100.0 : 0.0;
    if (changed && m_animated && !Motion::isReduced() && isVisible())
        m_fraction->animateTo(fraction, 450);
    else
        m_fraction->setImmediately(fraction);
    update();
}

void ScoreCapsuleBar::setBarOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

qreal ScoreCapsuleBar::fillWidth(int value, qreal width)
{
    // At a width of 200, 62 gives 124 points, while 1 would give 2 and is raised to 4.
    return std::max(4.0, width * std::clamp(value, 0, 100) / 100.0);
}

QSize ScoreCapsuleBar::sizeHint() const
{
    return QSize(120, height());
}

void ScoreCapsuleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    p.setPen(Qt::NoPen);
    const qreal radius = m_height / 2;
    const QRectF track(0, 0, width(), m_height);
    p.setBrush(Palette::track(palette()));
    p.drawRoundedRect(track, radius, radius);
    if (!m_value)
        return;
    // Uses the moving fraction, not the value. Zero still draws 4 points, which sets it apart from
    // having no value; the upper bound matters only for a bar narrower than that.
    const qreal fill = std::min<qreal>(width(), std::max(4.0, width() * m_fraction->value()));
    p.setBrush(Palette::color(m_colour, palette()));
    p.drawRoundedRect(QRectF(0, 0, fill, m_height), radius, radius);
}

AccentCard::AccentCard(QWidget *parent) : QFrame(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void AccentCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent(palette());
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Palette::withOpacity(accent, 0.22), 1));
    p.setBrush(Palette::withOpacity(accent, 0.05));
    p.drawRoundedRect(shape, 11, 11);
}

BalanceNote::BalanceNote(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(11, 11, 11, 11);
    m_label = wrappingLabel(text, 12, QFont::Normal, PaletteRole::secondary, this);
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void BalanceNote::setText(const QString &text)
{
    m_label->setText(text);
}

QString BalanceNote::text() const
{
    return m_label->text();
}

void BalanceNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // The clip makes the square-cornered accent bar follow the panel's rounded corners.
    p.setClipPath(shape);
    p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.035));
    p.fillRect(QRectF(0, 0, 2, height()), Palette::withOpacity(Palette::accent(palette()), 0.5));
}

QLabel *wrappingLabel(const QString &text, qreal size, QFont::Weight weight, ThemeColor colour, QWidget *parent)
{
    QLabel *label = new ThemedLabel(text, size, weight, colour, parent);
    label->setWordWrap(true);
    // Plain text keeps Qt from reading markup into a string that happens to contain tags.
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace Velmora::Views
