#include "Views/Tour/StepSheet.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/TourWidgets.h"

#include <QDialog>
#include <QPushButton>

namespace Velmora::Views {

QVBoxLayout *setUpStepSheet(QDialog *dialog, const QString &title, QSize size)
{
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    makeSheet(dialog);
    dialog->setFixedSize(size);
    dialog->setAutoFillBackground(true);
    return vstack(dialog, 0);
}

QWidget *stepHeader(const QString &title, qreal titleSize, int height, int spacing, QLabel *stepLine, QWidget *marks,
                    QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setFixedHeight(height);
    auto *row = hstack(header, spacing, {20, 0, 20, 0});
    auto *titles = new QWidget(header);
    auto *column = vstack(titles, 2);
    column->addWidget(
        new TintedLabel(title, Typography::systemFont(titleSize, QFont::Bold), PaletteRole::primary, titles));
    stepLine->setParent(titles);
    column->addWidget(stepLine);
    row->addWidget(titles, 0, Qt::AlignVCenter);
    row->addStretch(1);
    marks->setParent(header);
    row->addWidget(marks, 0, Qt::AlignVCenter);
    return header;
}

void makeProminent(QPushButton *button)
{
    button->setDefault(true);
    bindColour(button, QPalette::Button, PaletteRole::accent, false);
    bindColour(button, QPalette::ButtonText, QColor(Qt::white), false);
}

void makePlain(QPushButton *button)
{
    button->setFlat(true);
    button->setAutoDefault(false);
    bindColour(button, QPalette::ButtonText, PaletteRole::secondary);
}

} // namespace Velmora::Views
