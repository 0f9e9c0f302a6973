/*
 * Builds one row of the term table and keeps it matched to its term, the selected storefront and
 * the selected app. New data enters through setTerm; a changed text or storefront goes on to
 * rekey, which derives the money key, requests the figures and then refreshes the money cells and
 * the track control. Store signals join the same paths: a money change carrying this row's key
 * redraws the two cells, a country change rekeys, and an app change refreshes the track slot.
 */
#include "Views/Market/CategoryTermRow.h"

#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/KeywordMarket.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankingRow.h"
#include "Views/Rankings/ResearchPanels.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

namespace {

constexpr int ringSize = 30;
constexpr qreal hoverOpacity = 0.03;

// Boxes a cell in a fixed width so that its column stays put whatever size the cell itself has.
// Adding the cell to the layout makes the box its parent, although the callers create it as a
// child of the row.
QWidget *column(QWidget *content, int width, Qt::Alignment alignment, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setFixedWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
    return box;
}

} // namespace

CategoryTermRow::CategoryTermRow(Store::Workspace &workspace, const Research::ExploredTerm &term, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_term(term)
{
    setAttribute(Qt::WA_Hover);
    setFixedHeight(TermColumns::rowHeight);
    auto *row = new QHBoxLayout(this);
    row->setSpacing(TermColumns::spacing);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setFont(Typography::systemFont(13, QFont::Medium));
    m_text->setFixedWidth(TermColumns::term);
    row->addWidget(m_text);
    m_demand = RingGauge::demand(term.demand, ringSize, this);
    row->addWidget(column(m_demand, TermColumns::ring, Qt::AlignHCenter, this));
    m_difficulty = RingGauge::difficulty(term.difficulty, ringSize, this);
    row->addWidget(column(m_difficulty, TermColumns::ring, Qt::AlignHCenter, this));
    m_downloads = new DownloadsCell(std::nullopt, false, this);
    row->addWidget(column(m_downloads, TermColumns::money, Qt::AlignRight, this));
    m_revenue = new RevenueCell(std::nullopt, false, this);
    row->addWidget(column(m_revenue, TermColumns::money, Qt::AlignRight, this));
    m_trackSlot = new QWidget(this);
    m_trackSlot->setMinimumWidth(TermColumns::track);
    auto *track = new QHBoxLayout(m_trackSlot);
    track->setContentsMargins(0, 0, 0, 0);
    track->addStretch(1);
    row->addWidget(m_trackSlot, 1);
    WideColumn::keep(this, 0, 0, TermColumns::padding);

    // The signal names the key that changed, so a row skips changes that belong to another term or
    // storefront.
    connect(&workspace.monetization, &Research::MonetizationStore::monetizationChanged, this,
            [this](const QString &key) {
                if (key == m_moneyKey)
                    refreshMoney();
            });
    connect(&workspace.store, &Store::AppStore::selectedCountryChanged, this, &CategoryTermRow::rekey);
    connect(&workspace.store, &Store::AppStore::selectedAppChanged, this, &CategoryTermRow::refreshTrack);
    // m_countryCode is still empty here, so setTerm treats the text as changed and runs rekey,
    // even though m_term already holds the same text.
    setTerm(term);
}

void CategoryTermRow::setTerm(const Research::ExploredTerm &term)
{
    const bool sameText = term.text == m_term.text && !m_countryCode.isEmpty();
    m_term = term;
    m_text->setText(Typography::elided(m_text->font(), term.text, TermColumns::term));
    // Only a shortened text gets a tooltip; the comparison shows whether eliding changed anything.
    m_text->setToolTip(m_text->text() == term.text ? QString() : term.text);
    m_demand->setValue(term.demand);
    m_difficulty->setValue(term.difficulty);
    if (!sameText) {
        // The storefront has not changed, so rekey would return early; forgetting the code makes
        // it run for the new text.
        m_countryCode.clear();
        rekey();
    }
}

void CategoryTermRow::rekey()
{
    const QString code = m_workspace.store.selectedCountry().code;
    if (code == m_countryCode)
        return;
    m_countryCode = code;
    // Set before the load is requested, so a change signalled from then on is compared with the
    // new key.
    m_moneyKey = Research::MonetizationCache::monetizationKey(m_term.text, code);
    // The term's money figures in this storefront, unless the store holds them or reads them already.
    loadMarket(m_workspace.monetization, m_term.text, code, m_workspace.store.clock());
    // Comes after the request so that the cells can show it as running.
    refreshMoney();
    // Without a remembered app refreshTrack cannot keep the present button, so the control is made
    // anew for the new term or storefront.
    m_trackApp = nullptr;
    refreshTrack();
}

void CategoryTermRow::refreshMoney()
{
    const std::optional<MonetizationFigures> figures = marketFigures(m_workspace.monetization, m_term.text, m_countryCode);
    const bool computing = m_workspace.monetization.isLoadingMonetization(m_term.text, m_countryCode);
    m_downloads->setState(figures, computing);
    m_revenue->setState(figures, computing);
}

// Keeps the button if both app and term still match, otherwise deletes whichever control is in the
// slot and builds the right one. m_trackApp is a QPointer, so a destroyed app reads as null and
// cannot match a new app at the same address.
void CategoryTermRow::refreshTrack()
{
    Model::TrackedApp *app = m_workspace.store.selectedApp();
    if (m_track && app && app == m_trackApp && m_track->term() == m_term.text)
        return;
    delete m_track;
    m_track = nullptr;
    delete m_hint;
    m_hint = nullptr;
    m_trackApp = app;
    auto *layout = static_cast<QHBoxLayout *>(m_trackSlot->layout());
    if (app) {
        m_track = new TrackTermButton(m_workspace.store, m_term.text, app, TrackTermButton::Style::label, m_trackSlot);
        // A button made while the pointer is already over the row gets no enter event from it, so
        // it is told the hover state here.
        m_track->setHovering(m_hovering);
        layout->addWidget(m_track, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        m_hint = new ThemedLabel(tr("select an app"), 10, QFont::Normal, PaletteRole::tertiary, m_trackSlot);
        layout->addWidget(m_hint, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
}

void CategoryTermRow::paintEvent(QPaintEvent *)
{
    // The painter lives only inside this block, because a widget can have just one active painter
    // and paintBottomLine draws on the same widget next.
    if (m_hovering) {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), hoverOpacity));
    }
    paintBottomLine(this);
}

void CategoryTermRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    if (m_track)
        m_track->setHovering(true);
    update();
    QWidget::enterEvent(event);
}

void CategoryTermRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    if (m_track)
        m_track->setHovering(false);
    update();
    QWidget::leaveEvent(event);
}

} // namespace Velmora::Views
