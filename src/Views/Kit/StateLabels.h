#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace Velmora::Views {

// The parts of the workspace's placeholder states: a light symbol in the tertiary colour, a
// 16-point semibold title, and secondary body text in centred lines of at most maxWidth.
QLabel *symbolLabel(const QString &symbol, int size, QWidget *parent);
QLabel *titleLabel(const QString &text, QWidget *parent);
QLabel *bodyLabel(const QString &text, int maxWidth, QWidget *parent);
// Replaces a body label's text and fits its height to the wrapped lines.
void setBodyText(QLabel *label, const QString &text);

} // namespace Velmora::Views
