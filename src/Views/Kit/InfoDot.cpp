/*
 * Opens a help window while the pointer is over the dot. Enter, leave and hide events all go
 * through setShown, which builds the window on the change to shown and deletes it on the change
 * back, so the dot has at most one. The window's body measures its wrapped texts once to fix its
 * height and again, in the same way, to place them when painting.
 */
#include "Views/Kit/InfoDot.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Placement.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QPainter>
#include <QScreen>

namespace Velmora::Views {
namespace {

constexpr qreal tooltipWidth = 250;
constexpr qreal tooltipPadding = 12;
constexpr qreal tooltipSpacing = 5;

// A bold title over a wrapped explanation, at a fixed width.
class InfoTooltip final : public QWidget
{
public:
    InfoTooltip(QString title, QString text, QWidget *parent)
        : QWidget(parent), m_title(std::move(title)), m_text(std::move(text))
    {
        // The height is measured from the members, which are already initialised here; the texts
        // have no setter, so it stays right.
        setFixedSize(int(tooltipWidth), qCeil(contentHeight()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        p.setPen(QPen(Palette::subtleFill(pal), 1));
        p.setBrush(pal.color(QPalette::Base));
        // The half-pixel inset centres the one-wide outline on whole pixels and keeps it inside
        // the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const qreal inner = tooltipWidth - 2 * tooltipPadding;
        p.setFont(titleFont());
        p.setPen(Palette::primary(pal));
        const qreal titleHeight = measure(titleFont(), m_title);
        p.drawText(QRectF(tooltipPadding, tooltipPadding, inner, titleHeight), Qt::TextWordWrap, m_title);
        p.setFont(textFont());
        p.setPen(Palette::secondary(pal));
        p.drawText(QRectF(tooltipPadding, tooltipPadding + titleHeight + tooltipSpacing, inner, measure(textFont(), m_text)),
                   Qt::TextWordWrap, m_text);
    }

private:
    static QFont titleFont() { return Typography::systemFont(12, QFont::Bold); }
    static QFont textFont() { return Typography::systemFont(12); }
    static qreal measure(const QFont &font, const QString &text)
    {
        // Only the width limits the wrapping, 250 - 2 * 12 = 226; the huge height leaves room for
        // any number of lines.
        return QFontMetricsF(font)
            .boundingRect(QRectF(0, 0, tooltipWidth - 2 * tooltipPadding, 1e6), Qt::TextWordWrap, text)
            .height();
    }
    qreal contentHeight() const
    {
        // A title 15 high and a text 30 high give 24 + 15 + 5 + 30 = 74. paintEvent stacks the
        // same parts, so the two must change together.
        return 2 * tooltipPadding + measure(titleFont(), m_title) + tooltipSpacing + measure(textFont(), m_text);
    }

    QString m_title;
    QString m_text;
};

} // namespace

InfoDot::InfoDot(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent), m_title(title), m_text(text)
{
    setFixedSize(sizeHint());
    setAttribute(Qt::WA_Hover);
}

InfoDot::~InfoDot()
{
    // The window has no parent that would delete it. The pointer is null when nothing is shown,
    // and deleting null does nothing.
    delete m_popover.data();
}

QWidget *InfoDot::createTooltip(const QString &title, const QString &text, QWidget *parent)
{
    return new InfoTooltip(title, text, parent);
}

QSize InfoDot::sizeHint() const
{
    return QSize(13, 13);
}

void InfoDot::setShown(bool show)
{
    // Repeated calls end here, such as a hide that follows a leave; without this a second show
    // would lose track of the first window.
    if (show == m_show)
        return;
    m_show = show;
    if (show) {
        // A tool-tip window: it never takes the focus or the pointer from the table under it.
        auto *popover = createTooltip(m_title, m_text);
        // Changing window flags hides a widget, so this comes before show().
        popover->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
        popover->setAttribute(Qt::WA_TranslucentBackground);
        // Without a parent the window inherits no palette from the dot, so it is handed over.
        popover->setPalette(palette());
        placeBelow(popover, this);
        popover->show();
        m_popover = popover;
    } else {
        delete m_popover.data();
    }
    update();
}

void InfoDot::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setShown(true);
}

void InfoDot::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setShown(false);
}

void InfoDot::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The window is separate and would stay on screen after the dot is hidden.
    setShown(false);
}

void InfoDot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = m_show ? Palette::accent(palette()) : Palette::mutedText(palette());
    Symbols::draw(p, QRectF(rect()), QStringLiteral("info.circle"), 11, colour);
}

} // namespace Velmora::Views
