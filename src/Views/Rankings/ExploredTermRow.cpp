/*
 * Lays out one explored term as a row and tracks whether the pointer is over it. Enter and leave
 * events go through setHovering(), which stores the state for painting and passes it on to the
 * track button.
 */
#include "Views/Rankings/ExploredTermRow.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Rankings/ResearchPanels.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

ExploredTermRow::ExploredTermRow(Store::AppStore &store, const Research::ExploredTerm &term, Model::TrackedApp *app,
                                 QWidget *parent)
    : QWidget(parent), m_term(term.text)
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(RingGauge::demand(term.demand, 30, this));
    auto *text = new ThemedLabel(term.text, 13, QFont::Medium, PaletteRole::primary, this);
    text->setObjectName(QStringLiteral("termText"));
    row->addWidget(text);
    row->addStretch(1);
    // The app is fixed at construction; without one m_track stays null, which setHovering() allows
    // for.
    if (app) {
        m_track = new TrackTermButton(store, term.text, app, TrackTermButton::Style::label, this);
        row->addWidget(m_track);
    }
}

void ExploredTermRow::setHovering(bool hovering)
{
    m_hovering = hovering;
    if (m_track)
        m_track->setHovering(hovering);
    // The tint is drawn in paintEvent(), so a changed state shows only after a repaint.
    update();
}

void ExploredTermRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ExploredTermRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ExploredTermRow::paintEvent(QPaintEvent *)
{
    {
        // The inner block ends this painter before paintBottomLine() draws on the same widget,
        // since a widget can have only one active painter at a time.
        QPainter p(this);
        if (m_hovering)
            p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.03));
    }
    paintBottomLine(this);
}

} // namespace Velmora::Views
