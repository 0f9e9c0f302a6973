#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Velmora::Views {

// The parts the two stepped first-run sheets share.

// Makes the dialog a window-modal sheet of a fixed size with this title; returns its root column.
QVBoxLayout *setUpStepSheet(QDialog *dialog, const QString &title, QSize size);
// The header: the title (bold) over the step line at the leading edge, the step marks at the
// trailing edge, padded 20 left and right.
QWidget *stepHeader(const QString &title, qreal titleSize, int height, int spacing, QLabel *stepLine, QWidget *marks,
                    QWidget *parent);
// The main button: the dialog's default, filled with the accent.
void makeProminent(QPushButton *button);
// A borderless button in the secondary text colour.
void makePlain(QPushButton *button);

} // namespace Velmora::Views
