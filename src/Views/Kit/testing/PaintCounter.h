#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace Velmora::Views::Testing {

// Counts the paint events a widget (and, when asked, each child it has now) receives from its
// construction on.
class PaintCounter final : public QObject
{
public:
    explicit PaintCounter(QWidget *widget, bool withChildren = false)
    {
        widget->installEventFilter(this);
        if (withChildren) {
            for (QWidget *child : widget->findChildren<QWidget *>())
                child->installEventFilter(this);
        }
    }

    int paints() const { return m_paints; }
    void reset() { m_paints = 0; }

    // Lets the posted events run, the paints that updates asked for included.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_paints;
        return false;
    }

private:
    int m_paints = 0;
};

} // namespace Velmora::Views::Testing
