#pragma once

#include <QImage>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class QWidget;

namespace Velmora::Views::ScreenAudit {

// One fault found on a screen: which check, the widget's object path, its text and what is wrong.
struct Finding {
    QString check;
    QString screen;
    QString path;
    QString text;
    QString detail;

    QString toString() const;
};

// The checks, each over every visible widget under root (root included):
// cut text (a label or button given less room than its text needs),
QList<Finding> cutText(QWidget *root, const QString &screen);
// overlap (two visible sibling controls, or widgets that paint their own text, whose rectangles
// intersect),
QList<Finding> overlap(QWidget *root, const QString &screen);
// missing symbols (the placeholder circle drawn since the last SymbolAudit forget, while root was drawn),
QList<Finding> missingSymbols(QWidget *root, const QString &screen);
// unreadable colour (a label's text against the colour it is painted on, in picture, root's own grab),
QList<Finding> contrast(QWidget *root, const QImage &picture, const QString &screen);
// unreadable colour of text a widget paints itself (chips, table cells, figures): every run of
// text drawn, in the pen's colour, against the colour it is painted on in picture (text that labels,
// check boxes and radio buttons hold is left to contrast()),
QList<Finding> paintedContrast(QWidget *root, const QImage &picture, const QString &screen);
// off screen (a popover, sheet or wizard not wholly on the available area of its window's screen; a
// sheet not centred over its window, unless kept on screen),
QList<Finding> placement(QWidget *popup, bool sheet, const QString &screen);
// sideways scroll (a table or page that scrolls horizontally).
QList<Finding> sidewaysScroll(QWidget *root, const QString &screen);

// Every check that applies to a window or page shown on its own: cut text, overlap, missing
// symbols, contrast, and sideways scroll when asked. Draws root into picture first (for the
// contrast check and for a person to look at).
QList<Finding> auditScreen(QWidget *root, const QString &screen, bool checkSidewaysScroll, QImage *picture = nullptr);

// A run of text as painting root drew it: its box in root's coordinates, the pen's colour with
// the painter's opacity, and the font's size in pixels as drawn.
// Pieces of one line a widget draws in one colour (a string the font draws glyph by glyph) come
// as one run.
struct PaintedText {
    QRectF rect;
    QString text;
    QColor colour;
    qreal pixelSize = 0;
    bool bold = false;
    // The widget that painted it (none when it was drawn into something else first).
    const QWidget *widget = nullptr;
};
// Every run of text root and its children draw, found by painting them through an engine that
// keeps only the texts.
QList<PaintedText> paintedTexts(QWidget *root);

// WCAG contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);
// "QWidget/SettingsView/QTabWidget/…": class or object name of each ancestor down to the widget.
QString objectPath(const QWidget *widget);

} // namespace Velmora::Views::ScreenAudit
