#include "Views/Kit/SheetFrame.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Placement.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QPointer>

namespace Velmora::Views {
namespace {

// Lies over the whole sheet and draws only its border; clicks pass through. It also keeps the sheet
// over the middle of its parent's window and on that window's screen: when shown, and again when
// the window manager places or moves that window (a sheet opened with the window at start-up is
// shown before the window has its place).
class SheetBorder final : public QWidget
{
public:
    explicit SheetBorder(QDialog *sheet) : QWidget(sheet), m_sheet(sheet)
    {
        setObjectName(QStringLiteral("sheetBorder"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_sheet) {
            // The host window: placed by the window manager after the sheet was shown, moved or
            // resized since. The sheet stays over its middle.
            if ((event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
                && m_sheet->isVisible())
                placeOverHost();
            return false;
        }
        // A QWidget, not a QDialog: events also come while the sheet is being torn down.
        auto *sheet = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(sheet->rect());
            raise();
            if (sheet->isVisible())
                placeOverHost();
            break;
        case QEvent::ChildAdded:
            setGeometry(sheet->rect());
            raise();
            break;
        case QEvent::Show:
            setGeometry(sheet->rect());
            raise();
            watchHost();
            m_corrections = 0;
            placeOverHost();
            break;
        case QEvent::Move:
            // A window manager that places the sheet itself is overruled, a few times at most.
            if (sheet->isVisible() && sheet->pos() != m_placed && m_corrections < 3) {
                ++m_corrections;
                placeOverHost();
            }
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(Palette::withOpacity(Palette::primary(palette()), sheetBorderOpacity), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    QWidget *host() const
    {
        QWidget *parent = m_sheet->parentWidget();
        return parent ? parent->window() : nullptr;
    }

    void watchHost()
    {
        QWidget *window = host();
        if (window == m_host.data())
            return;
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = window;
        if (window)
            window->installEventFilter(this);
    }

    void placeOverHost()
    {
        QWidget *window = host();
        if (!window)
            return;
        m_placed = sheetPlacement(window->geometry(), m_sheet->size(), availableArea(window)).topLeft();
        if (m_sheet->pos() != m_placed)
            m_sheet->move(m_placed);
    }

    QWidget *m_sheet;
    QPointer<QWidget> m_host;
    QPoint m_placed;
    int m_corrections = 0;
};

} // namespace

void makeSheet(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    new SheetBorder(dialog);
}

} // namespace Velmora::Views
