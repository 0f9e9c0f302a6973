/*
 * Paints and arranges the small parts the tour's pictures are made of. The ring, bar and icon take
 * their values and sizes at construction, fix their own size and paint from those members; theme
 * colours are resolved against the palette at paint time, so they follow a palette change. The
 * table stacks an optional header and rows, and the caller fills each row it gets from addRow().
 * equalCell() serves both the header and the callers' rows, which is how titles and values come to
 * share column positions.
 */
#include "Views/Tour/MockPrimitives.h"

#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/TourWidgets.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

QColor namedColor(NamedColor colour)
{
    // There is no default case, so a compiler that checks enum switches can point out a new name
    // without a colour. A value outside the enum ends in an invalid QColor.
    switch (colour) {
    case NamedColor::indigo: return QColor::fromRgbF(0.345f, 0.337f, 0.839f);
    case NamedColor::pink: return QColor::fromRgbF(1.0f, 0.176f, 0.333f);
    case NamedColor::cyan: return QColor::fromRgbF(0.196f, 0.678f, 0.902f);
    case NamedColor::orange: return QColor::fromRgbF(1.0f, 0.584f, 0.0f);
    case NamedColor::purple: return QColor::fromRgbF(0.686f, 0.322f, 0.871f);
    case NamedColor::teal: return QColor::fromRgbF(0.188f, 0.690f, 0.780f);
    }
    return {};
}

MockRing::MockRing(int value, ThemeColor colour, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_colour(colour)
{
    setFixedSize(side, side);
}

int MockRing::arcSpan(int value)
{
    // A full circle is 360 * 16 = 5760 units. A value of 25 gives -1440, and 78 gives 4492.8,
    // rounded to -4493.
    return -int(std::lround(value / 100.0 * 360.0 * 16.0));
}

void MockRing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Strokes centred on the outline of a circle that fills the square.
    const QRectF circle = QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    const QColor primary = Palette::primary(palette());
    p.setPen(QPen(Palette::withOpacity(primary, 0.1), lineWidth, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    // At zero the arc is skipped, because the round cap could still leave a dot at the top.
    if (m_value != 0) {
        p.setPen(QPen(m_colour.resolve(palette()), lineWidth, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(circle, 90 * 16, arcSpan(m_value));
    }
    p.setPen(primary);
    p.setFont(Typography::systemFont(9, QFont::DemiBold));
    p.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_value));
}

MockBar::MockBar(double fraction, ThemeColor colour, int width, QWidget *parent)
    : QWidget(parent)
    , m_fraction(fraction)
    , m_colour(colour)
    , m_width(width)
{
    setFixedSize(width, height);
}

void MockBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto capsule = [&](qreal length, const QColor &colour) {
        // An empty bar shows the bare track.
        if (length <= 0)
            return;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, length, height), height / 2.0, height / 2.0);
        p.fillPath(path, colour);
    };
    capsule(m_width, Palette::withOpacity(Palette::primary(palette()), 0.08));
    // The fill goes over the track and must come second. A fraction of 0.5 on a width of 54 fills
    // 27; the fraction is not clamped, so callers keep it between 0 and 1.
    capsule(filledLength(), m_colour.resolve(palette()));
}

MockIcon::MockIcon(const QColor &colour, int size, QWidget *parent)
    : QWidget(parent)
    , m_colour(colour)
    , m_size(size)
{
    setFixedSize(size, size);
}

void MockIcon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, m_size);
    gradient.setColorAt(0, m_colour.lighter(115));
    gradient.setColorAt(1, m_colour);
    QPainterPath path;
    // The radius grows with the icon: 0.24 * 16 = 3.84 for a 16-point icon.
    path.addRoundedRect(QRectF(0, 0, m_size, m_size), cornerRadius(), cornerRadius());
    p.fillPath(path, gradient);
}

MockColumnHeader::MockColumnHeader(const QStringList &titles, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 6);
    row->setSpacing(0);
    for (const QString &title : titles) {
        // The label holds the upper-case text itself, so shownTitles() returns that and not the
        // titles as passed in.
        auto *label = new TintedLabel(title.toUpper(), Typography::systemFont(8.5, QFont::DemiBold),
                                      PaletteRole::tertiary, this);
        row->addWidget(equalCell(label, this), 1);
    }
}

QStringList MockColumnHeader::shownTitles() const
{
    QStringList titles;
    // The search has to be recursive, since equalCell() moves each label into a cell of its own.
    for (const TintedLabel *label : findChildren<TintedLabel *>())
        titles << label->text();
    return titles;
}

QList<int> MockColumnHeader::columnStarts() const
{
    QList<int> starts;
    // The label's own x is relative to its cell, so the cell's x is the column's start. It is
    // meaningful only after the layout has run.
    for (const TintedLabel *label : findChildren<TintedLabel *>())
        starts << label->parentWidget()->x();
    return starts;
}

MockTable::MockTable(const QStringList &titles, QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // With no titles m_header stays null, and so does what header() returns.
    if (!titles.isEmpty()) {
        m_header = new MockColumnHeader(titles, this);
        m_layout->addWidget(m_header);
    }
}

QWidget *MockTable::addRow(int spacing)
{
    auto *row = new QWidget(this);
    auto *cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 5, 0, 5);
    cells->setSpacing(spacing);
    m_layout->addWidget(row);
    m_layout->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity * rowDividerOpacity, this));
    // Dividers are not counted, so this matches the number of addRow() calls.
    ++m_rows;
    return row;
}

QWidget *equalCell(QWidget *content, QWidget *parent)
{
    auto *cell = new QWidget(parent);
    // The content's width hint is ignored, so the shares come out equal once the caller adds each
    // cell with the same stretch.
    cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The cell takes over ownership here, which lets callers pass content created without a
    // parent.
    content->setParent(cell);
    layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addStretch(1);
    return cell;
}

} // namespace Velmora::Views
