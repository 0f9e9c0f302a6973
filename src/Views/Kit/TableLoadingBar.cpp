/*
 * Paints the strip and places its one child, the status label; the progress bar is drawn, not a
 * widget. The stored counts decide through progressFraction whether there is a bar, and the size
 * hint, the label's geometry and the painting all ask it, so they agree on the space the bar
 * takes. The bar is placed from the label's right edge, so the label has to be laid out before the
 * strip is painted.
 */
#include "Views/Kit/TableLoadingBar.h"

#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Palette.h"

#include <QPainter>

namespace Velmora::Views {
namespace {

constexpr int hPadding = 14;
constexpr int vPadding = 7;
constexpr int spacing = 9;
constexpr int barWidth = 120;
constexpr qreal barHeight = 5;

} // namespace

TableLoadingBar::TableLoadingBar(const QString &text, qint64 done, qint64 total, QWidget *parent)
    : QWidget(parent), m_label(new LoadingStatusLabel(text, this)), m_done(done), m_total(total)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(2 * vPadding + m_label->height());
}

void TableLoadingBar::setProgress(const QString &text, qint64 done, qint64 total)
{
    m_label->setText(text);
    m_done = done;
    m_total = total;
    // New text or counts can change the label's width without any resize of the strip, so the
    // layout is run by hand; the handler ignores its event, so null will do.
    resizeEvent(nullptr);
    update();
}

void TableLoadingBar::setTurning(bool turning)
{
    m_label->setTurning(turning);
}

std::optional<qreal> TableLoadingBar::progressFraction(qint64 done, qint64 total)
{
    if (total <= 0)
        return std::nullopt;
    // Out-of-range counts are drawn clamped: an empty or a full bar.
    return std::clamp(double(done) / double(total), 0.0, 1.0);
}

QSize TableLoadingBar::sizeHint() const
{
    return QSize(2 * hPadding + m_label->sizeHint().width() + (showsProgressBar() ? spacing + barWidth : 0),
                 height());
}

void TableLoadingBar::resizeEvent(QResizeEvent *)
{
    const int available = width() - 2 * hPadding - (showsProgressBar() ? spacing + barWidth : 0);
    // At 200 pixels wide with a bar, 200 - 28 - 129 leaves the label 43; a narrower strip stops at
    // zero, never a negative width.
    m_label->setGeometry(hPadding, vPadding, std::max(0, std::min(available, m_label->sizeHint().width())),
                         m_label->height());
}

void TableLoadingBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The bar material: the window colour, slightly translucent.
    QColor material = pal.color(QPalette::Window);
    material.setAlphaF(0.92f);
    p.fillRect(rect(), material);
    p.fillRect(QRectF(0, 0, width(), 1), Palette::withOpacity(Palette::primary(pal), 0.1));
    if (const auto fraction = progressFraction(m_done, m_total)) {
        // QRect::right() is the last pixel inside, hence the + 1: a label at 14 and 100 wide ends
        // at 113, so the bar starts at 123.
        const QRectF bar(m_label->geometry().right() + 1 + spacing, (height() - barHeight) / 2, barWidth, barHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::track(pal));
        p.drawRoundedRect(bar, barHeight / 2, barHeight / 2);
        if (*fraction > 0) {
            p.setBrush(Palette::accent(pal));
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * *fraction, barHeight), barHeight / 2,
                              barHeight / 2);
        }
    }
}

} // namespace Velmora::Views
