/*
 * Builds the shared frame of a stepped sheet and restyles its buttons. A caller first sets up the
 * dialog and gets its root layout back, then fills that with a header and its own content. The
 * main button keeps its ordinary QPushButton behaviour and has only its painting replaced, by an
 * event filter that lives as long as the button.
 */
#include "Views/Tour/StepSheet.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/TourWidgets.h"

#include <QDialog>
#include <QEvent>
#include <QPainter>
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

// Takes over stepLine and marks: both are reparented into the header and are deleted with it, so a
// caller may keep the pointers for updates but must not delete them after the header is gone.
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
    // The stretch takes all spare width, which pushes the marks to the trailing edge.
    row->addStretch(1);
    marks->setParent(header);
    row->addWidget(marks, 0, Qt::AlignVCenter);
    return header;
}

namespace {

// Paints a default button as a flat accent fill with its white label. The style's own bevel
// lightens the fill until the label no longer reads, and more so in Dark.
class ProminentLook final : public QObject
{
public:
    // The button is the parent, so the filter needs no other owner.
    explicit ProminentLook(QPushButton *button) : QObject(button), m_button(button) { button->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events other than the button's own paint pass through, so clicks, focus and shortcuts
        // work as usual.
        if (watched != m_button || event->type() != QEvent::Paint)
            return false;
        QPainter p(m_button);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = m_button->palette();
        const bool enabled = m_button->isEnabled();
        const QRectF body = QRectF(m_button->rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        QColor fill = enabled ? Palette::fillForWhiteLabel(Palette::accent(pal))
                              : Palette::withOpacity(Palette::primary(pal), 0.1);
        // A factor of 115 divides the colour's brightness by 1.15, leaving about 87 percent while
        // pressed.
        if (m_button->isDown())
            fill = fill.darker(115);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(body, radius, radius);
        p.setPen(enabled ? QColor(Qt::white) : Palette::tertiary(pal));
        p.setFont(m_button->font());
        p.drawText(body, Qt::AlignCenter | Qt::TextShowMnemonic, m_button->text());
        // The ring shows only once focus has been moved by keyboard in this window. It sits 3
        // inside the button's edge, with its radius reduced from 6 to 4.5 to stay parallel to the
        // fill.
        if (m_button->hasFocus() && m_button->window()->testAttribute(Qt::WA_KeyboardFocusChange))
            FocusRing::draw(p, body.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, pal, enabled);
        // Returning true stops the event here; otherwise the style would paint its own button over
        // this one.
        return true;
    }

private:
    static constexpr qreal radius = 6;
    QPushButton *m_button;
};

} // namespace

void makeProminent(QPushButton *button)
{
    button->setDefault(true);
    new ProminentLook(button);
}

void makePlain(QPushButton *button)
{
    button->setFlat(true);
    // Push buttons in a dialog are auto-default, so without this a focused plain button would take
    // Enter from the main button.
    button->setAutoDefault(false);
    bindColour(button, QPalette::ButtonText, PaletteRole::secondary);
}

} // namespace Velmora::Views
