/*
 * Shows the campaign list beside the chosen campaign, or one of three full-page states when there
 * is no list to show. Store signals drive it: followStore() first updates the selection and starts
 * the reads it lacks, then refresh() picks the page and updates rows and detail. The selection
 * lives here as copies of a campaign and an ad group, and refreshDetail() pushes both into a
 * single reused CampaignDetailView. Clicks change the selection or propose a change to the store.
 * Showing the page starts the first reads, and an account change clears the selection before
 * anything is redrawn.
 */
#include "Views/SearchAds/CampaignsView.h"

#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "SearchAds/ASAStore.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/CampaignDetailView.h"
#include "Views/SearchAds/CampaignRow.h"
#include "Views/SearchAds/ConfirmationPresenter.h"
#include "Views/SearchAds/NewCampaignSheet.h"
#include "Views/SearchAds/StatusPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

using SearchAds::ASACampaign;
using SearchAds::ASACampaignStore;
using SearchAds::ASAChange;

namespace {

// Each runs its reads in turn for as long as the store exists.
QCoro::Task<> loadOnAppear(QPointer<ASACampaignStore> store)
{
    // The list is read only when none is held, while the figures are read on every call. The store
    // must exist on entry; the guard matters only after a wait.
    if (store->campaigns().isEmpty()) {
        auto campaigns = store->loadCampaigns();
        co_await campaigns;
    }
    // The store may have been destroyed while this coroutine was suspended. The QPointer is null
    // in that case, and going on would use a dead object.
    if (!store)
        co_return;
    auto performance = store->loadPerformance();
    co_await performance;
}

// Unlike loadOnAppear(), this reloads even when campaigns are already held. The figures follow
// once the reload is done.
QCoro::Task<> reread(QPointer<ASACampaignStore> store)
{
    auto reload = store->reload();
    co_await reload;
    if (!store)
        co_return;
    auto performance = store->loadPerformance();
    co_await performance;
}

// The button shows no text, so the help string also becomes the name that assistive tools read
// out.
QToolButton *symbolButton(const QString &symbol, qreal side, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image(symbol, side, Palette::secondary(parent->palette()), 2.0))));
    button->setIconSize(QSize(int(side), int(side)));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

// The order of the tests decides. An unusable connection wins even if campaigns are still held.
// Loading takes over the page only when there is nothing to show: with campaigns held and a reload
// running the result is split, so the list does not vanish during a re-read.
CampaignsView::Shown CampaignsView::shownFor(bool usable, bool isLoading, bool hasCampaigns)
{
    if (!usable)
        return Shown::notConnected;
    if (isLoading && !hasCampaigns)
        return Shown::loading;
    if (!hasCampaigns)
        return Shown::empty;
    return Shown::split;
}

QString CampaignsView::countText(qsizetype count)
{
    return inflect(count, tr("campaign"), tr("campaigns"));
}

// rowMenu() picks these by position: index 0 is the status toggle and index 1 the deletion.
// Reordering them here would attach the titles to the wrong actions.
QStringList CampaignsView::menuTitles(const ASACampaign &campaign)
{
    return {toggleTitle(campaign.status), tr("Delete Campaign")};
}

// Builds all the pages first and connects the stores afterwards, because refresh() and its helpers
// use the widgets without checking them. The workspace is held by reference and must outlive the
// view.
CampaignsView::CampaignsView(Store::Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_confirmation(new ConfirmationPresenter(workspace.campaigns, this)),
      m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("campaignsView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("campaignsNotice"));
    {
        auto *row = new QHBoxLayout(m_notice);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(8);
        row->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 12, Palette::attention(), m_notice),
                       0, Qt::AlignTop);
        // In the palette's own text colour, so it follows a switch between light and dark.
        m_noticeText = new QLabel(m_notice);
        m_noticeText->setFont(Typography::systemFont(12));
        m_noticeText->setWordWrap(true);
        row->addWidget(m_noticeText, 1);
        auto *dismiss = new QPushButton(tr("Dismiss"), m_notice);
        dismiss->setFlat(true);
        dismiss->setAutoDefault(false);
        dismiss->setFont(Typography::systemFont(11, QFont::Medium));
        connect(dismiss, &QPushButton::clicked, this, &CampaignsView::dismissNotice);
        row->addWidget(dismiss, 0, Qt::AlignTop);
    }
    root->addWidget(m_notice);
    root->addWidget(m_stack);

    m_notConnected = centredMessage(QStringLiteral("link.badge.plus"), 32, Palette::tertiary(palette()),
                                    tr("Connect Apple Ads first"), Typography::systemFont(15, QFont::DemiBold),
                                    tr("Settings, then Apple Search Ads. Once connected, your campaigns can be managed "
                                       "here."),
                                    320, m_stack);
    m_stack->addWidget(m_notConnected);
    m_loading = new QWidget(m_stack);
    {
        auto *v = new QVBoxLayout(m_loading);
        v->setSpacing(10);
        v->addStretch(1);
        v->addWidget(new MiniSpinner(m_loading, 20), 0, Qt::AlignHCenter);
        v->addWidget(adsLabel(tr("Reading your campaigns…"), Typography::systemFont(12), Palette::secondary(palette()),
                              m_loading),
                     0, Qt::AlignHCenter);
        v->addStretch(1);
    }
    m_stack->addWidget(m_loading);
    m_empty = buildEmpty();
    m_stack->addWidget(m_empty);
    m_stack->addWidget(buildList());

    ASACampaignStore &store = m_workspace.campaigns;
    // Connected before refresh() on purpose: Qt calls slots in the order they were connected, so
    // on campaignsChanged the selection is already up to date when the rows and the detail are
    // redrawn.
    for (auto signal : {&ASACampaignStore::campaignsChanged, &ASACampaignStore::adGroupsChanged,
                        &ASACampaignStore::negativesChanged, &ASACampaignStore::keywordsChanged})
        connect(&store, signal, this, &CampaignsView::followStore);
    for (auto signal : {&ASACampaignStore::campaignsChanged, &ASACampaignStore::loadingChanged,
                        &ASACampaignStore::performanceChanged})
        connect(&store, signal, this, &CampaignsView::refresh);
    connect(&store, &ASACampaignStore::noticeChanged, this, &CampaignsView::refreshNotice);
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged})
        connect(&m_workspace.asa, signal, this, &CampaignsView::refresh);
    connect(&m_workspace.asa, &SearchAds::ASAStore::accountChanged, this, &CampaignsView::accountChanged);
    // Signals report only later changes, so the state the stores are in now has to be fetched once
    // by hand.
    refresh();
    refreshNotice();
}

CampaignsView::~CampaignsView() = default;

QWidget *CampaignsView::buildEmpty()
{
    auto *box = centredMessage(QStringLiteral("megaphone"), 32, Palette::tertiary(palette()),
                               tr("No campaigns in this account"), Typography::systemFont(15, QFont::DemiBold),
                               tr("Create one here, or push keywords into ads from the keyword table."), 340, m_stack);
    // The cast is unchecked, so it relies on centredMessage() giving its box a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(box->layout());
    auto *create = new SheetButton(tr("New Campaign"), SheetButton::Look::prominent, PaletteRole::accent, box);
    connect(create, &QPushButton::clicked, this, &CampaignsView::showNewCampaign);
    // Inserts just before the layout's last item. With five items the button lands at index 4; the
    // error label, inserted the same way afterwards, lands at 5, directly below the button, and
    // the former last item stays last.
    column->insertWidget(column->count() - 1, create, 0, Qt::AlignHCenter);
    m_emptyError = wrappingLabel(QString(), Typography::systemFont(11), Palette::poor(), box, 380, true);
    // The bright red of the status dots is too faint for a sentence: its readable form.
    bindReadableText(m_emptyError, Palette::poor());
    column->insertWidget(column->count() - 1, m_emptyError, 0, Qt::AlignHCenter);
    return box;
}

QWidget *CampaignsView::buildList()
{
    m_split = new QSplitter(Qt::Horizontal, m_stack);
    m_split->setChildrenCollapsible(false);
    auto *listPane = new QWidget(m_split);
    // These limits hold while the divider is dragged, so the list can be neither squeezed below
    // 240 nor widened past 380.
    listPane->setMinimumWidth(240);
    listPane->setMaximumWidth(380);
    auto *column = new QVBoxLayout(listPane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(listPane);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);
    m_count = adsLabel(QString(), Typography::systemFont(10.5), Palette::secondary(palette()), header);
    headerRow->addWidget(m_count);
    headerRow->addStretch(1);
    QToolButton *reread = symbolButton(QStringLiteral("arrow.clockwise"), 11, tr("Re-read the account"), header);
    reread->setObjectName(QStringLiteral("rereadButton"));
    connect(reread, &QToolButton::clicked, this, &CampaignsView::rereadAccount);
    headerRow->addWidget(reread);
    auto *create = new QPushButton(tr("New"), header);
    create->setObjectName(QStringLiteral("newCampaignButton"));
    create->setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("plus"), 11, Palette::primary(palette()), 2.0))));
    create->setFont(Typography::systemFont(11, QFont::Medium));
    create->setToolTip(tr("Create a campaign"));
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, &CampaignsView::showNewCampaign);
    headerRow->addWidget(create);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(listPane));
    auto *scroll = new QScrollArea(listPane);
    scroll->setAccessibleName(tr("Campaigns"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_rowsBox = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Keeps a short list at the top. It must remain the last item, because rebuildRows() inserts
    // new rows just in front of it.
    m_rowsLayout->addStretch(1);
    scroll->setWidget(m_rowsBox);
    column->addWidget(scroll, 1);

    m_detailPane = new QWidget(m_split);
    auto *detailLayout = new QVBoxLayout(m_detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    // Stands in the pane while no campaign is chosen. refreshDetail() hides it and adds the detail
    // view to the same layout.
    m_placeholder = new QWidget(m_detailPane);
    auto *placeholder = new QVBoxLayout(m_placeholder);
    placeholder->setSpacing(8);
    placeholder->addStretch(1);
    placeholder->addWidget(symbolLabel(QStringLiteral("megaphone"), 32, Palette::tertiary(palette()), m_placeholder), 0,
                           Qt::AlignHCenter);
    placeholder->addWidget(adsLabel(tr("Pick a campaign"), Typography::systemFont(13), Palette::secondary(palette()),
                                    m_placeholder),
                           0, Qt::AlignHCenter);
    placeholder->addStretch(1);
    detailLayout->addWidget(m_placeholder);
    m_split->addWidget(listPane);
    m_split->addWidget(m_detailPane);
    // Gives the detail pane the stretch, so width gained by enlarging the window goes there and
    // the list keeps its size.
    m_split->setStretchFactor(1, 1);
    m_split->setSizes({280, 700});
    return m_split;
}

// Runs each time the page appears, so the figures are read again on every visit. The confirmation
// presenter is active only between this and hideEvent().
void CampaignsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QCoro::Task<> task = loadOnAppear(&m_workspace.campaigns);
    Q_UNUSED(task);
    m_confirmation->setActive(true);
}

void CampaignsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_confirmation->setActive(false);
}

QString CampaignsView::headerCountText() const
{
    return m_count->text();
}

std::optional<QString> CampaignsView::noticeText() const
{
    return m_notice->isHidden() ? std::nullopt : std::optional<QString>(m_noticeText->text());
}

void CampaignsView::dismissNotice()
{
    m_workspace.campaigns.dismissNotice();
}

void CampaignsView::refreshNotice()
{
    const std::optional<QString> notice = m_workspace.campaigns.notice();
    m_noticeText->setText(notice.value_or(QString()));
    m_notice->setVisible(notice.has_value());
}

// The selection belongs to the previous account and is cleared first; otherwise shownCampaign()
// would fall back to the old copy and keep it on screen. A hidden page starts no read here, since
// showEvent() does so when it appears.
void CampaignsView::accountChanged()
{
    m_selectedCampaign.reset();
    m_selectedAdGroup.reset();
    rebuildRows();
    refreshDetail();
    if (isVisible()) {
        QCoro::Task<> task = loadOnAppear(&m_workspace.campaigns);
        Q_UNUSED(task);
    }
}

// Keeps the selected campaign and ad group equal to what the store holds, and reads again whatever
// the store has dropped for them. If a campaign's ad groups disappear, the signal leads here, the
// key is missing, and a new read starts.
void CampaignsView::followStore()
{
    if (!m_selectedCampaign)
        return;
    ASACampaignStore &store = m_workspace.campaigns;
    const QList<ASACampaign> campaigns = store.campaigns();
    const auto campaign = std::find_if(campaigns.begin(), campaigns.end(),
                                       [this](const ASACampaign &c) { return c.id == m_selectedCampaign->id; });
    // Only a campaign the account still lists is read further; one gone keeps its last values.
    if (campaign == campaigns.end())
        return;
    m_selectedCampaign = *campaign;
    const auto adGroups = store.adGroups();
    // Judged only while the campaign's groups are held. A missing list says nothing about whether
    // the chosen group still exists, so the choice survives a re-read and is dropped only when a
    // held list no longer contains it.
    if (m_selectedAdGroup && adGroups.contains(campaign->id)) {
        const QList<SearchAds::ASAAdGroup> groups = adGroups.value(campaign->id);
        const auto group = std::find_if(groups.begin(), groups.end(),
                                        [this](const SearchAds::ASAAdGroup &g) { return g.id == m_selectedAdGroup->id; });
        if (group != groups.end())
            m_selectedAdGroup = *group;
        else
            m_selectedAdGroup.reset();
        refreshDetail();
    }
    using Level = ASACampaignStore::Level;
    // Several signals can arrive while a read is under way. Checking isReading() as well as the
    // missing data keeps each of them from starting the same read again.
    const auto readAgain = [&store](Level level, bool held, qint64 id) { return !held && !store.isReading(level, id); };
    if (readAgain(Level::adGroups, adGroups.contains(campaign->id), campaign->id)) {
        QCoro::Task<> task = store.loadAdGroups(campaign->id);
        Q_UNUSED(task);
    }
    if (readAgain(Level::negatives, store.negatives().contains(campaign->id), campaign->id)) {
        QCoro::Task<> task = store.loadNegativeKeywords(campaign->id);
        Q_UNUSED(task);
    }
    // Keywords wait until the ad group list is held, because only then is it known that the chosen
    // group still exists.
    if (m_selectedAdGroup && adGroups.contains(campaign->id)
        && readAgain(Level::keywords, store.keywords().contains(m_selectedAdGroup->id), m_selectedAdGroup->id)) {
        QCoro::Task<> task = store.loadKeywords(m_selectedAdGroup->id);
        Q_UNUSED(task);
    }
}

std::optional<QString> CampaignsView::emptyErrorText() const
{
    return m_emptyError->isHidden() ? std::nullopt : std::optional<QString>(m_emptyError->text());
}

// Chooses the page, then updates the count, rows and detail whichever page is on top, so the split
// view is already current when it comes forward.
void CampaignsView::refresh()
{
    const ASACampaignStore &store = m_workspace.campaigns;
    m_shown = shownFor(adsUsable(m_workspace.asa), store.isLoading(), !store.campaigns().isEmpty());
    switch (m_shown) {
    case Shown::notConnected:
        m_stack->setCurrentWidget(m_notConnected);
        break;
    case Shown::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case Shown::empty:
        // A load error appears only on this page. With campaigns held the split view is shown
        // instead, even if the last load failed.
        m_emptyError->setText(store.loadError().value_or(QString()));
        m_emptyError->setVisible(store.loadError().has_value());
        m_stack->setCurrentWidget(m_empty);
        break;
    case Shown::split:
        m_stack->setCurrentWidget(m_split);
        break;
    }
    m_count->setText(countText(store.campaigns().size()));
    rebuildRows();
    refreshDetail();
}

// Reuses rows by position instead of recreating them. With five rows and three campaigns the last
// two rows are deleted and three are refilled; with three rows and four campaigns three are
// refilled and one is created. A row is thus not tied to one campaign for its lifetime.
void CampaignsView::rebuildRows()
{
    const QList<ASACampaign> campaigns = m_workspace.campaigns.campaigns();
    const auto performance = m_workspace.campaigns.performance();
    const auto perfOf = [&performance](qint64 id) -> std::optional<SearchAds::ASACampaignPerf> {
        // Looks in the one copy taken above for all rows. A campaign without an entry gets no
        // figures at all, and its row leaves out the spend instead of showing zero.
        if (const auto it = performance.constFind(id); it != performance.constEnd())
            return *it;
        return std::nullopt;
    };
    // Deleting a row also removes it from its layout and ends its connections, so taking it out of
    // m_rows is the only other step.
    while (m_rows.size() > campaigns.size())
        delete m_rows.takeLast();
    for (int i = 0; i < campaigns.size(); ++i) {
        const ASACampaign &campaign = campaigns.at(i);
        const bool selected = m_selectedCampaign && m_selectedCampaign->id == campaign.id;
        if (i < m_rows.size()) {
            m_rows.at(i)->setCampaign(campaign, perfOf(campaign.id));
            m_rows.at(i)->setSelected(selected);
            continue;
        }
        auto *row = new CampaignRow(campaign, perfOf(campaign.id), selected, m_rowsBox);
        // Asks the row for its campaign at the moment of the click. A campaign captured here would
        // be out of date once the row is refilled.
        connect(row, &QAbstractButton::clicked, this, [this, row] { select(row->campaign()); });
        connect(row, &QWidget::customContextMenuRequested, this, [this, row](const QPoint &at) {
            rowMenu(row->campaign())->popup(row->mapToGlobal(at));
        });
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
        m_rows.append(row);
    }
}

QMenu *CampaignsView::rowMenu(const ASACampaign &campaign)
{
    if (!m_menu)
        m_menu = new QMenu(this);
    // One menu serves all the rows. Clearing it deletes the old actions along with their
    // connections, so no entry can still act on the campaign of an earlier click.
    m_menu->clear();
    const QStringList titles = menuTitles(campaign);
    // The campaign is captured by value, because popup() returns at once and the caller's
    // temporary is gone before an entry is chosen.
    connect(m_menu->addAction(titles.at(0)), &QAction::triggered, this, [this, campaign] { toggleStatus(campaign); });
    m_menu->addSeparator();
    connect(m_menu->addAction(titles.at(1)), &QAction::triggered, this, [this, campaign] { deleteCampaign(campaign); });
    return m_menu;
}

// Prefers the store's current copy, found by id. A selected campaign that is no longer listed is
// still returned with its last known values, so the detail does not vanish under the user.
std::optional<ASACampaign> CampaignsView::shownCampaign() const
{
    if (!m_selectedCampaign)
        return std::nullopt;
    for (const ASACampaign &campaign : m_workspace.campaigns.campaigns())
        if (campaign.id == m_selectedCampaign->id)
            return campaign;
    return m_selectedCampaign;
}

// Keeps at most one detail view, created at the first selection and pointed at another campaign
// afterwards. With nothing selected it is deleted and the placeholder returns.
void CampaignsView::refreshDetail()
{
    const std::optional<ASACampaign> campaign = shownCampaign();
    m_placeholder->setVisible(!campaign);
    if (!campaign) {
        delete m_detail.data();
        return;
    }
    if (!m_detail) {
        m_detail = new CampaignDetailView(m_workspace.campaigns, *campaign, m_detailPane);
        m_detailPane->layout()->addWidget(m_detail);
        // Connected once, when the view is created. The choice is stored here before it goes back
        // to the view, so later refreshes pass on the same group.
        connect(m_detail, &CampaignDetailView::adGroupChosen, this, [this](const SearchAds::ASAAdGroup &group) {
            m_selectedAdGroup = group;
            m_detail->setSelectedAdGroup(m_selectedAdGroup);
        });
    }
    // The campaign has to come first: setSelectedAdGroup() gives the keyword section the campaign
    // the view holds at that moment.
    m_detail->setCampaign(*campaign);
    m_detail->setSelectedAdGroup(m_selectedAdGroup);
}

// The ad group is dropped because it belongs to the campaign being left. The detail is drawn
// before the reads start, so the click shows at once, with whatever the store already holds.
// Choosing the same campaign again also clears the ad group and reads again.
void CampaignsView::select(const ASACampaign &campaign)
{
    m_selectedCampaign = campaign;
    m_selectedAdGroup.reset();
    for (CampaignRow *row : m_rows)
        row->setSelected(row->campaign().id == campaign.id);
    refreshDetail();
    // Both at once, under the account the campaign was listed for: one awaited after the other
    // could start after an account change.
    QCoro::Task<> adGroups = m_workspace.campaigns.loadAdGroups(campaign.id);
    QCoro::Task<> negatives = m_workspace.campaigns.loadNegativeKeywords(campaign.id);
    Q_UNUSED(adGroups);
    Q_UNUSED(negatives);
}

// No new budget is given, only the current one, so the proposal concerns the status. The campaign
// comes from the menu and need not be the selected one.
void CampaignsView::toggleStatus(const ASACampaign &campaign)
{
    const QString status = toggledStatus(campaign.status);
    m_workspace.campaigns.propose(
        ASAChange::updateCampaign(campaign, campaign.currency, std::nullopt, campaign.dailyBudget, status).change);
}

void CampaignsView::deleteCampaign(const ASACampaign &campaign)
{
    m_workspace.campaigns.propose(ASAChange::deleteCampaign(campaign));
}

void CampaignsView::rereadAccount()
{
    QCoro::Task<> task = reread(&m_workspace.campaigns);
    Q_UNUSED(task);
}

void CampaignsView::showNewCampaign()
{
    if (m_newCampaign)
        return;
    m_newCampaign = new NewCampaignSheet(m_workspace, window());
    // open() returns at once, so the sheet has to clean up after itself. finished is emitted for
    // both accepting and rejecting, and deleteLater waits until the sheet's own handlers have
    // returned.
    connect(m_newCampaign, &QDialog::finished, m_newCampaign, &QObject::deleteLater);
    m_newCampaign->open();
}

} // namespace Velmora::Views
