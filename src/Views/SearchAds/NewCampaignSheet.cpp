/*
 * Gathers what a new campaign needs and proposes it to the campaign store, then closes. The
 * constructor builds the form, wires every input to one refresh and then prefills from the
 * workspace, so typed and prefilled values take the same path. The refresh and the final create
 * step share one static check, which keeps the Review button and the proposal in agreement.
 * Amounts are judged in a currency taken from the campaigns the store holds, so a change in that
 * list also re-runs the refresh.
 */
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/SearchAds/NewCampaignSheet.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAMoney.h"
#include "Store/AppStore.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

namespace Velmora::Views {

QStringList NewCampaignSheet::countries(const QString &text)
{
    QStringList codes;
    // Each comma or space splits on its own, so "us, gb" gives "us", an empty piece and "gb"; the
    // length test drops the empty one and leaves US, GB. A longer piece such as "USA" is dropped
    // without notice, and repeated codes are kept.
    for (const QString &piece : text.split(QRegularExpression(QStringLiteral("[, ]")))) {
        const QString code = trimSpacesAndTabs(piece).toUpper();
        if (code.size() == 2)
            codes.append(code);
    }
    return codes;
}

bool NewCampaignSheet::canCreate(const QString &name, bool hasApp, const QStringList &countries,
                                 const QString &budgetText, const QString &currency)
{
    // The text is parsed here rather than by the caller, and the result is tested before it is
    // dereferenced, so an unreadable cap counts as not ready. The countries arrive already split,
    // so an empty list means no piece was usable.
    const std::optional<double> budget = readDecimal(budgetText);
    return !trimSpacesAndTabs(name).isEmpty() && hasApp && !countries.isEmpty() && budget
           && SearchAds::isSpendableAmount(currency, *budget);
}

// Returns null when every app is a test app or there are none; the picker then stays on its
// placeholder.
Model::TrackedApp *NewCampaignSheet::prefillApp(Model::TrackedApp *selected, const QList<Model::TrackedApp *> &apps)
{
    if (selected && !selected->isTest())
        return selected;
    for (Model::TrackedApp *app : apps)
        if (!app->isTest())
            return app;
    return nullptr;
}

// The apps are read once, when the sheet is built, and both the picker and selectedApp() work from
// that list. The inputs and buttons are created without a parent; adding them to layouts installed
// on widgets gives them one.
NewCampaignSheet::NewCampaignSheet(Store::Workspace &workspace, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_apps(workspace.store.context().fetchAppsBySortIndex()), m_name(new QLineEdit),
      m_app(new QComboBox), m_countries(new QLineEdit), m_budget(new QLineEdit(QStringLiteral("10.00"))),
      m_note(new QLabel), m_cancel(new SheetButton(tr("Cancel"), SheetButton::Look::bordered, PaletteRole::accent)), m_review(new SheetButton(tr("Review"), SheetButton::Look::prominent, PaletteRole::accent))
{
    setWindowTitle(tr("New campaign"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    const QPalette pal = palette();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Makes the dialog follow its layout's size hint, so its height changes as the spending note
    // is shown or hidden. The fixed header width keeps the width steady meanwhile.
    root->setSizeConstraint(QLayout::SetFixedSize);
    auto *header = new QWidget(this);
    header->setFixedWidth(sheetWidth);
    auto *headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(16, 16, 16, 16);
    headerColumn->setSpacing(3);
    headerColumn->addWidget(adsLabel(tr("New campaign"), Typography::systemFont(15, QFont::DemiBold),
                                     Palette::primary(pal), header));
    headerColumn->addWidget(adsLabel(tr("Created paused. Nothing spends until you start it."), Typography::systemFont(11),
                                     Palette::secondary(pal), header));
    root->addWidget(header);
    root->addWidget(sheetDivider(this));

    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(16, 16, 16, 16);
    form->setVerticalSpacing(12);
    form->addRow(tr("Name"), m_name);
    // The placeholder carries an invalid QVariant, which selectedApp() reads as no choice.
    m_app->addItem(tr("Choose an app"), QVariant());
    for (const Model::TrackedApp *app : m_apps)
        if (!app->isTest())
            m_app->addItem(app->name(), QVariant(app->trackId()));
    form->addRow(tr("Promotes"), m_app);
    form->addRow(tr("Countries"), m_countries);
    form->addRow(QString(), adsLabel(tr("Two-letter storefront codes, comma separated: US, GB, CA."),
                                     Typography::systemFont(10.5), Palette::tertiary(pal), fields));
    m_budget->setFixedWidth(90);
    form->addRow(tr("Daily cap"), m_budget);
    m_note->setFont(Typography::systemFont(10.5));
    QPalette notePal = m_note->palette();
    notePal.setColor(QPalette::WindowText, Palette::secondary(pal));
    m_note->setPalette(notePal);
    form->addRow(QString(), m_note);
    root->addWidget(fields);
    root->addWidget(sheetDivider(this));

    auto *bottom = new QWidget(this);
    auto *bar = new QHBoxLayout(bottom);
    bar->setContentsMargins(16, 16, 16, 16);
    auto *billing = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(billingAndPaymentUrl(), tr("Billing and payment")),
                               bottom);
    billing->setFont(Typography::systemFont(11));
    billing->setOpenExternalLinks(true);
    bar->addWidget(billing);
    bar->addStretch(1);
    m_cancel->setAutoDefault(false);
    bar->addWidget(m_cancel);
    m_review->setDefault(true);
    bar->addWidget(m_review);
    root->addWidget(bottom);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_review, &QPushButton::clicked, this, &NewCampaignSheet::create);
    for (QLineEdit *field : {m_name, m_countries, m_budget})
        connect(field, &QLineEdit::textChanged, this, &NewCampaignSheet::refresh);
    connect(m_app, &QComboBox::currentIndexChanged, this, &NewCampaignSheet::refresh);
    // currency() depends on the store's campaigns, so a newly read list can change both the note
    // and whether the cap is accepted.
    connect(&m_workspace.campaigns, &SearchAds::ASACampaignStore::campaignsChanged, this, &NewCampaignSheet::refresh);
    prefill();
    // Needed even after the prefill: without a usable app that step returns early and no field
    // signal has set the note or the button.
    refresh();
    m_name->setFocus();
}

NewCampaignSheet::~NewCampaignSheet() = default;

void NewCampaignSheet::prefill()
{
    Model::TrackedApp *app = prefillApp(m_workspace.store.selectedApp(), m_apps);
    if (!app)
        return;
    // The index is looked up by track id because the picker leaves out test apps and begins with a
    // placeholder, so its positions do not match those in m_apps.
    m_app->setCurrentIndex(m_app->findData(QVariant(app->trackId())));
    if (m_name->text().isEmpty())
        m_name->setText(app->name());
    if (m_countries->text().isEmpty())
        m_countries->setText(m_workspace.store.country(*app).code.toUpper());
}

QString NewCampaignSheet::currency() const
{
    const QList<SearchAds::ASACampaign> campaigns = m_workspace.campaigns.campaigns();
    // The first campaign's currency stands for the new one. With no campaigns held, a cap of 10.00
    // is judged and proposed as USD.
    return campaigns.isEmpty() ? QStringLiteral("USD") : campaigns.first().currency;
}

Model::TrackedApp *NewCampaignSheet::selectedApp() const
{
    const QVariant id = m_app->currentData();
    if (!id.isValid())
        return nullptr;
    for (Model::TrackedApp *app : m_apps)
        if (app->trackId() == id.toLongLong())
            return app;
    return nullptr;
}

std::optional<QString> NewCampaignSheet::spendNote() const
{
    // isHidden() reports the label's own flag, so the answer is right even before the sheet itself
    // is on screen; isVisible() would be false then.
    return m_note->isHidden() ? std::nullopt : std::optional<QString>(m_note->text());
}

void NewCampaignSheet::refresh()
{
    const std::optional<double> budget = readDecimal(m_budget->text());
    // The note follows the amount alone, so it can appear while a missing name or app still keeps
    // Review disabled.
    const bool note = budget && SearchAds::isSpendableAmount(currency(), *budget);
    m_note->setVisible(note);
    if (note)
        m_note->setText(tr("Once started it can spend up to ") + SearchAds::currencyAmountText(currency(), *budget)
                        + tr(" a day."));
    m_review->setEnabled(canCreate(m_name->text(), selectedApp() != nullptr, countries(m_countries->text()),
                                   m_budget->text(), currency()));
}

void NewCampaignSheet::create()
{
    Model::TrackedApp *app = selectedApp();
    const std::optional<double> budget = readDecimal(m_budget->text());
    // Everything is checked again because this method is public and can be called while the button
    // is disabled. The app is tested first, which is why true can be passed for it.
    if (!app || !budget || !canCreate(m_name->text(), true, countries(m_countries->text()), m_budget->text(), currency()))
        return;
    m_workspace.campaigns.propose(SearchAds::ASAChange::createCampaign(m_name->text(), app->trackId(), app->name(),
                                                                    countries(m_countries->text()), *budget, currency())
                                   .change);
    // Reached only after a proposal; a failed check above leaves the sheet open with its fields
    // untouched.
    accept();
}

} // namespace Velmora::Views
