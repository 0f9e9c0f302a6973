#include "Views/Kit/SheetFrame.h"

#include "Views/Kit/Palette.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>

namespace Velmora::Views {
namespace {

// Lies over the whole sheet and draws only its border; clicks pass through.
class SheetBorder final : public QWidget
{
public:
    explicit SheetBorder(QDialog *sheet) : QWidget(sheet)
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
        // A QWidget, not a QDialog: events also come while the sheet is being torn down.
        auto *sheet = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::ChildAdded:
            setGeometry(sheet->rect());
            raise();
            break;
        case QEvent::Show:
            setGeometry(sheet->rect());
            raise();
            placeOverParent(sheet);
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
    static void placeOverParent(QWidget *sheet)
    {
        QWidget *parent = sheet->parentWidget();
        if (!parent)
            return;
        const QRect host = parent->window()->geometry();
        sheet->move(host.center() - QPoint(sheet->width() / 2, sheet->height() / 2));
    }
};

} // namespace

void makeSheet(QDialog *dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    new SheetBorder(dialog);
}

} // namespace Velmora::Views
