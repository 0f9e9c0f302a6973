/*
 * Builds the kit's fonts, and measures, draws, shrinks and elides text. Tabular mode gives each
 * digit the width of the widest one, so a number keeps its width while its digits change.
 * textWidth and drawText take that cell from the same helper, and fitted measures through
 * textWidth, so a measured width holds for the drawing only with the same font and tabular flag.
 */
#include "Views/Kit/Typography.h"

#include <QFontMetricsF>
#include <QPainter>

namespace Velmora::Views {
namespace {

// With digits between 6 and 8 wide the cell is 8, so "111" takes 24, as "888" does.
qreal digitCell(const QFontMetricsF &fm)
{
    qreal cell = 0;
    for (QChar d = u'0'; d <= u'9'; d = QChar(d.unicode() + 1))
        cell = std::max(cell, fm.horizontalAdvance(d));
    return cell;
}

} // namespace

QFont Typography::systemFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font;
    font.setFamilies({QStringLiteral("Inter"), QStringLiteral("Noto Color Emoji")});
    // Sizes are whole pixels, so 9.5 becomes 10; QFont does not accept a pixel size of zero or
    // less, hence the floor of 1.
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(weight);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont Typography::monoFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = systemFont(pixelSize, weight);
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Inter")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

QFont Typography::emojiFont(qreal pixelSize)
{
    QFont font = systemFont(pixelSize);
    font.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Inter")});
    return font;
}

qreal Typography::textWidth(const QFont &font, const QString &text, bool tabular)
{
    const QFontMetricsF fm(font);
    if (!tabular)
        return fm.horizontalAdvance(text);
    const qreal cell = digitCell(fm);
    qreal width = 0;
    // Summed one character at a time, without kerning, just as drawText advances.
    for (const QChar c : text)
        width += c.isDigit() ? cell : fm.horizontalAdvance(c);
    return width;
}

void Typography::drawText(QPainter &painter, const QRectF &rect, int alignment, const QString &text,
                          bool tabular)
{
    if (!tabular) {
        painter.drawText(rect, alignment | Qt::TextSingleLine, text);
        return;
    }
    const QFontMetricsF fm(painter.font());
    const qreal cell = digitCell(fm);
    const qreal width = textWidth(painter.font(), text, true);
    qreal x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - width / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    // Drawing at a point takes the baseline, not the top. Centred at 10 with ascent 12 and descent
    // 4 it is 14, and the line spans 2 to 18.
    qreal baseline = rect.top() + fm.ascent();
    if (alignment & Qt::AlignVCenter)
        baseline = rect.center().y() + (fm.ascent() - fm.descent()) / 2;
    else if (alignment & Qt::AlignBottom)
        baseline = rect.bottom() - fm.descent();
    for (const QChar c : text) {
        if (c.isDigit()) {
            const qreal advance = fm.horizontalAdvance(c);
            // A digit 6 wide in a cell of 8 starts one pixel in, which centres it.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, baseline), QString(c));
            x += fm.horizontalAdvance(c);
        }
    }
}

QFont Typography::fitted(QFont font, const QString &text, qreal width, qreal minScale, bool tabular)
{
    // The font has to be sized in pixels: pixelSize is -1 for one sized in points.
    const qreal base = font.pixelSize();
    const qreal natural = textWidth(font, text, tabular);
    if (natural <= width || natural <= 0)
        return font;
    // For text 200 wide at 20 pixels, a width of 150 and a minScale of 0.8, the ratio 0.75 is
    // raised to 0.8 and the size becomes 16. The text can then still be wider than asked, so the
    // caller has to allow for that.
    const qreal scale = std::max(minScale, width / natural);
    font.setPixelSize(std::max(1, int(std::floor(base * scale))));
    return font;
}

QString Typography::elided(const QFont &font, const QString &text, qreal width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace Velmora::Views
