#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

#include <optional>

namespace Velmora::Views {

// A coloured dot telling how far an estimate can be trusted (0 low, 1 medium, 2 high).
class ConfidenceDot final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConfidenceDot)

public:
    ConfidenceDot(int level, qreal size, QWidget *parent = nullptr);

    void setLevel(int level);

    // good, fair, poor for 2, 1, 0; none (the faint grey) for any other level.
    static std::optional<PaletteRole> levelColor(int level);
    static QString helpText(int level);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_level;
    qreal m_size;
};

} // namespace Velmora::Views
