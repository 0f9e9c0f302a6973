#pragma once

#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/ThemeColor.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace Velmora::Views {

// The small building blocks the keyword detail, its sheets and the first-steps card share:
// the kit's sheet buttons, labels coloured by palette role, hairline dividers.

// A label whose text colour follows a palette role, also across appearance changes.
class ThemedLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ThemedLabel)

public:
    ThemedLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ThemeColor color,
                QWidget *parent = nullptr);

    void setColor(ThemeColor color);
    ThemeColor color() const { return m_color; }

private:
    ThemeColor m_color;
};


} // namespace Velmora::Views
