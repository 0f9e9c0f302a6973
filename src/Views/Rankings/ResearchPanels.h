#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

// A rounded panel with continuous corners: filled with a colour at an opacity and, when given,
// edged by a one-point border inside its edge. Colours resolve when painted.
class RoundedPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoundedPanel)

public:
    struct Look
    {
        qreal radius = 10;
        ThemeColor fill = PaletteRole::track;
        qreal fillOpacity = 1.0;
        std::optional<ThemeColor> border;
        qreal borderOpacity = 1.0;
        bool capsule = false; // corners of half the height
    };

    explicit RoundedPanel(Look look, QWidget *parent = nullptr);

    const Look &look() const { return m_look; }
    void setLook(Look look);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

// A line `height` points high along the bottom edge of a row, in the subtle fill colour.
void paintBottomLine(QWidget *row, qreal height = 0.5);

} // namespace Velmora::Views
