/*
 * Holds two small helpers for sheets: a faint one-pixel divider and a trim that leaves line breaks
 * in place.
 */
#include "Views/Chrome/SheetParts.h"

#include "Views/Kit/Palette.h"

#include <QFrame>

namespace Velmora::Views {

QFrame *sheetDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette pal = line->palette();
    // A plain frame line is drawn in the WindowText colour, so the tint goes there.
    pal.setColor(QPalette::WindowText, Palette::withOpacity(Palette::primary(parent->palette()), 0.12));
    line->setPalette(pal);
    return line;
}

QString trimSpacesAndTabs(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype start = 0;
    qsizetype end = text.size();
    // For text of only blanks, start reaches end and the result is empty.
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace Velmora::Views
