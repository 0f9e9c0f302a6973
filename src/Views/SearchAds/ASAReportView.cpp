/*
 * Lets the user pick an Apple Ads campaign, reads its search terms for the last 30 days and adds
 * the ticked ones to the app's keywords. The first show starts loadCampaigns(), a chosen campaign
 * enables runReport(), ticks pass through toggle() into m_selected, and track() hands them to the
 * store. State lives in the members; refresh() derives the look of the widgets from them, while
 * rebuildRows() renews the term rows. Both loads are coroutines that can resume after the sheet is
 * gone or the account has changed, so they check for both after each wait.
 */
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/SearchAds/ASAReportView.h"

#include "Model/TrackedApp.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/SearchAdsReport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

// One gives "Track 1 Term"; zero and the rest take the plural, as in "Track 0 Terms".
QString ASAReportView::trackTitle(qsizetype count)
{
    return tr("Track ") + QString::number(count) + (count == 1 ? tr(" Term") : tr(" Terms"));
}

QString ASAReportView::termDetail(const SearchAds::ASASearchTerm &term)
{
    return QString::number(term.installs) + tr(" installs · ") + formatGroupedCount(term.impressions) + tr(" impr");
}

QString ASAReportView::termHelp(const SearchAds::ASASearchTerm &term)
{
    return QStringLiteral("TTR ") + SearchAdsReport::tapThroughText(term.taps, term.impressions);
}

// A QSet has no dependable order, so sorting makes the phrases reach the store the same way each
// time. The comparison is by character code, which puts "Zoo" before "apple".
QStringList ASAReportView::trackPhrases(const QSet<QString> &selected)
{
    QStringList terms(selected.begin(), selected.end());
    std::sort(terms.begin(), terms.end());
    return terms;
}

// The app may be null: the subtitle then ends without a name, and track() closes the sheet without
// adding anything.
ASAReportView::ASAReportView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_app(app)
{
    setWindowTitle(tr("Apple Search Ads Report"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);
    const QPalette pal = palette();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(adsLabel(tr("Apple Search Ads Report"), Typography::systemFont(15, QFont::Bold),
                               Palette::primary(pal), header));
    titles->addWidget(adsLabel(tr("Real search terms driving installs for ") + (app ? app->name() : QString()),
                               Typography::systemFont(12), Palette::secondary(pal), header));
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    auto *closeSymbol = new QToolButton(header);
    closeSymbol->setAutoRaise(true);
    closeSymbol->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image(QStringLiteral("xmark.circle.fill"), 16, Palette::tertiary(pal), 2.0))));
    closeSymbol->setIconSize(QSize(16, 16));
    closeSymbol->setToolTip(tr("Close"));
    closeSymbol->setAccessibleName(tr("Close"));
    connect(closeSymbol, &QToolButton::clicked, this, &QDialog::reject);
    headerRow->addWidget(closeSymbol, 0, Qt::AlignTop);
    root->addWidget(header);
    root->addWidget(sheetDivider(this));

    // refresh() selects these pages by number, so the order of adding counts: 0 is loading, 1 is
    // the picker with the run button.
    m_campaignRow = new QStackedWidget(this);
    auto *loading = new QWidget(m_campaignRow);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(16, 12, 16, 12);
    loadingRow->setSpacing(10);
    loadingRow->addWidget(new MiniSpinner(loading));
    loadingRow->addWidget(adsLabel(tr("Loading campaigns…"), Typography::systemFont(12), Palette::secondary(pal), loading));
    loadingRow->addStretch(1);
    m_campaignRow->addWidget(loading);
    auto *picking = new QWidget(m_campaignRow);
    auto *pickRow = new QHBoxLayout(picking);
    pickRow->setContentsMargins(16, 12, 16, 12);
    pickRow->setSpacing(10);
    pickRow->addWidget(adsLabel(tr("Campaign"), Typography::systemFont(12), Palette::primary(pal), picking));
    m_picker = new QComboBox(picking);
    m_picker->setMaximumWidth(320);
    m_picker->setMinimumWidth(220);
    pickRow->addWidget(m_picker);
    pickRow->addStretch(1);
    m_run = new SheetButton(tr("Run Report"), SheetButton::Look::prominent, PaletteRole::accent, picking);
    // Keeps Return for the default button, Track, even when this one has the focus.
    m_run->setAutoDefault(false);
    // In no layout; refresh() centres it on the button by hand.
    m_runSpinner = new MiniSpinner(m_run);
    m_runSpinner->hide();
    pickRow->addWidget(m_run);
    m_campaignRow->addWidget(picking);
    root->addWidget(m_campaignRow);
    root->addWidget(sheetDivider(this));

    // The page numbers are used in refresh(): 0 for an error, 1 for the term list, 2 for the
    // placeholder.
    m_content = new QStackedWidget(this);
    auto *errorBox = new QWidget(m_content);
    auto *errorColumn = new QVBoxLayout(errorBox);
    errorColumn->setSpacing(8);
    errorColumn->addStretch(1);
    errorColumn->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), 28, Palette::poor(), errorBox), 0,
                           Qt::AlignHCenter);
    m_errorText = wrappingLabel(QString(), Typography::systemFont(12), Palette::secondary(pal), errorBox, 360, true);
    errorColumn->addWidget(m_errorText, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    m_content->addWidget(errorBox);
    m_list = new QScrollArea(m_content);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    // Always shown, so the rows have the same width whether or not the list is long enough to
    // scroll.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *rowsBox = new QWidget(m_list);
    m_rows = new QVBoxLayout(rowsBox);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // Pushes a short list to the top. rebuildRows() counts on this stretch staying the last item
    // of the layout.
    m_rows->addStretch(1);
    m_list->setWidget(rowsBox);
    m_content->addWidget(m_list);
    auto *placeholderBox = new QWidget(m_content);
    auto *placeholderColumn = new QVBoxLayout(placeholderBox);
    placeholderColumn->setSpacing(8);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(symbolLabel(QStringLiteral("magnifyingglass"), 30, Palette::tertiary(pal), placeholderBox),
                                 0, Qt::AlignHCenter);
    m_placeholder = adsLabel(QString(), Typography::systemFont(12), Palette::secondary(pal), placeholderBox);
    placeholderColumn->addWidget(m_placeholder, 0, Qt::AlignHCenter);
    placeholderColumn->addStretch(1);
    m_content->addWidget(placeholderBox);
    root->addWidget(m_content, 1);
    root->addWidget(sheetDivider(this));

    auto *footer = new QWidget(this);
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 16, 16, 16);
    m_footer = adsLabel(QString(), Typography::systemFont(12), Palette::secondary(pal), footer);
    footerRow->addWidget(m_footer);
    footerRow->addStretch(1);
    m_close = new SheetButton(tr("Close"), SheetButton::Look::bordered, PaletteRole::accent, footer);
    m_close->setAutoDefault(false);
    footerRow->addWidget(m_close);
    m_track = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, footer);
    m_track->setDefault(true);
    footerRow->addWidget(m_track);
    root->addWidget(footer);

    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_track, &QPushButton::clicked, this, &ASAReportView::track);
    // A QCoro task starts running when called and carries on after its handle is destroyed, so the
    // local can go out of scope while the report is still being read.
    connect(m_run, &QPushButton::clicked, this, [this] {
        QCoro::Task<> task = runReport();
        Q_UNUSED(task);
    });
    // activated is sent for a choice by the user and not for changes made in code, so refilling
    // the picker in refresh() does not come back here. The first item carries an invalid QVariant,
    // which becomes no selection.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_picker->itemData(index);
        setSelectedCampaign(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    // Another account has other campaigns and terms: what was read goes, and its campaigns are read.
    connect(&m_workspace.asa, &SearchAds::ASAStore::accountChanged, this, [this] {
        // Makes loads still waiting stale: each compares this counter with the value it started
        // with and returns without touching the new account's state.
        ++m_accountChanges;
        m_campaigns.clear();
        m_selectedCampaign.reset();
        m_terms.clear();
        m_selected.clear();
        m_error.reset();
        // A stale report returns without clearing its flag, so it is cleared here; otherwise the
        // run button would stay off. m_loadingCampaigns needs no such step, as the load started
        // below sets it again and clears it at its end.
        m_runningReport = false;
        rebuildRows();
        refresh();
        // Before the first show no load has been started, and showEvent() will read the campaigns
        // of whichever account is current then.
        if (m_opened) {
            QCoro::Task<> task = loadCampaigns();
            Q_UNUSED(task);
        }
    });
    refresh();
}

ASAReportView::~ASAReportView() = default;

// Show events also arrive when a hidden dialog is shown again; m_opened limits the initial load to
// the first.
void ASAReportView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    QCoro::Task<> task = loadCampaigns();
    Q_UNUSED(task);
}

// Fills the picker. It resolves the ad account first, then asks for that account's campaigns, with
// the loading page shown meanwhile. A missing account or a failed query ends on the error page.
QCoro::Task<> ASAReportView::loadCampaigns()
{
    QPointer<ASAReportView> self(this);
    const quint64 changes = m_accountChanges;
    SearchAds::ASAStore &asa = m_workspace.asa;
    m_loadingCampaigns = true;
    refresh();
    auto accountRead = asa.resolveAdAccount();
    const std::optional<qint64> account = co_await accountRead;
    // self is tested first, because reading m_accountChanges needs a living sheet. The loading
    // flag is left alone here: after an account change it belongs to the newer load.
    if (!self || changes != m_accountChanges)
        co_return;
    if (!account) {
        m_error = noAccountText;
        m_loadingCampaigns = false;
        refresh();
        co_return;
    }
    // Client and credentials are held as locals, which live in the coroutine frame for the length
    // of the query.
    const SearchAds::AppleSearchAds client = asa.client();
    const SearchAds::ASACredentials credentials = asa.credentials();
    const qint64 accountId = *account;
    try {
        QCoro::Task<QList<SearchAds::ASACampaign>> query = client.queryCampaigns(credentials, accountId);
        QList<SearchAds::ASACampaign> campaigns = co_await query;
        if (!self || changes != m_accountChanges)
            co_return;
        m_campaigns = campaigns;
        // With a single campaign there is nothing to choose, so it is selected and the report can
        // be run at once.
        if (m_campaigns.size() == 1)
            m_selectedCampaign = m_campaigns.first().id;
    } catch (const std::exception &failure) {
        // An exception from the awaited query skips the check after the wait, so it has to be
        // repeated before a member is touched.
        if (!self || changes != m_accountChanges)
            co_return;
        m_error = SearchAds::ASACampaignStore::failureText(failure);
    }
    m_loadingCampaigns = false;
    refresh();
}

// Reads the search terms of the selected campaign. It does nothing without a selection or while
// another report runs, so direct calls are held to the same conditions as the button.
QCoro::Task<> ASAReportView::runReport()
{
    if (!m_selectedCampaign || m_runningReport)
        co_return;
    QPointer<ASAReportView> self(this);
    const quint64 changes = m_accountChanges;
    SearchAds::ASAStore &asa = m_workspace.asa;
    // Copied before the first wait, since the picker stays usable while the report runs and the
    // selection can change.
    const qint64 campaignId = *m_selectedCampaign;
    m_runningReport = true;
    // Clearing the error lets refresh() fall back to the earlier terms, if there are any, or to
    // the placeholder with its progress text.
    m_error.reset();
    refresh();
    // Taken from the client's clock and not the system's, so the period follows whichever clock
    // the client was given. With an end of 31 March, 10:00, the start is 1 March, 10:00.
    const QDateTime end = asa.client().clock().now();
    const QDateTime start = end.addDays(-30);
    auto accountRead = asa.resolveAdAccount();
    const std::optional<qint64> account = co_await accountRead;
    // The sheet may have closed meanwhile, or the account changed: the campaign is the old account's.
    if (!self || changes != m_accountChanges)
        co_return;
    if (!account) {
        m_error = noAccountText;
        m_runningReport = false;
        refresh();
        co_return;
    }
    const SearchAds::AppleAdsPlatform platform = asa.platform();
    const SearchAds::ASACredentials credentials = asa.credentials();
    const qint64 accountId = *account;
    try {
        QCoro::Task<QList<SearchAds::ASASearchTermRow>> report =
            platform.searchTermReport(credentials, accountId, campaignId, start, end);
        const QList<SearchAds::ASASearchTermRow> rows = co_await report;
        if (!self || changes != m_accountChanges)
            co_return;
        // The old terms are dropped only once the new rows have arrived; after a failure they
        // remain in the member, behind the error page.
        m_terms.clear();
        for (const SearchAds::ASASearchTermRow &row : rows)
            m_terms.append({row.searchTerm, row.impressions, row.taps, row.installs, row.spend});
        // A report without rows is shown through the error page, since an empty list alone would
        // bring back the prompt to run a report.
        if (m_terms.isEmpty())
            m_error = emptyReportText;
        rebuildRows();
    } catch (const std::exception &failure) {
        if (!self || changes != m_accountChanges)
            co_return;
        m_error = SearchAds::ASACampaignStore::failureText(failure);
    }
    // Reached after success and after a failure alike, so the run button becomes usable again in
    // both cases.
    m_runningReport = false;
    refresh();
}

void ASAReportView::setSelectedCampaign(std::optional<qint64> id)
{
    m_selectedCampaign = id;
    refresh();
}

// Called by a row's own click handler, so the rows are updated in place: rebuilding them would
// delete the row whose handler is still running. A term listed twice changes in both rows, as they
// are matched by text.
void ASAReportView::toggle(const QString &term)
{
    if (m_selected.contains(term))
        m_selected.remove(term);
    else
        m_selected.insert(term);
    for (SelectableKeywordRow *row : rows())
        row->setSelected(m_selected.contains(row->property("term").toString()));
    refresh();
}

// Adds the ticked terms and closes with the accepted result. With nothing ticked it returns and
// the sheet stays open.
void ASAReportView::track()
{
    if (m_selected.isEmpty())
        return;
    if (m_app)
        m_workspace.store.addKeywordPhrases(trackPhrases(m_selected), m_app, true);
    accept();
}

QString ASAReportView::footerText() const
{
    return m_footer->text();
}

QString ASAReportView::placeholderText() const
{
    return m_placeholder->text();
}

// Looks among the direct children of the list's content widget, which is the parent rebuildRows()
// gives to each row.
QList<SelectableKeywordRow *> ASAReportView::rows() const
{
    return m_list->widget()->findChildren<SelectableKeywordRow *>(QString(), Qt::FindDirectChildrenOnly);
}

// Replaces the rows with one for each entry of m_terms. Ticks come from m_selected, so a term
// ticked in an earlier report appears ticked again when the new one contains it.
void ASAReportView::rebuildRows()
{
    // Stops at one item, the stretch at the end. takeAt() hands over the layout item but does not
    // delete its widget, so both are deleted here.
    while (m_rows->count() > 1) {
        QLayoutItem *item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_terms.size(); ++i) {
        const SearchAds::ASASearchTerm &term = m_terms.at(i);
        const QString text = term.searchTerm;
        // The handler captures a copy of the text; the reference into m_terms would dangle once a
        // later report replaces the list.
        auto *row = new SelectableKeywordRow(text, QStringLiteral("arrow.down.circle"), termDetail(term), termHelp(term),
                                             m_selected.contains(text), [this, text] { toggle(text); },
                                             m_list->widget());
        // toggle() reads this property to find out which term a row stands for.
        row->setProperty("term", text);
        m_rows->insertWidget(i, row);
    }
}

// Sets the widgets from the members and changes no state, so it can be called after any change and
// as often as needed. It leaves the term rows alone; code that replaces m_terms must also call
// rebuildRows().
void ASAReportView::refresh()
{
    m_campaignRow->setCurrentIndex(m_loadingCampaigns ? 0 : 1);
    m_picker->clear();
    m_picker->addItem(tr("Select a campaign"), QVariant());
    for (const SearchAds::ASACampaign &campaign : m_campaigns)
        m_picker->addItem(campaign.name, QVariant(campaign.id));
    // findData() gives -1 for an id that is not among the campaigns; max turns that into 0, the
    // "Select a campaign" item.
    m_picker->setCurrentIndex(m_selectedCampaign ? std::max(0, m_picker->findData(QVariant(*m_selectedCampaign))) : 0);
    m_run->setEnabled(m_selectedCampaign.has_value() && !m_runningReport);
    m_run->setText(m_runningReport ? QString() : tr("Run Report"));
    m_runSpinner->setVisible(m_runningReport);
    // Placed again on each refresh, because the spinner does not follow the button's size by
    // itself.
    m_runSpinner->move((m_run->width() - m_runSpinner->width()) / 2, (m_run->height() - m_runSpinner->height()) / 2);
    m_errorText->setText(m_error.value_or(QString()));
    // An error comes first, even when terms are present; then the list, and the placeholder when
    // there is neither.
    if (m_error)
        m_content->setCurrentIndex(0);
    else if (!m_terms.isEmpty())
        m_content->setCurrentIndex(1);
    else
        m_content->setCurrentIndex(2);
    m_placeholder->setText(m_runningReport ? tr("Pulling report…") : tr("Pick a campaign and run the report"));
    m_footer->setText(m_terms.isEmpty() ? QString() : tr("Last 30 days"));
    m_track->setText(trackTitle(m_selected.size()));
    // Depends on the ticks alone, so terms can be tracked while a further report is running.
    m_track->setEnabled(!m_selected.isEmpty());
}

} // namespace Velmora::Views
