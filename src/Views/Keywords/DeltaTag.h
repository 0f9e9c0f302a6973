#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QWidget>

namespace Velmora::Views {

// The small tag under a keyword's position: an arrow and how many places it moved in a week.
class DeltaTag final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeltaTag)

public:
    explicit DeltaTag(int delta, QWidget *parent = nullptr);
    void setDelta(int delta);
    int delta() const { return m_delta; }

    // "arrow.up" for a rise, else "arrow.down".
    static QString symbolName(int delta);
    // good for a rise, else poor.
    static PaletteRole colorRole(int delta);
    // The magnitude of the move.
    static QString numberText(int delta);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_delta;
};

} // namespace Velmora::Views
