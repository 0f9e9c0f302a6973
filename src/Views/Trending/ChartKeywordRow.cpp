/*
 * Builds one keyword row's cells once and refills them through setEntry(), so a row can be reused
 * for another term without new widgets. Until the first setEntry() the texts are blank and the
 * rank is 0. The row keeps the hover state itself, paints its wash from it and passes it on to the
 * tracking button. The target is held by a guarded pointer, so target() and trackButton() give
 * null once that app object is deleted.
 */
#include "Views/Trending/ChartKeywordRow.h"

#include "Model/TrackedApp.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/TrackTermButton.h"
#include "Views/Trending/ChartColumnTitles.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

ChartKeywordRow::ChartKeywordRow(Store::AppStore &store, QWidget *parent) : QWidget(parent)
{
    setFixedHeight(ChartColumns::keywordRowHeight);
    // Has Qt repaint the row when the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(ChartColumns::keywordPadding, 0, ChartColumns::keywordPadding, 0);
    row->setSpacing(ChartColumns::keywordSpacing);

    m_rankCell = new TextCell(QString(), Typography::systemFont(11, QFont::DemiBold), PaletteRole::secondary, this);
    m_rankCell->setTabular(true);
    m_rankCell->setFixedWidth(ChartColumns::keywordRank);
    row->addWidget(m_rankCell);
    m_term = new TextCell(QString(), Typography::systemFont(13, QFont::Medium), PaletteRole::primary, this);
    row->addWidget(m_term, 0, Qt::AlignVCenter);
    row->addStretch(1);

    // Glyph and count share one fixed-width column, so the tool tip set on it in setEntry() covers
    // both.
    m_appsColumn = new QWidget(this);
    m_appsColumn->setFixedWidth(ChartColumns::keywordApps);
    auto *apps = new QHBoxLayout(m_appsColumn);
    apps->setContentsMargins(0, 0, 0, 0);
    apps->setSpacing(4);
    apps->addWidget(new SymbolGlyph(QStringLiteral("square.stack.3d.up.fill"), 9, PaletteRole::secondary, m_appsColumn),
                    0, Qt::AlignVCenter);
    m_apps = new TextCell(QString(), Typography::systemFont(11, QFont::Medium), PaletteRole::secondary, m_appsColumn);
    apps->addWidget(m_apps, 0, Qt::AlignVCenter);
    apps->addStretch(1);
    row->addWidget(m_appsColumn);

    // The button's column stays 26 wide with or without a target.
    auto *trackColumn = new QWidget(this);
    // A layout gives a hidden widget no room. Were the button placed straight in the row, hiding
    // it would shift the apps column right by 38: its 26 plus the spacing of 12.
    trackColumn->setFixedWidth(ChartColumns::keywordButton);
    auto *track = new QHBoxLayout(trackColumn);
    track->setContentsMargins(0, 0, 0, 0);
    // Starts without a term or target and hidden; setEntry() supplies both and decides whether it
    // shows.
    m_track = new TrackTermButton(store, QString(), nullptr, TrackTermButton::Style::icon, trackColumn);
    m_track->setControlWidth(ChartColumns::keywordButton);
    m_track->hide();
    track->addWidget(m_track, 0, Qt::AlignCenter);
    row->addWidget(trackColumn);
}

QString ChartKeywordRow::frequencyText(int frequency)
{
    return tr("%1 apps").arg(frequency);
}

QString ChartKeywordRow::frequencyHelp(int frequency)
{
    return tr("%1 of the top apps are built around this term").arg(frequency);
}

// The rank is shown as given, so callers pass a place counted from one. A null target is allowed
// and hides the button.
void ChartKeywordRow::setEntry(int rank, const Research::KeywordSuggestion &suggestion, Model::TrackedApp *target)
{
    m_rank = rank;
    m_suggestion = suggestion;
    m_target = target;
    m_rankCell->setText(QString::number(rank));
    m_term->setText(suggestion.text);
    m_apps->setText(frequencyText(suggestion.frequency));
    m_appsColumn->setToolTip(frequencyHelp(suggestion.frequency));
    m_track->setTerm(suggestion.text, target, std::nullopt);
    // A row can be refilled while the pointer already rests on it, and no enter event follows
    // then, so the button is told the hover state again.
    m_track->setHovering(m_hovering);
    m_track->setVisible(target != nullptr);
}

Model::TrackedApp *ChartKeywordRow::target() const
{
    return m_target;
}

TrackTermButton *ChartKeywordRow::trackButton() const
{
    return m_target ? m_track : nullptr;
}

void ChartKeywordRow::setHovering(bool hovering)
{
    // An unchanged state causes no repaint and no call to the button.
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_track->setHovering(hovering);
    update();
}

void ChartKeywordRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void ChartKeywordRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void ChartKeywordRow::paintEvent(QPaintEvent *)
{
    // The hover wash is painted before the bottom line, so the line stays on top of it.
    QPainter p(this);
    if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.035));
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
}

} // namespace Velmora::Views
