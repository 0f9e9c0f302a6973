/*
 * Lays out one keyword as a row and turns what the user does there into proposals. The bid field,
 * the status button and the context menu end in commitBid(), toggleStatus() and deleteKeyword(),
 * which each build a change from the row's own copy of the keyword and hand it to the store. The
 * copy and the labels are set in the constructor and not updated afterwards, so a changed keyword
 * needs a new row.
 */
#include "Views/SearchAds/KeywordRowASA.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/MoneyField.h"
#include "Views/SearchAds/StatusPill.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

namespace Velmora::Views {

using SearchAds::ASAChange;

KeywordRowASA::KeywordRowASA(SearchAds::ASACampaignStore &store, const SearchAds::ASAKeyword &keyword, QWidget *parent)
    : QWidget(parent), m_store(store), m_keyword(keyword)
{
    setFixedHeight(38);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(adsLabel(keyword.text, Typography::systemFont(12.5), Palette::primary(palette()), this));
    // Lower case is for display only; m_keyword keeps the original spelling.
    row->addWidget(adsLabel(keyword.matchType.toLower(), Typography::systemFont(10), Palette::secondary(palette()), this));
    row->addWidget(new StatusPill(keyword.status, this));
    row->addStretch(1);
    m_bid = new MoneyField(tr("bid"), keyword.bidAmount, keyword.currency, [this](double bid) { commitBid(bid); }, this);
    row->addWidget(m_bid);
    auto *status = new SheetButton(toggleTitle(keyword.status), SheetButton::Look::bordered, PaletteRole::accent, this);
    status->setFlat(true);
    // Inside a dialog, an auto-default button could be pressed by Enter typed in the bid field.
    status->setAutoDefault(false);
    status->setLabelFont(Typography::systemFont(11, QFont::Medium));
    m_status = status;
    connect(m_status, &QPushButton::clicked, this, &KeywordRowASA::toggleStatus);
    row->addWidget(m_status);
}

KeywordRowASA::~KeywordRowASA() = default;

void KeywordRowASA::commitBid(double bid)
{
    // The status argument stays empty here, as the bid does in toggleStatus(), so each proposal
    // carries a single edit.
    m_store.propose(ASAChange::updateKeyword(m_keyword, bid, std::nullopt).change);
}

void KeywordRowASA::toggleStatus()
{
    const QString status = toggledStatus(m_keyword.status);
    // If toggledStatus() gives the same value back, there is nothing to change and no proposal is
    // made.
    if (status == m_keyword.status)
        return;
    m_store.propose(ASAChange::updateKeyword(m_keyword, std::nullopt, status).change);
}

void KeywordRowASA::deleteKeyword()
{
    m_store.propose(ASAChange::deleteKeyword(m_keyword));
}

void KeywordRowASA::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // At the fixed height of 38 this fills from 37.5 to 38, a hairline inside the bottom edge.
    painter.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
}

void KeywordRowASA::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *remove = menu.addAction(tr("Delete Keyword"));
    // exec() waits until the menu closes and returns null when it is dismissed, which doesn't
    // match the action.
    if (menu.exec(event->globalPos()) == remove)
        deleteKeyword();
}

} // namespace Velmora::Views
