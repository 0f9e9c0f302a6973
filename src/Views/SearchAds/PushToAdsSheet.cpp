/*
 * Takes a list of keywords and proposes either adding them to an existing ad group or creating a
 * new campaign for the app. The chosen campaign and ad group are held as ids only; the records are
 * looked up in the store at each use, so the sheet follows whatever the store currently holds.
 * Store signals lead to rebuilding the pickers, which ends in the refresh that sets visibility and
 * the Review button. The first showing starts an asynchronous read of the campaigns, and choosing
 * a campaign starts another for its ad groups, whose result comes back through the store's signal.
 */
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/SearchAds/PushToAdsSheet.h"

#include "Model/TrackedApp.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAMoney.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/FlowTagList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

using SearchAds::ASACampaign;
using SearchAds::ASAAdGroup;
using SearchAds::ASAChange;

namespace {

// A free coroutine, so its frame refers to the store and the id but to nothing in the sheet and it
// can finish after the sheet is gone. The inner task is kept in a local so that it lives in this
// frame while awaited. The store must outlive the read.
QCoro::Task<> loadGroups(SearchAds::ASACampaignStore &store, qint64 campaignId)
{
    auto groups = store.loadAdGroups(campaignId);
    co_await groups;
}

} // namespace

// These texts serve as segment labels and as the keys destinationFromRawValue() matches exactly,
// so changing one changes both.
QString PushToAdsSheet::rawValue(Destination destination)
{
    return destination == Destination::existing ? QStringLiteral("Existing ad group") : QStringLiteral("New campaign");
}

std::optional<PushToAdsSheet::Destination> PushToAdsSheet::destinationFromRawValue(const QString &raw)
{
    for (const Destination destination : {Destination::existing, Destination::newCampaign})
        if (rawValue(destination) == raw)
            return destination;
    return std::nullopt;
}

// The count goes in first; the last three values are then filled in by one call, so a percent sign
// followed by a digit in an app name is not taken for a placeholder. One term gives "1 term from",
// three give "3 terms from".
QString PushToAdsSheet::subtitle(qsizetype termCount, const QString &appName, const QString &storefrontCode)
{
    return tr("%1 term%2 from %3, %4")
        .arg(termCount)
        .arg(termCount == 1 ? QString() : QStringLiteral("s"), appName, storefrontCode);
}

// No value means the keywords carry no bid of their own. That is the result both when the box is
// clear and when the text is not a spendable amount in the given currency.
std::optional<double> PushToAdsSheet::customBid(bool useCustomBid, const QString &bidText, const QString &currency)
{
    if (!useCustomBid)
        return std::nullopt;
    const std::optional<double> bid = readDecimal(bidText);
    if (!bid || !SearchAds::isSpendableAmount(currency, *bid))
        return std::nullopt;
    return bid;
}

// A null app is accepted: the name is then empty, the id 0, and the storefront comes from the
// workspace's selected country.
PushToAdsSheet::PushToAdsSheet(Store::Workspace &workspace, const QStringList &terms, Model::TrackedApp *app, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_terms(terms), m_app(app), m_appName(app ? app->name() : QString()),
      m_appId(app ? app->trackId() : 0)
{
    setWindowTitle(tr("Run ads for these keywords"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    const QPalette pal = palette();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *header = new QWidget(this);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(3);
    headerColumn->addWidget(adsLabel(tr("Run ads for these keywords"), Typography::systemFont(15, QFont::DemiBold),
                                     Palette::primary(pal), header));
    m_subtitle = adsLabel(subtitle(terms.size(), m_appName, storefrontCode()), Typography::systemFont(11),
                          Palette::secondary(pal), header);
    headerColumn->addWidget(m_subtitle);
    root->addWidget(header);
    root->addWidget(sheetDivider(this));

    m_body = new QStackedWidget(this);
    m_form = new QWidget(m_body);
    auto *formColumn = new QVBoxLayout(m_form);
    formColumn->setContentsMargins(0, 0, 0, 0);
    formColumn->setSpacing(0);
    auto *scroll = new QScrollArea(m_form);
    scroll->setAccessibleName(tr("Run ads for these keywords"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    auto *termsBlock = new QVBoxLayout;
    termsBlock->setSpacing(6);
    QFont keywordsFont = Typography::systemFont(9, QFont::Bold);
    keywordsFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    termsBlock->addWidget(adsLabel(tr("KEYWORDS"), keywordsFont, Palette::secondary(pal), content));
    termsBlock->addWidget(new FlowTagList(terms, content));
    column->addLayout(termsBlock);
    m_destinationPicker = new WorkspaceSegmentedControl(
        {{int(Destination::existing), rawValue(Destination::existing)},
         {int(Destination::newCampaign), rawValue(Destination::newCampaign)}},
        int(m_destination), 280, content);
    // The destination travels through the control as an int, so the values given to the segments
    // above and the cast here must stay in step.
    connect(m_destinationPicker, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setDestination(Destination(value.toInt())); });
    column->addWidget(m_destinationPicker);
    m_forms = new QStackedWidget(content);
    // The order matters: refresh() shows page 0 for an existing ad group and page 1 for a new
    // campaign.
    m_forms->addWidget(buildExistingForm());
    m_forms->addWidget(buildNewCampaignForm());
    column->addWidget(m_forms);
    column->addStretch(1);
    scroll->setWidget(content);
    formColumn->addWidget(scroll, 1);
    formColumn->addWidget(sheetDivider(m_form));
    auto *footer = new QWidget(m_form);
    auto *bar = new QHBoxLayout(footer);
    bar->setContentsMargins(16, 16, 16, 16);
    auto *billing = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(billingAndPaymentUrl(), tr("Billing and payment")),
                               footer);
    billing->setFont(Typography::systemFont(11));
    billing->setOpenExternalLinks(true);
    bar->addWidget(billing);
    bar->addStretch(1);
    m_cancel = new SheetButton(tr("Cancel"), SheetButton::Look::bordered, PaletteRole::accent, footer);
    m_cancel->setAutoDefault(false);
    bar->addWidget(m_cancel);
    m_review = new SheetButton(tr("Review"), SheetButton::Look::prominent, PaletteRole::accent, footer);
    m_review->setDefault(true);
    bar->addWidget(m_review);
    formColumn->addWidget(footer);
    // The form must be page 0 and the connect message page 1, since refresh() switches between
    // them by index.
    m_body->addWidget(m_form);
    m_body->addWidget(centredMessage(QStringLiteral("link.badge.plus"), 30, Palette::tertiary(pal),
                                     tr("Connect Apple Ads first"), Typography::systemFont(14, QFont::DemiBold),
                                     tr("Settings, then Apple Search Ads."), 0, m_body));
    root->addWidget(m_body, 1);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_review, &QPushButton::clicked, this, &PushToAdsSheet::review);
    connect(&m_workspace.campaigns, &SearchAds::ASACampaignStore::campaignsChanged, this, &PushToAdsSheet::rebuildPickers);
    connect(&m_workspace.campaigns, &SearchAds::ASACampaignStore::adGroupsChanged, this, &PushToAdsSheet::rebuildPickers);
    // One loop can connect all three because the signals share a type. They affect whether the
    // form is usable, not what the pickers list, so a refresh is enough.
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&m_workspace.asa, signal, this, &PushToAdsSheet::refresh);
    // Another account's campaigns and ad groups are other ones: the choice goes and they are read again.
    connect(&m_workspace.asa, &SearchAds::ASAStore::accountChanged, this, [this] {
        m_campaignId.reset();
        m_adGroupId.reset();
        rebuildPickers();
        // Before the first showing there is nothing to repeat: showEvent() will start the read
        // itself.
        if (m_opened) {
            QCoro::Task<> task = opening();
            Q_UNUSED(task);
        }
    });
    // Comes last because it ends in refresh(), which touches widgets from both forms, the footer
    // and the page stack. It also shows campaigns the store already holds, before any read
    // finishes.
    rebuildPickers();
}

PushToAdsSheet::~PushToAdsSheet() = default;

QWidget *PushToAdsSheet::buildExistingForm()
{
    const QPalette pal = palette();
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *campaignRow = new QFormLayout;
    m_campaign = new QComboBox(form);
    campaignRow->addRow(tr("Campaign"), m_campaign);
    column->addLayout(campaignRow);
    m_adGroupRow = new QWidget(form);
    auto *adGroupColumn = new QVBoxLayout(m_adGroupRow);
    adGroupColumn->setContentsMargins(0, 0, 0, 0);
    auto *adGroupForm = new QFormLayout;
    m_adGroup = new QComboBox(m_adGroupRow);
    adGroupForm->addRow(tr("Ad group"), m_adGroup);
    adGroupColumn->addLayout(adGroupForm);
    m_noAdGroups = readableLabel(tr("This campaign has no ad groups yet. Create one in Search Ads, Campaigns first."),
                                 Typography::systemFont(11), Palette::attention(), m_adGroupRow, 0, true);
    adGroupColumn->addWidget(m_noAdGroups);
    column->addWidget(m_adGroupRow);

    auto *bid = new QVBoxLayout;
    bid->setSpacing(10);
    auto *matchRow = new QFormLayout;
    m_match = new WorkspaceSegmentedControl({{QStringLiteral("EXACT"), tr("Exact")}, {QStringLiteral("BROAD"), tr("Broad")}},
                                            m_matchType, 160, form);
    // The value is stored for review() and written back to the control, so the marked segment and
    // the proposed match type agree.
    connect(m_match, &WorkspaceSegmentedControl::selectionChanged, this, [this](const QVariant &value) {
        m_matchType = value.toString();
        m_match->setSelection(value);
    });
    matchRow->addRow(tr("Match"), m_match);
    bid->addLayout(matchRow);
    m_useBid = new QCheckBox(tr("Set a bid for these"), form);
    connect(m_useBid, &QCheckBox::toggled, this, &PushToAdsSheet::refresh);
    bid->addWidget(m_useBid);
    m_bidRow = new QWidget(form);
    auto *bidForm = new QFormLayout(m_bidRow);
    bidForm->setContentsMargins(0, 0, 0, 0);
    m_bid = new QLineEdit(QStringLiteral("1.00"), m_bidRow);
    m_bid->setFixedWidth(90);
    bidForm->addRow(tr("Bid"), m_bid);
    bid->addWidget(m_bidRow);
    m_defaultBid = adsLabel(QString(), Typography::systemFont(11), Palette::secondary(pal), form);
    bid->addWidget(m_defaultBid);
    column->addLayout(bid);
    column->addStretch(1);

    // activated fires only for a user's pick. rebuildPickers() also changes the index, and with
    // currentIndexChanged each rebuild would come back here and start another read.
    connect(m_campaign, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_campaign->itemData(index);
        // Picking the placeholder does not clear the campaign: m_campaignId is kept, and the
        // rebuild puts the picker back on it.
        if (!id.isValid()) {
            rebuildPickers();
            return;
        }
        for (const ASACampaign &campaign : m_workspace.campaigns.campaigns())
            if (campaign.id == id.toLongLong()) {
                selectCampaign(campaign);
                return;
            }
        // The picked id is no longer among the store's campaigns, so the list is refilled from
        // what is held now.
        rebuildPickers();
    });
    // This signal also fires while rebuildPickers() clears and refills the box. Without the guard,
    // the passing placeholder index would erase the remembered ad group before it could be
    // selected again.
    connect(m_adGroup, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_syncingPickers)
            return;
        const QVariant id = m_adGroup->itemData(index);
        setAdGroupId(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    return form;
}

QWidget *PushToAdsSheet::buildNewCampaignForm()
{
    auto *form = new QWidget(this);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *fields = new QFormLayout;
    m_newName = new QLineEdit(form);
    fields->addRow(tr("Name"), m_newName);
    m_newBudget = new QLineEdit(QStringLiteral("10.00"), form);
    m_newBudget->setFixedWidth(90);
    fields->addRow(tr("Daily cap"), m_newBudget);
    column->addLayout(fields);
    // The app name and storefront are put into this text once, at construction; later refreshes do
    // not touch it.
    column->addWidget(wrappingLabel(tr("Promotes %1 in %2. Created paused, so nothing spends until you start it. Add "
                                       "these keywords from the Campaigns tab once it exists.")
                                        .arg(m_appName, storefrontCode()),
                                    Typography::systemFont(11), Palette::secondary(palette()), form));
    column->addStretch(1);
    connect(m_newName, &QLineEdit::textChanged, this, &PushToAdsSheet::refresh);
    connect(m_newBudget, &QLineEdit::textChanged, this, &PushToAdsSheet::refresh);
    return form;
}

void PushToAdsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A widget gets a show event each time it reappears, so the flag limits the opening read to
    // the first one. It is set before the read starts, which also lets an account change know that
    // reading has begun.
    if (m_opened)
        return;
    m_opened = true;
    QCoro::Task<> task = opening();
    Q_UNUSED(task);
}

QCoro::Task<> PushToAdsSheet::opening()
{
    // The sheet can be closed and deleted while the read is pending. After the await, the guarded
    // pointer is checked before any member is touched.
    QPointer<PushToAdsSheet> self(this);
    SearchAds::ASACampaignStore &store = m_workspace.campaigns;
    auto campaigns = store.loadCampaigns();
    co_await campaigns;
    if (!self)
        co_return;
    // Filled in only if still empty, so a name typed during the read is kept. An app called Notes
    // in the US storefront gives "Notes US".
    if (m_newName->text().isEmpty())
        m_newName->setText(m_appName + QLatin1Char(' ') + storefrontCode());
    // A campaign picked during the read wins over the first one. After an account change the id
    // has been reset, so the new account's first campaign is chosen here.
    if (!m_campaignId && !store.campaigns().isEmpty())
        selectCampaign(store.campaigns().first());
}

QString PushToAdsSheet::storefrontCode() const
{
    if (!m_app)
        return m_workspace.store.selectedCountry().code.toUpper();
    return m_workspace.store.country(*m_app).code.toUpper();
}

// Used for clicks and for calls from code alike, so the control is set here too and the stored
// value, the marked segment and the visible form change together.
void PushToAdsSheet::setDestination(Destination destination)
{
    m_destination = destination;
    m_destinationPicker->setSelection(int(destination));
    refresh();
}

void PushToAdsSheet::selectCampaign(const ASACampaign &campaign)
{
    m_campaignId = campaign.id;
    // An ad group belongs to one campaign, so the old choice cannot carry over. Both ids are set
    // before the rebuild, which reads them to fill and position the pickers.
    m_adGroupId.reset();
    // Shows at once any ad groups already held for this campaign; when the read started below
    // changes them, adGroupsChanged rebuilds the pickers again.
    rebuildPickers();
    // Not bound to the sheet: the store files the groups under the campaign whatever happens here.
    QCoro::Task<> task = loadGroups(m_workspace.campaigns, campaign.id);
    Q_UNUSED(task);
}

void PushToAdsSheet::setAdGroupId(std::optional<qint64> id)
{
    m_adGroupId = id;
    refresh();
}

QList<ASAAdGroup> PushToAdsSheet::adGroupsForCampaign() const
{
    // Gives an empty list both when no campaign is chosen and when the store has nothing filed
    // under the chosen id.
    return m_campaignId ? m_workspace.campaigns.adGroups().value(*m_campaignId) : QList<ASAAdGroup>();
}

// Can be empty although m_campaignId is set: the id is remembered even when the store's list no
// longer holds that campaign.
std::optional<ASACampaign> PushToAdsSheet::selectedCampaign() const
{
    if (m_campaignId)
        for (const ASACampaign &campaign : m_workspace.campaigns.campaigns())
            if (campaign.id == *m_campaignId)
                return campaign;
    return std::nullopt;
}

std::optional<ASAAdGroup> PushToAdsSheet::selectedAdGroup() const
{
    if (m_adGroupId)
        for (const ASAAdGroup &group : adGroupsForCampaign())
            if (group.id == *m_adGroupId)
                return group;
    return std::nullopt;
}

QString PushToAdsSheet::newCampaignCurrency() const
{
    // The campaign chosen in the other form supplies the currency, even while the new campaign
    // form is showing. Without one, the cap is judged and proposed in USD.
    const std::optional<ASACampaign> campaign = selectedCampaign();
    return campaign ? campaign->currency : QStringLiteral("USD");
}

bool PushToAdsSheet::canReview() const
{
    // Each destination is judged by its own inputs only, so an empty campaign name never blocks
    // adding to an ad group. The ad group must still be found in the store; a remembered id is not
    // enough.
    if (m_destination == Destination::newCampaign) {
        const std::optional<double> budget = readDecimal(m_newBudget->text());
        return !trimSpacesAndTabs(m_newName->text()).isEmpty() && budget
               && SearchAds::isSpendableAmount(newCampaignCurrency(), *budget);
    }
    return selectedAdGroup().has_value();
}

void PushToAdsSheet::review()
{
    if (!canReview())
        return;
    if (m_destination == Destination::newCampaign) {
        // canReview() has just read the same text successfully, so the fallback of 0 is not
        // reached.
        const double budget = readDecimal(m_newBudget->text()).value_or(0);
        m_workspace.campaigns.propose(ASAChange::createCampaign(m_newName->text(), m_appId, m_appName, {storefrontCode()},
                                                             budget, newCampaignCurrency())
                                       .change);
    } else {
        const std::optional<ASAAdGroup> group = selectedAdGroup();
        const std::optional<ASACampaign> campaign = selectedCampaign();
        // Campaigns and ad groups are separate lists in the store, so a group can still be found
        // after its campaign has gone. The sheet then stays open and proposes nothing.
        if (!group || !campaign)
            return;
        // All terms go into one proposal with one match type. A custom bid is judged in the ad
        // group's own currency.
        m_workspace.campaigns.propose(ASAChange::addKeywords(m_terms, m_matchType, customBid(m_useBid->isChecked(), m_bid->text(), group->currency),
                                                          *group, campaign->name)
                                       .change);
    }
    accept();
}

bool PushToAdsSheet::showsForm() const
{
    return m_body->currentWidget() == m_form;
}

bool PushToAdsSheet::showsNoAdGroupsNote() const
{
    // Both flags are needed, because hiding the row does not set isHidden() on the label inside
    // it. Using isHidden() also gives the right answer before the sheet is on screen.
    return !m_adGroupRow->isHidden() && !m_noAdGroups->isHidden();
}

std::optional<QString> PushToAdsSheet::defaultBidNote() const
{
    return m_defaultBid->isHidden() ? std::nullopt : std::optional<QString>(m_defaultBid->text());
}

QString PushToAdsSheet::subtitleText() const
{
    return m_subtitle->text();
}

void PushToAdsSheet::rebuildPickers()
{
    // Clearing, refilling and selecting all emit index changes; the flag makes the ad group
    // handler ignore them so that m_adGroupId survives the rebuild.
    m_syncingPickers = true;
    m_campaign->clear();
    m_campaign->addItem(tr("Choose…"), QVariant());
    for (const ASACampaign &campaign : m_workspace.campaigns.campaigns())
        m_campaign->addItem(campaign.name, QVariant(campaign.id));
    // findData() returns -1 for an id that is not listed, and max(0, -1) lands on the placeholder
    // at 0. The id itself is not cleared, so the same campaign is selected again if a later
    // rebuild finds it.
    m_campaign->setCurrentIndex(m_campaignId ? std::max(0, m_campaign->findData(QVariant(*m_campaignId))) : 0);
    m_adGroup->clear();
    m_adGroup->addItem(tr("Choose…"), QVariant());
    for (const ASAAdGroup &group : adGroupsForCampaign())
        m_adGroup->addItem(group.name, QVariant(group.id));
    m_adGroup->setCurrentIndex(m_adGroupId ? std::max(0, m_adGroup->findData(QVariant(*m_adGroupId))) : 0);
    // Lowered before the refresh, so a user's next pick in the ad group box is handled.
    m_syncingPickers = false;
    refresh();
}

// Derives all visibility and the Review state afresh from the stored choices and the store, so it
// can be called after any change and in any order. It never alters the choices themselves.
void PushToAdsSheet::refresh()
{
    m_body->setCurrentIndex(adsUsable(m_workspace.asa) ? 0 : 1);
    m_forms->setCurrentIndex(m_destination == Destination::existing ? 0 : 1);
    // Depends on the remembered id, not on finding the campaign, so the row stays while the
    // campaign list is being replaced.
    m_adGroupRow->setVisible(m_campaignId.has_value());
    m_noAdGroups->setVisible(adGroupsForCampaign().isEmpty());
    m_bidRow->setVisible(m_useBid->isChecked());
    const std::optional<ASAAdGroup> group = selectedAdGroup();
    m_defaultBid->setVisible(!m_useBid->isChecked() && group.has_value());
    // Without a group the old text stays in the label, but the line above has hidden it and
    // defaultBidNote() then returns nothing.
    if (group)
        m_defaultBid->setText(tr("They will bid the ad group default, %1.")
                                  .arg(SearchAds::currencyAmountText(group->currency, group->defaultBidAmount)));
    m_review->setEnabled(canReview());
}

} // namespace Velmora::Views
