#include "Views/Kit/WrappingLabel.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QStyle>

#include <algorithm>

namespace Velmora::Views {

WrappingLabel::WrappingLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingLabel::oneLineWidth() const
{
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const QString &line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QMargins margins = contentsMargins();
    // One pixel more: a line as wide as its box is still wrapped by the layout of the text.
    return widest + margins.left() + margins.right() + 2 * margin() + 1;
}

QSize WrappingLabel::sizeHint() const
{
    const int width = std::min(oneLineWidth(), maximumWidth());
    return {width, QLabel::heightForWidth(width)};
}

QSize WrappingLabel::minimumSizeHint() const
{
    // As narrow as its longest word, as high as the lines take at the hinted width.
    const QSize hint = sizeHint();
    return {std::min(hint.width(), QLabel::minimumSizeHint().width()), hint.height()};
}

int WrappingLabel::heightForWidth(int width) const
{
    return QLabel::heightForWidth(std::min(width, sizeHint().width()));
}

QString elidedToLines(const QFont &font, const QString &text, qreal width, int maxLines)
{
    if (maxLines < 1 || width <= 0)
        return {};
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(line);
    }
    layout.endLayout();
    if (lines.size() <= maxLines)
        return text;
    const QTextLine &last = lines[maxLines - 1];
    const QString kept = text.left(last.textStart()).trimmed();
    const QString rest = text.mid(last.textStart()).trimmed() + QStringLiteral("…");
    // The last line holds what fits of the rest, always cut with the ellipsis.
    QString tail = QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    if (!tail.endsWith(QStringLiteral("…"))) // the rest fits with its own ellipsis: keep it
        tail = rest;
    return kept.isEmpty() ? tail : kept + QLatin1Char(' ') + tail;
}

} // namespace Velmora::Views
