/*
 * Checks a live widget tree for visual faults such as cut text, overlaps and weak contrast, and
 * returns each as a finding with a widget's object path. auditScreen grabs one picture of root and
 * runs the checks in turn. Sizes are judged from widget geometry, backgrounds from the picture's
 * pixels. Text that widgets paint themselves is caught by rendering root again into
 * TextRecordingDevice, whose engine stores text runs instead of drawing them; overlap and
 * paintedContrast both work from those runs. placement stands apart and compares one popup with
 * its screen.
 */
#include "Views/Kit/audit/ScreenAudit.h"

#include "Views/Kit/Placement.h"
#include "Views/Kit/SymbolAudit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora::Views::ScreenAudit {
namespace {

// Every widget under root that is on screen, root first.
QList<QWidget *> shownWidgets(QWidget *root)
{
    QList<QWidget *> widgets{root};
    for (QWidget *child : root->findChildren<QWidget *>()) {
        // findChildren also descends into child dialogs. A dialog is dropped as a window, and its
        // contents are dropped because their window is not root's.
        if (child->isVisible() && !child->isWindow() && child->window() == root->window())
            widgets.append(child);
    }
    return widgets;
}

QString plainText(const QLabel *label)
{
    const QString text = label->text();
    // Follows the label's own choice: with AutoText, Qt guesses from the text whether it is
    // markup. Findings then quote the words a user sees and not the tags.
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

Finding finding(const char *check, const QString &screen, const QWidget *widget, const QString &text,
                const QString &detail)
{
    return {QString::fromLatin1(check), screen, objectPath(widget), text, detail};
}

// Turns an sRGB channel in 0..1 into linear light, as the WCAG contrast formula needs; 0.5 becomes
// about 0.214.
double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored, which is why
// callers blend translucent text with over() first.
double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The colour most of the rectangle is painted in: the background a text lies on.
QColor dominantColour(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect.intersected(image.rect());
    // A grid of samples is enough to find the background: a 120×24 rectangle is read at every
    // second pixel, and one less than 24 px on its shorter side at every pixel.
    const int step = std::max(1, std::min(inside.width(), inside.height()) / 12);
    for (int y = inside.top(); y <= inside.bottom(); y += step)
        for (int x = inside.left(); x <= inside.right(); x += step)
            ++counts[image.pixel(x, y) | 0xff000000u];
    // White is the answer when the rectangle lies outside the picture and nothing was counted.
    QRgb best = 0xffffffffu;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor::fromRgb(best);
}

// Blends top onto bottom, which is taken as opaque: black at half alpha over white gives a middle
// grey.
QColor over(const QColor &top, const QColor &bottom)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)), float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

bool isControl(const QWidget *widget)
{
    // A label with neither text nor picture is an empty spacer, and covering it hides nothing.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty() || !label->pixmap().isNull();
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QLineEdit *>(widget)
           || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget)
           || qobject_cast<const QProgressBar *>(widget);
}

// A paint engine that draws nothing and keeps each run of text with the painter's pen, opacity and
// transformation at the time.
class TextRecorder final : public QPaintEngine
{
public:
    // Claiming all features leaves QPainter nothing to emulate on the engine's behalf before the
    // calls arrive here.
    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Nothing is tracked here because drawTextItem reads the pen, opacity and clip from the
    // painter when a text arrives.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *, int) override {}
    void drawRects(const QRect *, int) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawPoints(const QPointF *, int) override {}

    // Stores one run or joins it to the run before. Its box is cut to both clips on the way, so a
    // run that is wholly clipped away leaves no record.
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        const QString text = item.text();
        // Runs of punctuation or symbols alone, such as a bullet or a lone ellipsis, are not
        // judged as text.
        if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return;
        QPainter *p = painter();
        // The engine's transformation includes the offset of the child widget being drawn.
        const QTransform transform = state->transform();
        // The given point lies on the baseline, so the top of the box is one ascent above it.
        QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // The order matters: the painter's clip is in the coordinates of the drawing and is
        // applied before mapping, while the system clip is in device coordinates and is applied
        // after it.
        if (p->hasClipping())
            box = box.intersected(p->clipBoundingRect());
        box = transform.mapRect(box);
        if (!systemClip().isEmpty())
            box = box.intersected(systemClip().boundingRect());
        if (box.isEmpty())
            return;
        QColor colour = p->pen().color();
        // Folds the painter's opacity into the colour, so that later steps need one alpha only: a
        // pen at 0.8 under an opacity of 0.5 is kept at 0.4.
        colour.setAlphaF(float(colour.alphaF() * p->opacity()));
        const QFont font = item.font();
        // A font set in points has no pixel size and is converted at 96 dpi, 12 pt giving 16 px.
        // m22 adds the vertical scale of the transformation.
        const qreal size = (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0) * transform.m22();
        QPaintDevice *device = p->device();
        // The cast is made only after the device type says it is a widget; for any other device
        // the run is kept with a null widget.
        const QWidget *widget = device && device->devType() == QInternal::Widget ? static_cast<QWidget *>(device) : nullptr;
        if (!texts.isEmpty()) {
            PaintedText &last = texts.last();
            // Text often arrives in pieces. A piece joins the last run when widget, colour and top
            // agree and the gap is smaller than the font size. At 15 px, a gap up to 3 px joins
            // directly, one above 3 and below 15 px adds a space, and 15 px or more starts a new
            // run.
            const bool sameLine = last.widget == widget && last.colour == colour && qAbs(last.rect.top() - box.top()) < 1
                                  && box.left() >= last.rect.left() && box.left() - last.rect.right() < size;
            if (sameLine) {
                if (box.left() - last.rect.right() > size / 5)
                    last.text += QLatin1Char(' ');
                last.text += text;
                last.rect = last.rect.united(box);
                return;
            }
        }
        texts.append({box, text, colour, size, font.weight() >= QFont::DemiBold, widget});
    }

    // Kept in painting order, since a new piece is compared with the last entry only.
    QList<PaintedText> texts;
};

// A device of root's size at 96 dpi that paints through a TextRecorder.
class TextRecordingDevice final : public QPaintDevice
{
public:
    explicit TextRecordingDevice(QSize size) : m_size(size) {}
    ~TextRecordingDevice() override = default;
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<PaintedText> texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The values have to agree with each other, because fonts given in points are laid out
        // from the dpi reported here.
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // 254 / 960 is 25.4 mm per 96 px in whole numbers: 960 px make 254 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        // A ratio of 1 keeps the recorded boxes in root's own coordinates; the contrast check
        // applies the picture's ratio itself.
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    // Mutable because paintEngine() is const yet has to hand out an engine that can be written to.
    mutable TextRecorder m_engine;
};

// Divides the work between the two contrast checks: contrast() takes these types from their
// palette and paintedContrast() skips them, so their text is not reported twice.
bool judgedByPalette(const QWidget *widget)
{
    return qobject_cast<const QLabel *>(widget) || qobject_cast<const QCheckBox *>(widget)
           || qobject_cast<const QRadioButton *>(widget);
}

// The least contrast a text needs: 3:1 for large text (18 pt, or 14 pt bold) and for secondary
// captions (drawn translucent), else 4.5:1.
double leastContrast(qreal pixelSize, bool bold, const QColor &colour)
{
    // At 96 dpi, 18 pt is 24 px and 14 pt is 18.67 px.
    const bool large = pixelSize >= 24 || (bold && pixelSize >= 18.66);
    // The colour has to come in unblended, since over() returns an opaque one and the test for
    // translucent captions would not match.
    return large || colour.alphaF() < 0.9 ? 3.0 : 4.5;
}

} // namespace

QString Finding::toString() const
{
    QString line = check + QStringLiteral(" on ") + screen + QStringLiteral(": ") + path;
    if (!text.isEmpty()) {
        // One line per finding: a text's own line breaks are shown as "⏎".
        QString oneLine = text;
        oneLine.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
        line += QStringLiteral(" \"") + oneLine + QLatin1Char('"');
    }
    return line + QStringLiteral(" — ") + detail;
}

QString objectPath(const QWidget *widget)
{
    QStringList parts;
    // Climbs to the enclosing window and stops there. An unnamed label in a widget named card
    // inside an unnamed QDialog reads QDialog/card/QLabel.
    for (const QWidget *at = widget; at; at = at->isWindow() ? nullptr : at->parentWidget())
        parts.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className()) : at->objectName());
    return parts.join(QLatin1Char('/'));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Runs from 1 for equal luminance to 1.05 / 0.05 = 21 for black on white, whichever colour
    // comes first.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QList<Finding> cutText(QWidget *root, const QString &screen)
{
    QList<Finding> found;
    for (QWidget *widget : shownWidgets(root)) {
        if (widget->width() <= 0 || widget->height() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                // Here and in the width tests below, one missing pixel is tolerated as rounding.
                if (label->height() + 1 < needed)
                    found.append(finding("cut text", screen, label, plainText(label),
                                         QStringLiteral("wrapped text needs %1 px of height, has %2")
                                             .arg(needed)
                                             .arg(label->height())));
                continue;
            }
            const int needed = label->minimumSizeHint().width();
            // A label that was shortened and offers a tool tip was cut on purpose.
            const bool elidedWithTip = plainText(label).endsWith(QStringLiteral("…")) && !label->toolTip().isEmpty();
            if (label->width() + 1 < needed && !elidedWithTip)
                found.append(finding("cut text", screen, label, plainText(label),
                                     QStringLiteral("text needs %1 px of width, has %2").arg(needed).arg(label->width())));
        } else if (auto *field = qobject_cast<QLineEdit *>(widget)) {
            // An empty field shows its placeholder: beside its icons, it needs room too.
            if (!field->text().isEmpty() || field->placeholderText().isEmpty())
                continue;
            const QMargins margins = field->textMargins();
            // Each action in the field is allowed 22 px. A 100 px placeholder with one action and
            // no margins needs 100 + 12 + 22 = 134 px, so a field of 133 passes and one of 132 is
            // reported.
            const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText()) + margins.left()
                               + margins.right() + 12 + int(field->actions().size()) * 22;
            if (field->width() + 1 < needed)
                found.append(finding("cut text", screen, field, field->placeholderText(),
                                     QStringLiteral("placeholder needs %1 px of width, has %2").arg(needed).arg(field->width())));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            // What the button asks for, but no more than its text and icon with a little padding:
            // a style's least width for push buttons is no cut.
            const QString shown = QString(button->text()).remove(QLatin1Char('&'));
            const int content = button->fontMetrics().horizontalAdvance(shown)
                                + (button->icon().isNull() ? 0 : button->iconSize().width() + 4) + 12;
            // Taking the smaller value also respects a button whose own hint is tighter than this
            // estimate.
            const int needed = std::min(button->sizeHint().width(), content);
            // Cut on purpose (a tag in its grid column), with the whole text in the tool tip.
            const bool elidedWithTip = button->toolTip() == shown;
            if (button->width() + 1 < needed && !elidedWithTip)
                found.append(finding("cut text", screen, button, shown,
                                     QStringLiteral("button needs %1 px of width, has %2").arg(needed).arg(button->width())));
        }
    }
    return found;
}

QList<Finding> overlap(QWidget *root, const QString &screen)
{
    QList<Finding> found;
    // A chip or cell that draws its text itself hides a neighbour's text as a label would.
    QSet<const QWidget *> drawText;
    // Runs without a widget put a null entry in the set, which matches no child.
    for (const PaintedText &text : paintedTexts(root))
        drawText.insert(text.widget);
    for (QWidget *parent : shownWidgets(root)) {
        QList<QWidget *> controls;
        // Only children of one parent are compared, so their geometries share a coordinate system
        // and a control is never set against its own container.
        for (QObject *child : parent->children()) {
            auto *widget = qobject_cast<QWidget *>(child);
            // Widgets that let the mouse through are left out, so a decoration laid over a control
            // is no overlap.
            if (widget && widget->isVisible() && !widget->isWindow() && (isControl(widget) || drawText.contains(widget))
                && !widget->testAttribute(Qt::WA_TransparentForMouseEvents) && !widget->geometry().isEmpty())
                controls.append(widget);
        }
        for (qsizetype i = 0; i < controls.size(); ++i) {
            // Starting after i reports each pair once.
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QRect common = controls[i]->geometry().intersected(controls[j]->geometry());
                // Shared edges and overlaps of up to 2 px in either direction are let pass; 3×3 px
                // is the smallest one reported.
                if (common.width() > 2 && common.height() > 2)
                    found.append(finding("overlap", screen, controls[i], QString(),
                                         QStringLiteral("overlaps %1 by %2×%3 px")
                                             .arg(objectPath(controls[j]))
                                             .arg(common.width())
                                             .arg(common.height())));
            }
        }
    }
    return found;
}

QList<Finding> missingSymbols(QWidget *root, const QString &screen)
{
    QList<Finding> found;
    // The list is asked for without naming a root, so each symbol is reported on root and not on
    // the widget that shows it.
    for (const QString &name : SymbolAudit::missingSymbols())
        found.append(finding("missing symbol", screen, root, name, QStringLiteral("drawn as the placeholder circle")));
    return found;
}

QList<Finding> contrast(QWidget *root, const QImage &picture, const QString &screen)
{
    QList<Finding> found;
    const qreal dpr = picture.devicePixelRatio();
    for (QWidget *widget : shownWidgets(root)) {
        auto *label = qobject_cast<QLabel *>(widget);
        const bool plainButton = qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget);
        if ((!label || label->text().isEmpty()) && !plainButton)
            continue;
        if (!widget->isEnabled())
            continue;
        // Only the part in view is sampled, so a label half scrolled away is judged by the pixels
        // it really has in the picture.
        const QRect shown = widget->visibleRegion().boundingRect();
        if (shown.isEmpty())
            continue;
        const QRect inRoot(widget->mapTo(root, shown.topLeft()), shown.size());
        // Widget coordinates are logical while the picture is in device pixels. At a ratio of 1.5,
        // an x of 11 becomes 16 and a width of 21 becomes 32, rounded outwards to keep the edge
        // pixels.
        const QRect pixels(qFloor(inRoot.x() * dpr), qFloor(inRoot.y() * dpr), qCeil(inRoot.width() * dpr),
                           qCeil(inRoot.height() * dpr));
        const QColor background = dominantColour(picture, pixels);
        // The text colour comes from the palette and not the picture, where smoothed glyph edges
        // would blur it; only the background is sampled.
        const QColor text = over(widget->palette().color(QPalette::Active, widget->foregroundRole()), background);
        const double ratio = contrastRatio(text, background);
        const QFont font = widget->font();
        const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
        const double least = leastContrast(size, font.weight() >= QFont::DemiBold,
                                           widget->palette().color(widget->foregroundRole()));
        if (ratio < least)
            found.append(finding("unreadable colour", screen, widget,
                                 label ? plainText(label) : static_cast<QAbstractButton *>(widget)->text(),
                                 QStringLiteral("contrast %1:1 of %2 on %3, needs %4:1")
                                     .arg(ratio, 0, 'f', 2)
                                     .arg(text.name(), background.name())
                                     .arg(least, 0, 'f', 1)));
    }
    return found;
}

QList<PaintedText> paintedTexts(QWidget *root)
{
    // A widget drawn through a graphics effect paints itself and its children into the effect's
    // picture first, where the recorder never sees the texts. An effect that leaves the colours of
    // what it draws as they are (a drop shadow, an opacity of 1) is off while the texts are read.
    QList<QGraphicsEffect *> paused;
    for (QWidget *widget : shownWidgets(root)) {
        QGraphicsEffect *effect = widget->graphicsEffect();
        if (!effect || !effect->isEnabled())
            continue;
        const auto *fade = qobject_cast<QGraphicsOpacityEffect *>(effect);
        // A fade below 1 stays on, because switching it off would record its texts at a strength
        // the user does not see.
        if (qobject_cast<QGraphicsDropShadowEffect *>(effect) || (fade && fade->opacity() >= 1.0)) {
            effect->setEnabled(false);
            paused.append(effect);
        }
    }
    TextRecordingDevice device(root->size());
    // Rendering at the origin without an offset makes the recorded boxes directly usable as
    // positions in root.
    root->render(&device, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // Only effects paused above are switched on again, so one that was already off stays off.
    for (QGraphicsEffect *effect : paused)
        effect->setEnabled(true);
    return device.texts();
}

QList<Finding> paintedContrast(QWidget *root, const QImage &picture, const QString &screen)
{
    QList<Finding> found;
    const qreal dpr = picture.devicePixelRatio();
    for (const PaintedText &run : paintedTexts(root)) {
        const QPoint centre = run.rect.center().toPoint();
        // Finds the child lying at the middle of the run, to tell whether something else covers
        // the text there.
        QWidget *shown = root->childAt(centre);
        if (!shown)
            shown = root;
        const QWidget *widget = run.widget ? run.widget : shown;
        // Text under another widget (an overlay, a sheet's backdrop) is not what the user reads.
        if (shown != widget && !widget->isAncestorOf(shown) && !shown->isAncestorOf(widget))
            continue;
        if (judgedByPalette(widget) || !widget->isEnabled())
            continue;
        const QRect box = run.rect.toAlignedRect();
        const QRect pixels(qFloor(box.x() * dpr), qFloor(box.y() * dpr), qCeil(box.width() * dpr),
                           qCeil(box.height() * dpr));
        if (pixels.intersected(picture.rect()).isEmpty())
            continue;
        const QColor background = dominantColour(picture, pixels);
        const QColor text = over(run.colour, background);
        const double ratio = contrastRatio(text, background);
        // Uses the run's colour before blending, so that its alpha still marks a secondary
        // caption.
        const double least = leastContrast(run.pixelSize, run.bold, run.colour);
        if (ratio < least)
            found.append(finding("unreadable colour", screen, widget, run.text,
                                 QStringLiteral("painted text: contrast %1:1 of %2 on %3, needs %4:1")
                                     .arg(ratio, 0, 'f', 2)
                                     .arg(text.name(), background.name())
                                     .arg(least, 0, 'f', 1)));
    }
    return found;
}

QList<Finding> placement(QWidget *popup, bool sheet, const QString &screen)
{
    QList<Finding> found;
    // The parent decides which area counts, so a popup that landed on another screen is reported;
    // without a parent it is judged by its own.
    const QRect available = availableArea(popup->parentWidget() ? popup->parentWidget() : popup);
    const QRect frame = popup->frameGeometry();
    if (!available.contains(frame))
        found.append(finding("off screen", screen, popup, popup->windowTitle(),
                             QStringLiteral("%1,%2 %3×%4 is not inside the screen's %5,%6 %7×%8")
                                 .arg(frame.x())
                                 .arg(frame.y())
                                 .arg(frame.width())
                                 .arg(frame.height())
                                 .arg(available.x())
                                 .arg(available.y())
                                 .arg(available.width())
                                 .arg(available.height())));
    if (sheet && popup->parentWidget()) {
        const QRect window = popup->parentWidget()->window()->geometry();
        const QRect expected = sheetPlacement(window, popup->size(), available);
        // The offsets in x and y are added up: 1 px off in both passes, while 2 px in one and 1 px
        // in the other is reported.
        const QPoint off = popup->geometry().topLeft() - expected.topLeft();
        if (off.manhattanLength() > 2)
            found.append(finding("off screen", screen, popup, popup->windowTitle(),
                                 QStringLiteral("sheet at %1,%2 is not centred over its window (%3,%4 expected)")
                                     .arg(popup->x())
                                     .arg(popup->y())
                                     .arg(expected.x())
                                     .arg(expected.y())));
    }
    return found;
}

QList<Finding> sidewaysScroll(QWidget *root, const QString &screen)
{
    QList<Finding> found;
    for (QWidget *widget : shownWidgets(root)) {
        auto *bar = qobject_cast<QScrollBar *>(widget);
        // A range above zero means that content is wider than its view; a bar shown with nothing
        // to scroll is ignored.
        if (bar && bar->orientation() == Qt::Horizontal && bar->maximum() > bar->minimum()) {
            QWidget *scrolled = bar->parentWidget();
            // The bar may sit in a helper widget, so this climbs to the scroll area itself, whose
            // path says more, and goes no higher than root.
            while (scrolled && !qobject_cast<QAbstractScrollArea *>(scrolled) && scrolled != root)
                scrolled = scrolled->parentWidget();
            found.append(finding("sideways scroll", screen, scrolled ? scrolled : bar, QString(),
                                 QStringLiteral("scrolls %1 px sideways").arg(bar->maximum() - bar->minimum())));
        }
    }
    return found;
}

QList<Finding> auditScreen(QWidget *root, const QString &screen, bool checkSidewaysScroll, QImage *picture)
{
    // Taken once, so both contrast checks and the caller's optional copy refer to the same pixels.
    const QImage drawn = root->grab().toImage();
    if (picture)
        *picture = drawn;
    QList<Finding> found = cutText(root, screen);
    found += overlap(root, screen);
    found += missingSymbols(root, screen);
    found += contrast(root, drawn, screen);
    found += paintedContrast(root, drawn, screen);
    if (checkSidewaysScroll)
        found += sidewaysScroll(root, screen);
    return found;
}

} // namespace Velmora::Views::ScreenAudit
