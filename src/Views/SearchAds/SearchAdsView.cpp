/*
 * Builds the page's widgets in the constructor and shows one page of a stacked widget at a time.
 * What is shown follows from a few members: the section, the sort, the last read result, the
 * loading flag and a load counter. Setters, store signals and finished reads change these and end
 * in refresh, which sets the toolbar and picks the page; rebuildData first refills the cards and
 * the table, then calls refresh itself. The first read waits for the first show, and the counter
 * lets the newest read alone write its result.
 */
#include "Views/SearchAds/SearchAdsView.h"

#include "Model/Keyword.h"
#include "Model/ModelContext.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SheetButton.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/CampaignsView.h"
#include "Views/SearchAds/ReportCards.h"
#include "Views/SearchAds/SearchTermTable.h"

#include <QActionGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

using SearchAdsReport::PageState;

SearchAdsView::SearchAdsView(Store::Workspace &workspace, std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("searchAdsPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new HairlineDivider(this));

    m_stack = new QStackedWidget(this);
    // Starts as an empty holder. refresh puts the campaigns screen in it the first time that state
    // comes up, so a page that stays on the report never builds one.
    m_campaignsSlot = new QWidget(m_stack);
    auto *slotLayout = new QVBoxLayout(m_campaignsSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_campaignsSlot);
    m_connectPrompt = buildConnectPrompt();
    m_stack->addWidget(m_connectPrompt);
    m_data = buildDataColumn();
    m_stack->addWidget(m_data);
    m_loading = new QWidget(m_stack);
    {
        auto *v = new QVBoxLayout(m_loading);
        v->setContentsMargins(40, 40, 40, 40);
        v->setSpacing(12);
        v->addStretch(1);
        v->addWidget(new MiniSpinner(m_loading, 20), 0, Qt::AlignHCenter);
        v->addWidget(adsLabel(tr("Reading your campaigns…"), Typography::systemFont(12),
                              Palette::secondary(palette()), m_loading),
                     0, Qt::AlignHCenter);
        v->addStretch(1);
    }
    m_stack->addWidget(m_loading);
    m_noActivity = centredMessage(QStringLiteral("chart.bar"), 34, Palette::tertiary(palette()),
                                  tr("No campaign activity here"), Typography::systemFont(14, QFont::DemiBold),
                                  tr("There is no search-term data for campaigns in this storefront over the last 30 days."),
                                  340, m_stack);
    m_noActivity->layout()->setContentsMargins(40, 40, 40, 40);
    m_noActivity->layout()->setSpacing(12);
    m_stack->addWidget(m_noActivity);
    column->addWidget(m_stack, 1);

    SearchAds::ASAStore &asa = m_workspace.asa;
    // The four signals share one signature, so a single loop can connect them. They start no read:
    // refresh asks the store again whether it is connected and which organisations it has.
    for (auto signal : {&SearchAds::ASAStore::enabledChanged, &SearchAds::ASAStore::stateChanged,
                        &SearchAds::ASAStore::credentialsChanged, &SearchAds::ASAStore::orgsChanged})
        connect(&asa, signal, this, &SearchAdsView::refresh);
    // Another account's figures are another account's: the page reads again.
    connect(&asa, &SearchAds::ASAStore::accountChanged, this, [this] {
        // The counter moves on so that a read still running for the former account fails the check
        // in load and cannot bring its figures back. That read then returns without clearing the
        // loading flag, so the flag is cleared here.
        m_perf.reset();
        ++m_loadGeneration;
        m_isLoading = false;
        rebuildData();
        if (m_appeared)
            startLoad(false);
    });
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &SearchAdsView::countryChanged);
    // Keywords decide the organic ranks and the act cards, not the ad figures, so the result
    // already held is joined with them again and no read is needed.
    connect(&m_workspace.store, &Store::AppStore::keywordsRevisionChanged, this, &SearchAdsView::rebuildData);
    // Sets the first state from the store as it is now; it needs all the widgets above to exist.
    refresh();
}

SearchAdsView::~SearchAdsView() = default;

// Title on the left, controls on the right. The reading label, sort and refresh buttons get their
// visibility from refresh, not here.
QWidget *SearchAdsView::buildToolbar()
{
    m_toolbarRow = new QWidget(this);
    m_toolbarRow->setObjectName(QStringLiteral("searchAdsToolbar"));
    m_toolbarRow->setFixedHeight(52);
    auto *row = new QHBoxLayout(m_toolbarRow);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(10);
    auto *header = new QHBoxLayout;
    header->setSpacing(9);
    header->addWidget(symbolLabel(QStringLiteral("megaphone.fill"), 13, asaBlue(), m_toolbarRow));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(adsLabel(tr("Search Ads"), Typography::systemFont(13, QFont::Bold), Palette::primary(palette()),
                               m_toolbarRow));
    m_subtitle = adsLabel(QString(), Typography::systemFont(10.5), Palette::secondary(palette()), m_toolbarRow);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    row->addLayout(header);
    row->addStretch(1);

    QList<WorkspaceSegmentedControl::Option> options;
    for (const Section section : SearchAdsReport::allSections())
        options.append({QVariant(int(section)), SearchAdsReport::rawValue(section)});
    m_sectionPicker = new WorkspaceSegmentedControl(options, QVariant(int(m_section)), 210, m_toolbarRow);
    // setSection also writes the selection back to the picker. Its test for an unchanged section
    // ends the round trip if the picker signals again.
    connect(m_sectionPicker, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setSection(Section(value.toInt())); });
    row->addWidget(m_sectionPicker);
    m_reading = new LoadingStatusLabel(tr("Reading reports"), m_toolbarRow);
    row->addWidget(m_reading);
    m_countryPicker = new CountryPicker(m_workspace, m_toolbarRow);
    row->addWidget(m_countryPicker);
    m_sortButton = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.up.arrow.down"), m_toolbarRow);
    m_sortButton->setToolTip(tr("Sort"));
    // The tick is taken from m_sort when the builder runs, not when the button is made. The group
    // belongs to the menu and goes with it; being exclusive, it keeps one order ticked at a time.
    m_sortButton->setMenuBuilder([this](QMenu &menu) {
        menu.addSection(tr("Sort"));
        auto *group = new QActionGroup(&menu);
        for (const Sort sort : SearchAdsReport::allSorts()) {
            QAction *action = menu.addAction(SearchAdsReport::rawValue(sort));
            action->setCheckable(true);
            action->setChecked(sort == m_sort);
            group->addAction(action);
            // sort is captured by value because the loop variable is gone by the time an action is
            // triggered.
            connect(action, &QAction::triggered, this, [this, sort] { setSort(sort); });
        }
    });
    row->addWidget(m_sortButton);
    m_refreshButton = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise"), m_toolbarRow);
    m_refreshButton->setToolTip(tr("Read the reports again"));
    // The one caller here that passes true; first show, storefront and account changes pass false.
    // load hands the flag on to the store.
    connect(m_refreshButton, &QAbstractButton::clicked, this, [this] { startLoad(true); });
    row->addWidget(m_refreshButton);
    return m_toolbarRow;
}

QWidget *SearchAdsView::buildConnectPrompt()
{
    auto *box = new QWidget(this);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(40, 40, 40, 40);
    v->setSpacing(12);
    v->addStretch(1);
    v->addWidget(symbolLabel(QStringLiteral("megaphone"), 42, asaBlue(), box), 0, Qt::AlignHCenter);
    v->addWidget(adsLabel(tr("Connect Apple Search Ads"), Typography::systemFont(20, QFont::Bold),
                          Palette::primary(palette()), box),
                 0, Qt::AlignHCenter);
    v->addWidget(wrappingLabel(tr("See exactly where your ad budget performs and where it is wasted, then turn your "
                                  "keyword research into smarter bids. Connect your Apple Ads account to begin."),
                               Typography::systemFont(13), Palette::secondary(palette()), box, 430, true),
                 0, Qt::AlignHCenter);
    auto *connectButton = new SheetButton(tr("Connect in Settings"), SheetButton::Look::prominent, PaletteRole::accent, box);
    connectButton->setSymbol(QStringLiteral("gearshape"));
    m_connectButton = connectButton;
    connect(m_connectButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a page made without the callback ignores the
        // click.
        if (m_openSettings)
            m_openSettings();
    });
    v->addWidget(m_connectButton, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return box;
}

QWidget *SearchAdsView::buildDataColumn()
{
    auto *scroll = new QScrollArea(this);
    scroll->setAccessibleName(tr("Apple Search Ads"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the width left for the content the same for short and long
    // tables, so the columns don't shift when the number of rows changes.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *content = new QWidget(scroll);
    content->setBackgroundRole(QPalette::Base);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(22);
    auto *totals = new QGridLayout;
    totals->setSpacing(12);
    // The cards are made once and refilled by position in rebuildData, so
    // SearchAdsReport::statCards has to return at least as many texts as there are cards here.
    for (int i = 0; i < 4; ++i) {
        auto *card = new StatCard(content);
        m_statCards.append(card);
        totals->addWidget(card, 0, i);
        totals->setColumnStretch(i, 1);
    }
    v->addLayout(totals);
    // Holds the heading and the grid together, so hiding this one widget removes both when there
    // are no cards.
    m_actBlock = new QWidget(content);
    auto *act = new QVBoxLayout(m_actBlock);
    act->setContentsMargins(0, 0, 0, 0);
    act->setSpacing(10);
    act->addWidget(adsLabel(tr("Where to act"), Typography::systemFont(13, QFont::DemiBold), Palette::primary(palette()),
                            m_actBlock));
    m_actGrid = new QGridLayout;
    m_actGrid->setSpacing(12);
    // All three columns stretch equally whether filled or not, so a single card takes about a
    // third of the row instead of all of it.
    for (int i = 0; i < 3; ++i)
        m_actGrid->setColumnStretch(i, 1);
    act->addLayout(m_actGrid);
    v->addWidget(m_actBlock);
    m_table = new SearchTermTable(content);
    v->addWidget(m_table);
    v->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

bool SearchAdsView::isConnected() const
{
    return adsUsable(m_workspace.asa);
}

// Worked out on each call and never stored, so it can't fall behind the members it is made from.
SearchAdsReport::PageState SearchAdsView::state() const
{
    return SearchAdsReport::pageState(m_section, isConnected(), m_perf, m_isLoading);
}

// Fetches all keywords again on each call. rebuildData calls it once per pass and gives the same
// result to the act cards and the table, so the two agree.
SearchAdsReport::TrackedByTerm SearchAdsView::trackedByTerm() const
{
    return SearchAdsReport::trackedByTerm(m_workspace.store.context().fetchAllKeywords(),
                                          m_workspace.store.selectedCountry().code);
}

void SearchAdsView::setSection(Section section)
{
    if (section == m_section)
        return;
    // Set before the picker is told, so a signal sent back by the picker finds the section
    // unchanged and stops. The figures don't depend on the section, hence refresh and not
    // rebuildData.
    m_section = section;
    m_sectionPicker->setSelection(QVariant(int(section)));
    refresh();
}

void SearchAdsView::setSort(Sort sort)
{
    if (sort == m_sort)
        return;
    m_sort = sort;
    // Reorders the terms already held; no read is started.
    rebuildData();
}

QString SearchAdsView::subtitleText() const
{
    return m_subtitle->text();
}

bool SearchAdsView::showsReadingReports() const
{
    // isHidden reports the widget's own flag, while isVisible would also be false whenever the
    // window is not on screen.
    return !m_reading->isHidden();
}

bool SearchAdsView::showsSortAndRefresh() const
{
    // refresh gives the sort and refresh buttons the same visibility, so one answers for both.
    return !m_sortButton->isHidden();
}

bool SearchAdsView::refreshEnabled() const
{
    return m_refreshButton->isEnabled();
}

CampaignsView *SearchAdsView::campaignsView() const
{
    // Null until the campaigns state has been shown once.
    return m_campaigns.data();
}

QWidget *SearchAdsView::currentStateWidget() const
{
    return m_stack->currentWidget();
}

void SearchAdsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the page returns to view; only the first one starts a read.
    if (m_appeared)
        return;
    m_appeared = true;
    // Remembered so that countryChanged can tell a real change of storefront from a signal that
    // repeats the same one.
    m_loadedCode = m_workspace.store.selectedCountry().code;
    startLoad(false);
}

void SearchAdsView::countryChanged()
{
    const QString code = m_workspace.store.selectedCountry().code;
    // Runs before the test below because the subtitle and the organic ranks depend on the
    // storefront even when no read follows. Before the first show no read is needed: showEvent
    // takes whichever storefront is selected by then.
    rebuildData();
    if (!m_appeared || code == m_loadedCode)
        return;
    m_loadedCode = code;
    startLoad(false);
}

void SearchAdsView::startLoad(bool force)
{
    // The coroutine starts running at the call and carries on after its task handle is dropped, so
    // callers never wait for the read.
    QCoro::Task<> task = load(force);
    Q_UNUSED(task);
}

QCoro::Task<> SearchAdsView::load(bool force)
{
    if (!isConnected())
        co_return;
    // Each read takes its own number. If read 1 is still waiting when read 2 starts, the counter
    // is 2; read 1 resumes, finds 1 against 2 and leaves, and read 2 stores its result in
    // whichever order they finish.
    const quint64 generation = ++m_loadGeneration;
    m_isLoading = true;
    // Shows the loading state before the coroutine suspends.
    refresh();
    const QString code = m_workspace.store.selectedCountry().code;
    // The widget can be destroyed while the read is waiting. The guard lives in the coroutine's
    // own frame, so it can still be tested then; it has to be tested before m_loadGeneration,
    // which is a member of the widget.
    QPointer<SearchAdsView> self(this);
    SearchAds::ASAStore &asa = m_workspace.asa;
    QCoro::Task<std::optional<SearchAds::SearchAdsPerformance>> read = asa.performance(code, force);
    std::optional<SearchAds::SearchAdsPerformance> result = co_await read;
    // The page closed, or a newer read (another storefront, a refresh) has started: that one
    // writes the page.
    if (!self || generation != m_loadGeneration)
        co_return;
    // An empty result replaces earlier figures too. The flag is cleared only past the check above,
    // so a superseded read can't end the loading state of the one still running.
    m_perf = std::move(result);
    m_isLoading = false;
    rebuildData();
}

void SearchAdsView::rebuildData()
{
    // Without a result, or with one that has no terms, the cards and the table are left as they
    // are and only refresh runs.
    if (m_perf && !m_perf->terms.isEmpty()) {
        const SearchAdsReport::TrackedByTerm tracked = trackedByTerm();
        const QList<SearchAdsReport::StatCardText> cards = SearchAdsReport::statCards(*m_perf);
        for (int i = 0; i < m_statCards.size(); ++i)
            m_statCards.at(i)->setCard(cards.at(i));
        const QList<SearchAdsReport::ActCard> actCards =
            SearchAdsReport::whereToActCards(m_perf->terms, m_perf->currency, tracked);
        // Equal cards keep their widgets, so a new sort order or a keyword change that doesn't
        // affect them doesn't build them again.
        if (actCards != m_actCards || m_actGrid->count() == 0) {
            // takeAt(0) moves the remaining items up, so the loop empties the grid and ends on
            // null. It hands over the layout item but doesn't delete the widget, hence two
            // deletes, the widget first because it is reached through the item.
            while (QLayoutItem *item = m_actGrid->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            for (int i = 0; i < actCards.size(); ++i)
                m_actGrid->addWidget(new WhereToActCard(actCards.at(i), m_actBlock), 0, i, Qt::AlignTop);
            m_actCards = actCards;
        }
        m_actBlock->setVisible(!actCards.isEmpty());
        // Refilled on every pass, since the order or the ranks may have changed while the cards
        // stayed equal.
        m_table->setTerms(m_perf->terms, m_perf->currency, tracked, m_sort);
    }
    refresh();
}

// Reads everything it needs afresh and starts no read, so any signal may call it, and calling it
// twice does no harm.
void SearchAdsView::refresh()
{
    const bool connected = isConnected();
    const PageState pageState = state();
    m_subtitle->setText(SearchAdsReport::subtitle(connected, m_workspace.asa.orgs(), m_workspace.asa.orgId(),
                                                  m_workspace.store.selectedCountry().code));
    m_reading->setVisible(m_isLoading && m_section == Section::report);
    // Both buttons need figures to work on, so they stay hidden until a read has delivered some.
    // During a later read the refresh button stays in place but is disabled, which prevents a
    // second forced read from it.
    const bool sortAndRefresh = connected && m_perf && m_section == Section::report;
    m_sortButton->setVisible(sortAndRefresh);
    m_refreshButton->setVisible(sortAndRefresh);
    m_refreshButton->setEnabled(!m_isLoading);
    switch (pageState) {
    case PageState::campaigns:
        // Built on first need and kept, so switching sections back and forth returns to the same
        // screen. The QPointer turns null if the screen is destroyed, and a new one is then made.
        if (!m_campaigns) {
            m_campaigns = new CampaignsView(m_workspace, m_campaignsSlot);
            m_campaignsSlot->layout()->addWidget(m_campaigns);
        }
        m_stack->setCurrentWidget(m_campaignsSlot);
        break;
    case PageState::connectPrompt:
        m_stack->setCurrentWidget(m_connectPrompt);
        break;
    case PageState::data:
        m_stack->setCurrentWidget(m_data);
        break;
    case PageState::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case PageState::noActivity:
        m_stack->setCurrentWidget(m_noActivity);
        break;
    }
}

} // namespace Velmora::Views
