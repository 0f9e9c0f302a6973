/*
 * Collects a name and a default bid in a popup under the button and turns them into one proposed
 * change for the campaign last given. Opening shows the popup; each edit re-runs the same check
 * that decides whether Review is enabled. Reviewing hands the change to the store and then closes
 * through the cancel path, so both ways out leave the form in the same state.
 */
#include "Views/SearchAds/NewAdGroupButton.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAMoney.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace Velmora::Views {

// The popup is created before the fields and buttons because they take it as parent; the header
// declares the members in that order, and initialisation follows the declarations.
NewAdGroupButton::NewAdGroupButton(SearchAds::ASACampaignStore &store, const SearchAds::ASACampaign &campaign,
                                   const QString &currency, QWidget *parent)
    : SheetButton(tr("New ad group"), Look::bordered, PaletteRole::accent, parent), m_store(store), m_campaign(campaign), m_currency(currency),
      m_popover(new QFrame(this, Qt::Popup)), m_name(new QLineEdit(m_popover)),
      m_bid(new QLineEdit(QStringLiteral("1.00"), m_popover)), m_cancel(new SheetButton(tr("Cancel"), Look::bordered, PaletteRole::accent, m_popover)),
      m_review(new SheetButton(tr("Review"), Look::prominent, PaletteRole::accent, m_popover))
{
    setLabelFont(Typography::systemFont(11, QFont::Medium));
    setAutoDefault(false);
    m_popover->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(m_popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    QLabel *note = wrappingLabel(tr("Created paused, with automated keywords off. Keywords added to it bid the default "
                                    "unless they set their own."),
                                 Typography::systemFont(11), Palette::secondary(palette()), m_popover);
    note->setFixedWidth(280);
    column->addWidget(note);
    auto *form = new QFormLayout;
    form->addRow(tr("Name"), m_name);
    m_bid->setFixedWidth(80);
    form->addRow(tr("Default bid"), m_bid);
    column->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel->setAutoDefault(false);
    m_review->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_review);
    column->addLayout(buttons);
    connect(this, &QPushButton::clicked, this, &NewAdGroupButton::open);
    connect(m_name, &QLineEdit::textChanged, this, &NewAdGroupButton::refresh);
    connect(m_bid, &QLineEdit::textChanged, this, &NewAdGroupButton::refresh);
    connect(m_cancel, &QPushButton::clicked, this, &NewAdGroupButton::cancel);
    connect(m_review, &QPushButton::clicked, this, &NewAdGroupButton::review);
    // The name starts empty, so this first check leaves Review disabled until something is typed.
    refresh();
}

NewAdGroupButton::~NewAdGroupButton() = default;

void NewAdGroupButton::setTarget(const SearchAds::ASACampaign &campaign, const QString &currency)
{
    m_campaign = campaign;
    m_currency = currency;
}

bool NewAdGroupButton::canReview(const QString &name, const QString &bidText, const QString &currency)
{
    // The bid is tested for presence before it is dereferenced, so unreadable text simply fails
    // the check. A name of spaces alone fails too.
    const std::optional<double> bid = readDecimal(bidText);
    return !trimSpacesAndTabs(name).isEmpty() && bid && SearchAds::isSpendableAmount(currency, *bid);
}

void NewAdGroupButton::open()
{
    showBelow(m_popover, this);
    m_name->setFocus();
}

bool NewAdGroupButton::isShowing() const
{
    return m_popover->isVisible();
}

void NewAdGroupButton::refresh()
{
    m_review->setEnabled(canReview(m_name->text(), m_bid->text(), m_currency));
}

void NewAdGroupButton::review()
{
    // Checked again against the currency held now, because setTarget() can replace it after the
    // last edit and callers can reach this method without the button.
    if (canReview(m_name->text(), m_bid->text(), m_currency)) {
        const double bid = *readDecimal(m_bid->text());
        m_store.propose(SearchAds::ASAChange::createAdGroup(m_name->text(), m_campaign, m_currency, bid).change);
    }
    cancel();
}

void NewAdGroupButton::cancel()
{
    m_popover->hide();
    // Emptying the name fires textChanged, which disables Review for the next opening. A click
    // outside the popup hides it without coming through here, so the typed name then survives.
    m_name->clear();
}

} // namespace Velmora::Views
