/*
 * Loads a top chart for the chosen country, genre and feed and shows it as apps or as keywords. A
 * changed choice reaches choicesChanged(), which starts load() while the page is on screen and
 * then calls refresh(). Each load takes a new generation number and starts the coroutine run(),
 * whose result is dropped if the number has moved on. refresh() turns the state into widgets and
 * ends in bindRows(), which gives the lazy lists their ids and refills existing rows. Showing the
 * page starts a load and hiding it ends one.
 */
#include "Views/Trending/TrendingChartsView.h"

#include "Research/ChartStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/CountryPicker.h"
#include "Views/Chrome/ToolbarButton.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/StateLabels.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"
#include "Views/Trending/ChartColumnTitles.h"
#include "Views/Trending/ChartKeywordRow.h"
#include "Views/Trending/GenreMenuButton.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The place of one chart app in the lazy list. A ranked app row is made for one app, so the slot
// makes a new row whenever the place shows another app, rank or target.
class ChartAppSlot final : public QWidget
{
public:
    // Begins with no row; row() is null until the first showApp().
    ChartAppSlot(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                 RankedAppRow::OpenAction onOpen, QWidget *parent)
        : QWidget(parent), m_workspace(workspace), m_clipboard(std::move(clipboard)), m_onOpen(std::move(onOpen))
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }

    void showApp(int rank, const Model::AppStoreApp &app, Model::TrackedApp *target)
    {
        // bindRows() calls this for existing slots on each refresh, so an unchanged place keeps
        // its row, and with it whatever state the row has.
        if (m_row && m_row->app() == app && m_rank == rank && m_target == target)
            return;
        // Deleting the old row also takes it out of the layout and clears the guarded pointer; on
        // the first call there is none and nothing happens.
        delete m_row;
        m_rank = rank;
        m_target = target;
        RankedAppRow::Config config;
        config.rank = rank;
        config.app = app;
        config.targetApp = target;
        config.isOwnApp = false;
        config.showsMeta = true;
        config.onOpen = m_onOpen;
        m_row = new RankedAppRow(m_workspace, m_clipboard, std::move(config), this);
        layout()->addWidget(m_row);
        // The slot may be visible already, and a child added then stays hidden until shown.
        m_row->show();
    }
    RankedAppRow *row() const { return m_row; }

private:
    Store::Workspace &m_workspace;
    std::shared_ptr<Store::KeywordClipboard> m_clipboard;
    RankedAppRow::OpenAction m_onOpen;
    QPointer<RankedAppRow> m_row;
    int m_rank = 0;
    QPointer<Model::TrackedApp> m_target;
};

// A column centred in the whole area, its parts stacked with the spacing given.
QVBoxLayout *centredColumn(QWidget *area, int spacing)
{
    // Adds just the upper stretch. The caller must add a closing one after its parts, or they sink
    // to the bottom.
    auto *column = new QVBoxLayout(area);
    column->setSpacing(spacing);
    column->addStretch(1);
    return column;
}

LazyRowList *rowList(int rowHeight, QWidget *parent)
{
    auto *list = new LazyRowList(rowHeight, parent);
    list->setFrameShape(QFrame::NoFrame);
    // The bar is there whether or not the rows overflow, so the row width does not depend on the
    // number of rows.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return list;
}

} // namespace

// The text is both the first part of loadKey() and the caption of the mode's segment, so a change
// here alters both.
QString TrendingChartsView::rawValue(Mode mode)
{
    return mode == Mode::apps ? QStringLiteral("Apps") : QStringLiteral("Keywords");
}

const QList<TrendingChartsView::Mode> &TrendingChartsView::allModes()
{
    static const QList<Mode> modes{Mode::apps, Mode::keywords};
    return modes;
}

// Names a load by everything that selects its result. For apps, country us and genre 7 the key
// begins with "Apps|us|" and ends with "|7", so a change in one part gives another key.
QString TrendingChartsView::loadKey(Mode mode, const QString &countryCode, Model::ChartFeed feed, int genreId)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(rawValue(mode), countryCode, Model::chartFeedRawValue(feed), QString::number(genreId));
}

// The loading page is for an empty list alone. A reload over 100 rows keeps showing them, a first
// load shows the spinner, and a finished load without rows shows the empty page.
TrendingChartsView::Content TrendingChartsView::content(bool isLoading, bool listEmpty)
{
    if (isLoading && listEmpty)
        return Content::loading;
    return listEmpty ? Content::empty : Content::list;
}

TrendingChartsView::TrendingChartsView(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                                       QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_clipboard(std::move(clipboard)), m_genre(Model::AppGenre::all().first())
{
    setObjectName(QStringLiteral("trendingChartsPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(new HairlineDivider(this));

    auto *page = new QWidget(this);
    page->setMinimumSize(minimumWidth, minimumHeight);
    auto *pageColumn = new QVBoxLayout(page);
    pageColumn->setContentsMargins(0, 0, 0, 0);
    pageColumn->setSpacing(0);
    pageColumn->addWidget(buildHeader());
    pageColumn->addWidget(new HairlineDivider(page));
    m_stack = new QStackedWidget(page);
    m_stack->addWidget(buildLoading());
    m_stack->addWidget(buildEmpty());
    m_stack->addWidget(buildAppList());
    m_stack->addWidget(buildKeywordList());
    pageColumn->addWidget(m_stack, 1);
    column->addWidget(page, 1);

    // The country is part of the load key, so its change may start a load. The selected app is
    // merely the rows' target, so its change rebinds them and leaves the chart as it is.
    Store::AppStore &store = m_workspace.store;
    connect(&store, &Store::AppStore::selectedCountryChanged, this, &TrendingChartsView::choicesChanged);
    connect(&store, &Store::AppStore::selectedAppChanged, this, &TrendingChartsView::bindRows);
    // Writes to widgets made by all the build methods, so it must follow them. No load starts
    // here; the first one waits for showEvent().
    refresh();
}

TrendingChartsView::~TrendingChartsView()
{
    // Closed while on screen (its window went): the warm-up it started goes with it.
    if (m_onScreen)
        stopWarmup();
}

QWidget *TrendingChartsView::buildToolbar()
{
    m_toolbarRow = new QWidget(this);
    m_toolbarRow->setObjectName(QStringLiteral("trendingChartsToolbar"));
    m_toolbarRow->setFixedHeight(52);
    auto *row = new QHBoxLayout(m_toolbarRow);
    row->setContentsMargins(16, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(new ThemedLabel(tr("App Store Trending"), 13, QFont::Bold, PaletteRole::primary, m_toolbarRow), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    m_countryPicker = new CountryPicker(m_workspace, m_toolbarRow);
    row->addWidget(m_countryPicker, 0, Qt::AlignVCenter);
    m_refresh = new ToolbarButton(ToolbarButton::Label::symbol, QStringLiteral("arrow.clockwise"), m_toolbarRow);
    m_refresh->setToolTip(tr("Refresh"));
    m_refresh->setAccessibleName(tr("Refresh"));
    // The one place that forces a load, even though the choices are the same as before.
    connect(m_refresh, &QAbstractButton::clicked, this, [this] { load(true); });
    row->addWidget(m_refresh, 0, Qt::AlignVCenter);
    return m_toolbarRow;
}

QWidget *TrendingChartsView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);

    QList<WorkspaceSegmentedControl::Option> modes;
    // The control carries each mode as an int inside a QVariant, and the handler below casts it
    // back, so both sides must keep using the enum's value.
    for (const Mode mode : allModes())
        modes.append({QVariant(int(mode)), rawValue(mode)});
    m_modeControl = new WorkspaceSegmentedControl(modes, QVariant(int(m_mode)), 150, header);
    connect(m_modeControl, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setMode(Mode(value.toInt())); });
    row->addWidget(m_modeControl, 0, Qt::AlignVCenter);

    m_genreMenu = new GenreMenuButton(m_genre, header);
    connect(m_genreMenu, &GenreMenuButton::genreChosen, this, &TrendingChartsView::setGenre);
    row->addWidget(m_genreMenu, 0, Qt::AlignVCenter);

    const QList<WorkspaceSegmentedControl::Option> feeds{
        {QVariant(int(Model::ChartFeed::free)), tr("Top Free")},
        {QVariant(int(Model::ChartFeed::paid)), tr("Top Paid")},
        {QVariant(int(Model::ChartFeed::grossing)), tr("Top Grossing")},
    };
    m_feedControl = new WorkspaceSegmentedControl(feeds, QVariant(int(m_feed)), 280, header);
    connect(m_feedControl, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setFeed(Model::ChartFeed(value.toInt())); });
    row->addWidget(m_feedControl, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_status = new LoadingStatusLabel(QString(), header);
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    m_count = new TextCell(QString(), Typography::systemFont(11), PaletteRole::secondary, header);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    return header;
}

QWidget *TrendingChartsView::buildLoading()
{
    m_loading = new QWidget(this);
    QVBoxLayout *column = centredColumn(m_loading, 10);
    column->addWidget(new MiniSpinner(m_loading, 20), 0, Qt::AlignHCenter);
    m_loadingText = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, m_loading);
    column->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_loading;
}

QWidget *TrendingChartsView::buildEmpty()
{
    m_empty = new QWidget(this);
    QVBoxLayout *column = centredColumn(m_empty, 8);
    // Both symbols share the column and refresh() shows the one for the current mode; the hidden
    // one takes no room.
    m_emptyAppsSymbol = symbolLabel(QStringLiteral("chart.bar"), 34, m_empty);
    m_emptyKeywordsSymbol = symbolLabel(QStringLiteral("character.cursor.ibeam"), 34, m_empty);
    column->addWidget(m_emptyAppsSymbol, 0, Qt::AlignHCenter);
    column->addWidget(m_emptyKeywordsSymbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new ThemedLabel(QString(), 14, QFont::DemiBold, PaletteRole::primary, m_empty);
    column->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_empty;
}

QWidget *TrendingChartsView::buildAppList()
{
    m_appTable = new QWidget(this);
    auto *column = new QVBoxLayout(m_appTable);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ChartColumnTitles(ChartColumnTitles::Table::apps, m_appTable));
    m_appList = rowList(RankedAppRow::rowHeight, m_appTable);
    m_appList->setAccessibleName(tr("Top apps"));
    // The list gets an empty slot here and has it filled by the binder below. The binder's cast
    // relies on this factory making nothing but ChartAppSlot.
    m_appList->setFactory([this](QWidget *parent) -> QWidget * {
        return new ChartAppSlot(m_workspace, m_clipboard,
                                [this](const Model::AppStoreApp &app) { openProfile(app); }, parent);
    });
    // Ids are track ids, looked up to find the app's place. An id that is not in the latest chart
    // gives -1 and leaves the slot alone; place 0 is shown as rank 1.
    m_appList->setBinder([this](QWidget *slot, qint64 id) {
        const int place = m_appPlaces.value(id, -1);
        if (place >= 0)
            static_cast<ChartAppSlot *>(slot)->showApp(place + 1, m_apps.at(place), m_workspace.store.selectedApp());
    });
    column->addWidget(m_appList, 1);
    return m_appTable;
}

QWidget *TrendingChartsView::buildKeywordList()
{
    m_keywordTable = new QWidget(this);
    auto *column = new QVBoxLayout(m_keywordTable);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new ChartColumnTitles(ChartColumnTitles::Table::keywords, m_keywordTable));
    m_keywordList = rowList(ChartColumns::keywordRowHeight, m_keywordTable);
    m_keywordList->setAccessibleName(tr("Chart keywords"));
    Store::AppStore *store = &m_workspace.store;
    m_keywordList->setFactory([store](QWidget *parent) -> QWidget * { return new ChartKeywordRow(*store, parent); });
    // Here the id is the place itself, so id 4 shows the fifth keyword with rank 5. The range
    // check covers an id from a longer, earlier list.
    m_keywordList->setBinder([this](QWidget *row, qint64 id) {
        if (id >= 0 && id < m_keywords.size())
            static_cast<ChartKeywordRow *>(row)->setEntry(int(id) + 1, m_keywords.at(id), m_workspace.store.selectedApp());
    });
    column->addWidget(m_keywordList, 1);
    return m_keywordTable;
}

QString TrendingChartsView::key() const
{
    return loadKey(m_mode, m_workspace.store.selectedCountry().code, m_feed, m_genre.id);
}

void TrendingChartsView::setMode(Mode mode)
{
    // Comes before the early return so the control agrees with the mode even when the call did not
    // come from a click on it.
    m_modeControl->setSelection(QVariant(int(mode)));
    if (mode == m_mode)
        return;
    m_mode = mode;
    // The other mode's list stays as it was; this one shows what it last held while it loads.
    choicesChanged();
}

void TrendingChartsView::setGenre(const Model::AppGenre &genre)
{
    // A choice from the menu has already changed the button, and setting it again would build
    // another label for nothing.
    if (m_genreMenu->genre() != genre)
        m_genreMenu->setGenre(genre);
    if (genre == m_genre)
        return;
    m_genre = genre;
    choicesChanged();
}

void TrendingChartsView::setFeed(Model::ChartFeed feed)
{
    m_feedControl->setSelection(QVariant(int(feed)));
    if (feed == m_feed)
        return;
    m_feed = feed;
    choicesChanged();
}

// Off screen this just redraws, and showEvent() later loads with the choices in force by then. A
// signal that leaves the key as it was starts no second load.
void TrendingChartsView::choicesChanged()
{
    // A new key starts its own load at once, whatever is still running.
    if (m_onScreen && key() != m_startedKey)
        load(false);
    refresh();
}

void TrendingChartsView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a minimized window is restored, and
    // start no load. The flag keeps a repeated show from loading twice.
    if (event->spontaneous() || m_onScreen)
        return;
    m_onScreen = true;
    load(false);
}

void TrendingChartsView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Minimizing the window is spontaneous too, so a load in progress carries on through it.
    if (event->spontaneous() || !m_onScreen)
        return;
    // Leaving the page ends its load (a late answer writes nothing) and the profile warm-up.
    m_onScreen = false;
    // The coroutine is not cancelled. The new number makes its finish method return early, which
    // is why the loading flag has to be cleared here.
    ++m_generation;
    m_isLoading = false;
    m_startedKey.clear();
    stopWarmup();
    refresh();
}

// The warm-up belongs to the workspace's chart store, not to this page, so it has to be stopped
// explicitly: on hiding, on destruction and when a keyword load begins.
void TrendingChartsView::stopWarmup()
{
    m_workspace.charts.clearWarmupTask();
}

void TrendingChartsView::load(bool force)
{
    // A QCoro task runs as soon as it is called and may reach its finish method before load()
    // returns. Number, flag, key and refresh() therefore come before run(); set afterwards, they
    // could mark a finished load as still running.
    const quint64 generation = ++m_generation;
    m_isLoading = true;
    m_startedKey = key();
    if (m_mode == Mode::keywords)
        stopWarmup();
    refresh();
    run(QPointer<TrendingChartsView>(this), QPointer<Research::ChartStore>(&m_workspace.charts), generation, m_mode,
        m_feed, m_genre.id, force);
}

// Page and chart store may both be deleted during the wait, so the coroutine works through guarded
// pointers and takes the choices by value. It must not touch the page without testing self after
// each co_await.
QCoro::Task<> TrendingChartsView::run(QPointer<TrendingChartsView> self, QPointer<Research::ChartStore> charts,
                                      quint64 generation, Mode mode, Model::ChartFeed feed, int genreId, bool force)
{
    if (!charts)
        co_return;
    if (mode == Mode::keywords) {
        auto reading = charts->trendingKeywords(feed, genreId, force);
        const QList<Research::KeywordSuggestion> keywords = co_await reading;
        if (self)
            self->finishKeywords(generation, keywords);
    } else {
        auto charting = charts->topChart(feed, genreId, force, 0, std::nullopt,
                                         Support::FetchContext::forUser("TrendingChartsView.topChart"));
        const QList<Model::AppStoreApp> apps = co_await charting;
        // The store is tested as well, because finishApps() calls it to warm the profiles;
        // finishKeywords() does not use it.
        if (self && charts)
            self->finishApps(generation, apps);
    }
}

void TrendingChartsView::finishApps(quint64 generation, const QList<Model::AppStoreApp> &apps)
{
    // If load 7 is running and a new genre starts load 8, the answer to 7 stops here. It leaves
    // the loading flag alone, since that now belongs to load 8.
    if (generation != m_generation)
        return;
    m_apps = apps;
    // The places index into m_apps, so the two must be replaced together. If a track id came
    // twice, the later place would win.
    m_appPlaces.clear();
    for (qsizetype place = 0; place < m_apps.size(); ++place)
        m_appPlaces.insert(m_apps.at(place).trackId, int(place));
    // Runs after the generation test, so a dropped answer starts no warm-up.
    m_workspace.charts.warmChartProfiles(m_apps, warmedProfiles);
    m_isLoading = false;
    refresh();
}

void TrendingChartsView::finishKeywords(quint64 generation, const QList<Research::KeywordSuggestion> &keywords)
{
    // The mode needs no test of its own: on screen a mode change starts a load, and hiding the
    // page raises the number too, so a matching number means the same mode.
    if (generation != m_generation)
        return;
    m_keywords = keywords;
    m_isLoading = false;
    refresh();
}

void TrendingChartsView::openProfile(const Model::AppStoreApp &app)
{
    // A further click is ignored while a sheet is open. Closing the sheet deletes it.
    if (m_profileSheet)
        return;
    m_profileSheet = new AppKeywordProfileSheet(m_workspace, app, this);
    m_profileSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_profileSheet->open();
}

AppKeywordProfileSheet *TrendingChartsView::profileSheet() const
{
    return m_profileSheet;
}

// Null if the list has no widget for this id, as for a row out of view, or if its slot has not
// been filled yet.
RankedAppRow *TrendingChartsView::appRow(qint64 trackId) const
{
    auto *slot = static_cast<ChartAppSlot *>(m_appList->rowWidget(trackId));
    return slot ? slot->row() : nullptr;
}

ChartKeywordRow *TrendingChartsView::keywordRow(const QString &term) const
{
    // The list knows keyword rows by place, so the term is searched for first; with equal terms
    // the first place counts.
    for (qsizetype place = 0; place < m_keywords.size(); ++place) {
        if (m_keywords.at(place).text == term)
            return static_cast<ChartKeywordRow *>(m_keywordList->rowWidget(place));
    }
    return nullptr;
}

// Derives all visible state from the mode, the two lists and the loading flag, so it can be called
// after a change to one of them and repeated without harm.
void TrendingChartsView::refresh()
{
    const bool apps = m_mode == Mode::apps;
    const qsizetype count = apps ? m_apps.size() : m_keywords.size();
    // Blocks a second forced load while one is running; mode, genre, feed and country can still be
    // changed and replace it.
    m_refresh->setEnabled(!m_isLoading);
    m_status->setText(apps ? tr("Updating chart") : tr("Reading keywords"));
    m_status->setVisible(m_isLoading);
    m_count->setText(apps ? tr("%1 apps").arg(count) : tr("%1 keywords").arg(count));
    // Follows the rows rather than the load, so the old count stays beside the status text during
    // a reload.
    m_count->setVisible(count > 0);

    m_shown = content(m_isLoading, count == 0);
    switch (m_shown) {
    case Content::loading:
        m_loadingText->setText(apps ? tr("Loading the chart\u2026") : tr("Reading the keywords behind the top apps\u2026"));
        m_stack->setCurrentWidget(m_loading);
        break;
    case Content::empty:
        m_emptyAppsSymbol->setVisible(apps);
        m_emptyKeywordsSymbol->setVisible(!apps);
        m_emptyTitle->setText(apps ? tr("No chart data") : tr("No trending keywords"));
        m_stack->setCurrentWidget(m_empty);
        break;
    case Content::list:
        m_stack->setCurrentWidget(apps ? m_appTable : m_keywordTable);
        break;
    }
    bindRows();
}

// Updates both lists, including the one not on show, so switching modes finds its rows in step
// with the data.
void TrendingChartsView::bindRows()
{
    QList<qint64> appIds;
    for (const Model::AppStoreApp &app : std::as_const(m_apps))
        appIds.append(app.trackId);
    m_appList->setRowIds(appIds);
    QList<qint64> keywordIds;
    // Places serve as ids here, where apps use track ids. After 20 keywords are replaced by 20
    // others the ids are still 0 to 19, so they say nothing of the new texts and the loop below
    // must compare the entries.
    for (qsizetype place = 0; place < m_keywords.size(); ++place)
        keywordIds.append(place);
    m_keywordList->setRowIds(keywordIds);

    // Rows that stay in view show their place's latest entry and the current target.
    Model::TrackedApp *target = m_workspace.store.selectedApp();
    for (const qint64 id : m_appList->rowIds()) {
        const int place = m_appPlaces.value(id, -1);
        // An id without a widget is skipped; the binder fills its slot once the list makes one.
        // showApp() itself decides whether anything changed.
        if (auto *slot = static_cast<ChartAppSlot *>(m_appList->rowWidget(id)); slot && place >= 0)
            slot->showApp(place + 1, m_apps.at(place), target);
    }
    for (const qint64 id : m_keywordList->rowIds()) {
        auto *row = static_cast<ChartKeywordRow *>(m_keywordList->rowWidget(id));
        // The ids were just made from m_keywords, so at(id) is in range. A row is refilled if its
        // suggestion, rank or target differs; a row not yet filled has rank 0 and so differs at
        // any place.
        if (row && (row->suggestion() != m_keywords.at(id) || row->rank() != id + 1 || row->target() != target))
            row->setEntry(int(id) + 1, m_keywords.at(id), target);
    }
}

} // namespace Velmora::Views
