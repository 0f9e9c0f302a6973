/*
 * Shows one of two stacked pages, an invitation to connect or the connected account, depending on
 * what the Apple Ads store reports. Both pages are built once in the constructor, and from then on
 * refresh() rewrites their changing parts from the store, which stays the source of truth. User
 * actions go the other way: the buttons and the picker call the store or open the wizard, and the
 * store's change signals bring the result back to refresh(). A change of the organisation list
 * first refills the picker and then takes the same path.
 */
#include "Views/Settings/ASASettingsTab.h"

#include "SearchAds/ASAStore.h"
#include "Store/Workspace.h"
#include "Views/Settings/ASASetupWizard.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsTabs.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

using Kind = SearchAds::ASAStore::ConnectionState::Kind;

// Callers add to the result through layout(), which is typed as plain QLayout; adding a nested
// layout or a stretch needs a cast back to QVBoxLayout.
QWidget *column(QWidget *parent, int spacing, int verticalPadding)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(spacing);
    return widget;
}

// Hands back the label it was given, so that a label can be created, set to wrap and added in one
// expression.
SettingsLabel *wrapping(SettingsLabel *label)
{
    label->setWordWrap(true);
    return label;
}

} // namespace

// Both pages must exist before the first refresh, which writes to labels and rows of each without
// checking for null.
ASASettingsTab::ASASettingsTab(Store::Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_layouts(new QStackedWidget(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_layouts);
    // The order fixes the indices refresh() uses: 0 for not connected, 1 for connected.
    m_layouts->addWidget(buildNotConnected());
    m_layouts->addWidget(buildConnected());

    SearchAds::ASAStore &asa = m_workspace.asa;
    // The signals can share one loop because their member pointers have the same type; one with
    // other parameters would need its own connect.
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&asa, signal, this, &ASASettingsTab::refresh);
    // No second connection to refresh() is needed here, since refreshOrganisations() ends with it.
    connect(&asa, &SearchAds::ASAStore::orgsChanged, this, &ASASettingsTab::refreshOrganisations);
    refreshOrganisations();
}

// The wizard is a child of the window, not of this tab, so destroying the tab would not close it.
// The QPointer is null if the wizard has already deleted itself.
ASASettingsTab::~ASASettingsTab()
{
    // A wizard still open closes with its tab; what it had not connected is dropped.
    if (m_wizard)
        m_wizard->reject();
}

SettingsForm *ASASettingsTab::buildNotConnected()
{
    auto *form = new SettingsForm(m_layouts);
    SettingsSection *section = form->addSection(QString());
    QWidget *content = column(section, 14, 4);

    QWidget *intro = column(content, 6, 0);
    intro->layout()->addWidget(new SettingsLabel(QStringLiteral("Connect Apple Ads for additional insight"), 15,
                                                 QFont::Bold, PaletteRole::primary, intro));
    intro->layout()->addWidget(wrapping(new SettingsLabel(
        QStringLiteral("Connect an Apple Ads account for additional insight and to manage your campaigns. No active ad "
                       "campaign required."),
        12, QFont::Normal, PaletteRole::secondary, intro)));
    content->layout()->addWidget(intro);

    QWidget *promises = column(content, 9, 0);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("You need an Apple Ads account"), QStringLiteral("Free. You do not need to be running campaigns.")},
        {QStringLiteral("Apple's setup is fiddly, so this walks it"),
         QStringLiteral("It generates your key, so there is no Terminal, and it explains the separate API user Apple "
                        "insists on.")},
        {QStringLiteral("Your key stays on this computer"),
         QStringLiteral("Generated here, stored in the keyring, never sent anywhere.")},
    };
    for (const auto &[title, detail] : rows)
        promises->layout()->addWidget(makeChecklistRow(title, detail, 12, promises));
    content->layout()->addWidget(promises);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    m_setUp = new SettingsButton(QStringLiteral("Set Up…"), SettingsButton::Look::prominent, content);
    actions->addWidget(m_setUp);
    // Symbol and message share this widget so that refresh() can show or hide them together.
    m_failureRow = new QWidget(content);
    auto *failure = new QHBoxLayout(m_failureRow);
    failure->setContentsMargins(0, 0, 0, 0);
    failure->setSpacing(4);
    failure->addWidget(new SettingsSymbol(QStringLiteral("exclamationmark.triangle.fill"), 10, PaletteRole::poor,
                                          m_failureRow),
                       0, Qt::AlignTop);
    m_failure = wrapping(new SettingsLabel(QString(), 10, QFont::Normal, PaletteRole::poor, m_failureRow));
    // Room for two lines plus 2 pixels: with a line spacing of 13 the limit is 28.
    m_failure->setMaximumHeight(QFontMetrics(m_failure->font()).lineSpacing() * 2 + 2);
    failure->addWidget(m_failure, 1);
    actions->addWidget(m_failureRow, 1);
    actions->addStretch(0);
    // The cast holds because column() gives its widget a QVBoxLayout; QLayout itself offers no
    // public addLayout().
    static_cast<QVBoxLayout *>(content->layout())->addLayout(actions);

    section->addRow(content);
    section->setFooter(QStringLiteral("Entirely optional. Nothing here stops working without it."));
    connect(m_setUp, &QAbstractButton::clicked, this, &ASASettingsTab::openWizard);
    return form;
}

// Creates the parts that refresh() fills in. The account name starts as the fallback and the
// picker starts empty.
SettingsForm *ASASettingsTab::buildConnected()
{
    auto *form = new SettingsForm(m_layouts);
    SettingsSection *account = form->addSection(QStringLiteral("Apple Ads"));
    auto *accountRow = new QWidget(account);
    auto *row = new QHBoxLayout(accountRow);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    row->addWidget(new SettingsSymbol(QStringLiteral("checkmark.seal.fill"), 16, PaletteRole::good, accountRow));
    QWidget *names = column(accountRow, 2, 0);
    m_account = new SettingsLabel(fallbackAccountName, 13, QFont::DemiBold, PaletteRole::primary, names);
    names->layout()->addWidget(m_account);
    names->layout()->addWidget(wrapping(new SettingsLabel(
        QStringLiteral("Now using Apple Ads data. Where Apple publishes a popularity for a term, Demand is its number "
                       "rather than an estimate, and your campaigns' search terms can be tracked."),
        11, QFont::Normal, PaletteRole::secondary, names)));
    row->addWidget(names, 1);
    account->addRow(accountRow);

    m_organisation = form->addSection(QStringLiteral("Organization"));
    m_orgPicker = new QComboBox(m_organisation);
    m_orgPicker->setAccessibleName(QStringLiteral("Org"));
    m_organisation->addLabeledRow(QStringLiteral("Org"), m_orgPicker);
    // QComboBox emits activated for a choice by the user, not when code sets the index, so
    // refresh() selecting the current organisation is not written back to the store.
    connect(m_orgPicker, &QComboBox::activated, this, &ASASettingsTab::organisationPicked);

    SettingsSection *actions = form->addSection(QString());
    auto *buttons = new QWidget(actions);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(8);
    m_runAgain = new SettingsButton(QStringLiteral("Run Setup Again…"), SettingsButton::Look::bordered, buttons);
    m_disconnect = new SettingsButton(QStringLiteral("Disconnect"), SettingsButton::Look::destructive, buttons);
    buttonRow->addWidget(m_runAgain);
    buttonRow->addWidget(m_disconnect);
    buttonRow->addStretch(1);
    actions->addRow(buttons);
    actions->setFooter(QStringLiteral("Popularity replaces the estimate outright. Campaign exposure only calibrates it, "
                                      "because bids and budgets shape impressions, so it is never shown as raw search "
                                      "volume."));
    connect(m_runAgain, &QAbstractButton::clicked, this, &ASASettingsTab::openWizard);
    // The page is not switched here; that is left to the store's signals, as with a change made
    // elsewhere.
    connect(m_disconnect, &QAbstractButton::clicked, this, [this] { m_workspace.asa.disconnect(); });
    return form;
}

// A connected state alone is not enough: with the switch off or the credentials incomplete the tab
// stays on the set-up page. connectOutcome() in the wizard tests the same three conditions, so
// change them together.
bool ASASettingsTab::showsConnected() const
{
    const SearchAds::ASAStore &asa = m_workspace.asa;
    return asa.enabled() && asa.state().kind == Kind::connected && asa.credentials().isComplete();
}

// Looks the chosen id up in the store's list, so an empty list, or an id that is not in it, gives
// the fallback.
QString ASASettingsTab::accountName() const
{
    const SearchAds::ASAStore &asa = m_workspace.asa;
    for (const SearchAds::ASAOrg &org : asa.orgs()) {
        if (org.orgId == asa.orgId())
            return org.orgName;
    }
    return fallbackAccountName;
}

void ASASettingsTab::openWizard()
{
    // One wizard at a time; a closed one is on its way out.
    if (m_wizard && m_wizard->isVisible())
        return;
    // A new wizard starts at the first step with no key or ids. It deletes itself on closing, so
    // overwriting the pointer to a closed one leaks nothing.
    m_wizard = new ASASetupWizard(m_workspace, window());
    m_wizard->open();
}

void ASASettingsTab::organisationPicked(int index)
{
    // An index outside the list yields an invalid QVariant, which the next test turns away.
    // Choosing the current organisation again is ignored too.
    const QVariant orgId = m_orgPicker->itemData(index);
    if (orgId.isValid() && orgId.toLongLong() != m_workspace.asa.orgId())
        m_workspace.asa.setOrgId(orgId.toLongLong());
}

void ASASettingsTab::refreshOrganisations()
{
    // Clearing and refilling moves the current index, and the first item added becomes current by
    // itself; listeners should not take that for a choice.
    const QSignalBlocker quiet(m_orgPicker);
    m_orgPicker->clear();
    // Reads like "Example Org (USD)", with the id as item data for organisationPicked() and
    // refresh(). Passing both texts to one arg() call keeps a "%2" inside a name from being
    // replaced.
    for (const SearchAds::ASAOrg &org : m_workspace.asa.orgs())
        m_orgPicker->addItem(QStringLiteral("%1 (%2)").arg(org.orgName, org.currency), org.orgId);
    refresh();
}

void ASASettingsTab::refresh()
{
    const SearchAds::ASAStore &asa = m_workspace.asa;
    // States such as connecting or failed also land on page 0, where the failure row is.
    m_layouts->setCurrentIndex(showsConnected() ? 1 : 0);
    const bool failed = asa.state().kind == Kind::failed;
    m_failureRow->setVisible(failed);
    m_failure->setSourceText(failed ? asa.state().message : QString());
    m_account->setSourceText(accountName());
    // With a single organisation there is nothing to choose.
    m_organisation->setVisible(asa.orgs().size() >= 2);
    const QSignalBlocker quiet(m_orgPicker);
    // findData() gives -1 for an id that is not listed, which leaves the picker without a
    // selection.
    m_orgPicker->setCurrentIndex(m_orgPicker->findData(asa.orgId()));
}

// The parent owns the returned tab. ASASettingsTabPlace.cpp defines the same function, so a
// program can link only one of the two.
QWidget *makeASASettingsTab(const SettingsContext &context, QWidget *parent)
{
    return new ASASettingsTab(context.workspace, parent);
}

} // namespace Velmora::Views
