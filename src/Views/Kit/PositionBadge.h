#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

// One app's place in a term's results: a medal for the top places, else "#" and the number.
class PositionBadge final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PositionBadge)

public:
    PositionBadge(int position, int medalThreshold, QWidget *parent = nullptr);

    void setPosition(int position, int medalThreshold);

    struct Medal
    {
        QString symbol;
        PaletteRole color;

        bool operator==(const Medal &) const = default;
    };
    // The medal a position earns under a threshold: places 1 to 3 only.
    static std::optional<Medal> medal(int position, int medalThreshold);
    // The number, or "—" for a place below 1.
    static QString numberText(int position);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal contentWidth() const;

    int m_position;
    int m_medalThreshold;
};

} // namespace Velmora::Views
