/*
 * Shows one ranked term as a row whose figures can be replaced in place. The constructor builds
 * the cells once; setRank() and setTarget() then push new values into them, and both end in
 * rebuildTrackControl(), which creates, updates or removes the track button. Hover state lives in
 * the row and is passed on to the button, because the button may come and go while the pointer
 * stays over the row.
 */
#include "Views/Rankings/ProfileRow.h"

#include "Store/AppStore.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

ProfileRow::ProfileRow(Store::AppStore &store, const Model::AppKeywordRank &rank, Model::TrackedApp *target,
                       QWidget *parent)
    : QWidget(parent), m_store(store), m_rank(rank), m_target(target)
{
    setFixedHeight(rowHeight);
    setAttribute(Qt::WA_Hover);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);

    auto *badgeFrame = new QWidget(this);
    badgeFrame->setFixedWidth(40);
    auto *badgeLayout = new QHBoxLayout(badgeFrame);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    m_badge = new PositionBadge(rank.position, 3, badgeFrame);
    badgeLayout->addWidget(m_badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
    badgeLayout->addStretch();
    row->addWidget(badgeFrame);

    m_term = new TextCell(rank.term, Typography::systemFont(12.5, QFont::Medium), PaletteRole::primary, this);
    m_term->setFixedWidth(150);
    row->addWidget(m_term);
    m_popularity = MetricBar::popularity(rank.popularity, this);
    row->addWidget(m_popularity);
    row->addStretch();
    m_difficulty = MetricBar::difficulty(rank.difficulty, this);
    row->addWidget(m_difficulty);

    // The slot keeps its fixed width even when it holds no button, so the difficulty bars of rows
    // with and without a target stay in line. Its layout must be set before rebuildTrackControl()
    // runs, which adds the button to it.
    m_trackSlot = new QWidget(this);
    m_trackSlot->setFixedWidth(trackSlotWidth);
    auto *slotLayout = new QHBoxLayout(m_trackSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_trackSlot);
    rebuildTrackControl();
}

void ProfileRow::setRank(const Model::AppKeywordRank &rank)
{
    if (rank == m_rank)
        return;
    // Stored before the rebuild below, which reads the term and rank from the member and not from
    // the argument.
    m_rank = rank;
    m_badge->setPosition(rank.position, 3);
    m_term->setText(rank.term);
    m_popularity->setValue(rank.popularity);
    m_difficulty->setValue(rank.difficulty);
    rebuildTrackControl();
}

void ProfileRow::setTarget(Model::TrackedApp *target)
{
    if (target == m_target.data())
        return;
    m_target = target;
    rebuildTrackControl();
}

// Brings the button in line with the current target and rank. The target is a QPointer, so a
// deleted app counts as no target here; the button is then deleted and its pointer cleared, since
// the hover handlers test that pointer.
void ProfileRow::rebuildTrackControl()
{
    if (!m_target) {
        delete m_trackButton;
        m_trackButton = nullptr;
        return;
    }
    if (!m_trackButton) {
        m_trackButton = new TrackTermButton(m_store, m_rank.term, m_target.data(), TrackTermButton::Style::icon, m_trackSlot);
        m_trackButton->setControlWidth(trackSlotWidth);
        m_trackSlot->layout()->addWidget(m_trackButton);
    }
    m_trackButton->setTerm(m_rank.term, m_target.data(), m_rank);
    // A button created while the pointer is already inside the row has missed enterEvent(), so it
    // is told the state here.
    m_trackButton->setHovering(m_hovering);
}

void ProfileRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette &pal = palette();
    if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), 0.035));
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(pal));
}

void ProfileRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    if (m_trackButton)
        m_trackButton->setHovering(true);
    update();
    QWidget::enterEvent(event);
}

void ProfileRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    if (m_trackButton)
        m_trackButton->setHovering(false);
    update();
    QWidget::leaveEvent(event);
}

} // namespace Velmora::Views
