/*
 * Wraps a drawing in a painted miniature window, with an optional caption below. The frame paints
 * only the backdrop and the hairline, while its layout margins keep the drawing clear of the title
 * bar. Frame and caption share one column, and each resize of the canvas measures the caption
 * again so that its wrapped lines fit.
 */
#include "Views/Tour/TutorialCanvas.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/TourWidgets.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The miniature window: faint background, title bar with its dots, a hairline inside the edge.
class CanvasFrame final : public QWidget
{
public:
    explicit CanvasFrame(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Palette::primary(palette());
        const QRectF box = QRectF(rect());
        QPainterPath outline;
        outline.addRoundedRect(box, TutorialCanvas::cornerRadius, TutorialCanvas::cornerRadius);
        // The fills below are plain rectangles; the clip is what rounds their corners.
        p.setClipPath(outline);
        p.fillRect(box, Palette::withOpacity(primary, 0.02));
        // Laid over the faint background, so the bar shows both tints together.
        p.fillRect(QRectF(0, 0, box.width(), TutorialCanvas::titleBarHeight), Palette::withOpacity(primary, 0.05));
        const QList<qreal> opacities = TutorialCanvas::dotOpacities();
        qreal x = 10;
        // Centres the dots in the bar: (22 - 7) / 2 = 7.5 from the top. Each step is 7 + 5 = 12,
        // which puts them at x = 10, 22 and 34.
        const qreal y = (TutorialCanvas::titleBarHeight - TutorialCanvas::dotSide) / 2.0;
        for (const qreal opacity : opacities) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(primary, 0.14 * opacity));
            p.drawEllipse(QRectF(x, y, TutorialCanvas::dotSide, TutorialCanvas::dotSide));
            x += TutorialCanvas::dotSide + TutorialCanvas::dotSpacing;
        }
        p.setClipping(false);
        QPainterPath inner;
        inner.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), TutorialCanvas::cornerRadius - 0.5,
                             TutorialCanvas::cornerRadius - 0.5);
        p.setPen(QPen(Palette::withOpacity(primary, 0.1), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(inner);
    }
};

} // namespace

// Takes ownership of content by moving it into the frame, so it must not be null. A caption that
// is present but empty still creates a label and takes up the spacing.
TutorialCanvas::TutorialCanvas(std::optional<QString> caption, QWidget *content, QWidget *parent)
    : QWidget(parent)
    , m_frame(new CanvasFrame(this))
    , m_content(content)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(captionSpacing);

    auto *inside = new QVBoxLayout(m_frame);
    // The top margin is 22 + 12 = 34, so the padding starts below the title bar.
    inside->setContentsMargins(contentPadding, titleBarHeight + contentPadding, contentPadding, contentPadding);
    inside->setSpacing(0);
    content->setParent(m_frame);
    inside->addWidget(content);
    column->addWidget(m_frame);

    if (caption) {
        m_caption = new TintedLabel(*caption, Typography::systemFont(10.5), PaletteRole::tertiary, this);
        m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_caption->setWordWrap(true);
        column->addWidget(m_caption);
    }
}

// The column has no side margins, so the canvas width is also the caption's width. The height is
// set only when it differs, which spares the layout needless passes.
void TutorialCanvas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A long caption keeps every line it wraps onto at the width the canvas was given.
    if (m_caption && m_caption->minimumHeight() != m_caption->heightForWidth(width()))
        m_caption->setMinimumHeight(m_caption->heightForWidth(width()));
}

} // namespace Velmora::Views
