/*
 * Shows the keywords an app ranks for and lets the user add them all to the selected app or start
 * tracking the app itself. The first show starts the load; growing profiles and the final one pass
 * through setRanks(), which replaces the ranks, matches the rows to them in syncRows() and then
 * calls refresh(). Visibility and footer texts are worked out anew in refresh(), which the store's
 * app signals trigger as well. The load may outlive the sheet, so its callbacks are guarded
 * against a sheet that is gone.
 */
#include "Views/Rankings/AppKeywordProfileSheet.h"

#include "Model/TrackedApp.h"
#include "Research/ChartStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/ProfileRow.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The default loader. The arguments are taken by value because a coroutine goes on after its
// caller has returned, when references could dangle.
QCoro::Task<AppKeywordProfileSheet::Profile> loadDeepProfile(QPointer<Research::ChartStore> charts,
                                                             Model::AppStoreApp app,
                                                             AppKeywordProfileSheet::ProfileUpdate onUpdate)
{
    // With the store gone the load ends at once with an empty profile, which the sheet treats like
    // any other result without terms.
    if (!charts)
        co_return AppKeywordProfileSheet::Profile{};
    auto loading = charts->loadProfile(std::move(app), false, true, std::move(onUpdate),
                                        Support::FetchContext::forUser("AppKeywordProfileSheet.loadProfile"));
    const AppKeywordProfileSheet::Profile profile = co_await loading;
    co_return profile;
}

TextCell *columnTitle(const QString &title, QWidget *parent)
{
    return new TextCell(title, Typography::systemFont(10, QFont::DemiBold), PaletteRole::secondary, parent);
}

} // namespace

// Delegates to the constructor below with a loader bound to the chart store. The QPointer turns
// null if that store is destroyed before the loader is called.
AppKeywordProfileSheet::AppKeywordProfileSheet(Store::Workspace &workspace, const Model::AppStoreApp &app,
                                               QWidget *parent)
    : AppKeywordProfileSheet(workspace, app,
                             [charts = QPointer<Research::ChartStore>(&workspace.charts)](Model::AppStoreApp listing,
                                                                                          ProfileUpdate onUpdate) {
                                 return loadDeepProfile(charts, std::move(listing), std::move(onUpdate));
                             },
                             parent)
{
}

// Takes the loader from outside, so the sheet can be run on any source of profiles. Nothing is
// loaded here; the loader is only kept until the sheet is first shown.
AppKeywordProfileSheet::AppKeywordProfileSheet(Store::Workspace &workspace, const Model::AppStoreApp &app,
                                               ProfileLoader loader, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_app(app), m_loader(std::move(loader))
{
    QVBoxLayout *layout = researchSheetColumn(this, app.trackName, sheetWidth, sheetHeight);
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));

    // Holds three pages, the list, the spinner and the empty note; refresh() picks the one on top.
    m_content = new QStackedWidget(this);
    m_list = buildList();
    m_content->addWidget(m_list);

    m_checkingState = new QWidget(m_content);
    auto *checking = new QVBoxLayout(m_checkingState);
    checking->setSpacing(10);
    checking->addStretch();
    checking->addWidget(new MiniSpinner(m_checkingState, 16), 0, Qt::AlignHCenter);
    checking->addWidget(new TextCell(tr("Checking live rankings… this can take a minute."), Typography::systemFont(12),
                                     PaletteRole::secondary, m_checkingState),
                        0, Qt::AlignHCenter);
    checking->addStretch();
    m_content->addWidget(m_checkingState);

    m_emptyState = new QWidget(m_content);
    auto *empty = new QVBoxLayout(m_emptyState);
    empty->setSpacing(8);
    empty->addStretch();
    empty->addWidget(new SymbolGlyph(QStringLiteral("magnifyingglass"), 30, PaletteRole::tertiary, m_emptyState), 0,
                     Qt::AlignHCenter);
    empty->addWidget(new TextCell(tr("No ranking keywords found"), Typography::systemFont(13), PaletteRole::secondary,
                                  m_emptyState),
                     0, Qt::AlignHCenter);
    auto *hint = new ThemedLabel(tr("This app may rank for terms outside its visible metadata."), 11, QFont::Normal,
                                 PaletteRole::tertiary, m_emptyState);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    // A wrapped label asks for less than its lines need; it takes the whole 320 points instead.
    hint->setFixedWidth(320);
    // Has to follow the text, the wrapping and the width, since the height for 320 depends on all
    // three.
    hint->setMinimumHeight(hint->heightForWidth(320));
    empty->addWidget(hint, 0, Qt::AlignHCenter);
    empty->addStretch();
    m_content->addWidget(m_emptyState);
    layout->addWidget(m_content, 1);

    layout->addWidget(buildFooter());

    Store::AppStore *store = &m_workspace.store;
    // Tracking or deleting an app anywhere can change whether the Track button is needed, so both
    // signals lead to a refresh.
    connect(store, &Store::AppStore::appInserted, this, &AppKeywordProfileSheet::refresh);
    connect(store, &Store::AppStore::appDeleted, this, &AppKeywordProfileSheet::refresh);
    // A new selection also changes which app the rows add to, so they are given the new target
    // before the footer is updated.
    connect(store, &Store::AppStore::selectedAppChanged, this, [this] {
        syncRows();
        refresh();
    });
    // Comes last because refresh() touches the stack, the checking bar, the Track button and the
    // footer, which must all exist by then.
    refresh();
}

AppKeywordProfileSheet::~AppKeywordProfileSheet() = default;

// Maps two flags to four states. Terms found so far win over the spinner: loading with terms gives
// checkingWithTerms, loading without gives checking. An empty result counts as nothingFound only
// once loading is over.
AppKeywordProfileSheet::State AppKeywordProfileSheet::stateOf(bool isLoading, bool hasRanks)
{
    if (isLoading)
        return hasRanks ? State::checkingWithTerms : State::checking;
    return hasRanks ? State::finished : State::nothingFound;
}

QWidget *AppKeywordProfileSheet::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new AppIconView(RankedAppRow::artworkUrl(m_app), 44, 10, m_app.trackName, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch();
    titles->addWidget(new TextCell(m_app.trackName, Typography::systemFont(15, QFont::Bold), PaletteRole::primary, header));
    titles->addWidget(new TextCell(tr("Keywords this app ranks for"), Typography::systemFont(12), PaletteRole::secondary,
                                   header));
    titles->addStretch();
    row->addLayout(titles, 1);

    m_track = new SheetButton(tr("Track"), SheetButton::Look::prominent, PaletteRole::accent, header);
    m_track->setSymbol(QStringLiteral("plus"));
    m_track->setLabelFont(Typography::systemFont(12, QFont::DemiBold));
    // Push buttons in a dialog are auto-default, so a focused one would take over the Enter key;
    // that role is meant for the Add All button in the footer.
    m_track->setAutoDefault(false);
    connect(m_track, &QAbstractButton::clicked, this, &AppKeywordProfileSheet::trackApp);
    row->addWidget(m_track);

    m_close = sheetCloseButton(header);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    row->addWidget(m_close);
    return header;
}

// Builds the page with the rows, which starts with the column titles only. The checking bar sits
// outside the scroll area and so stays in place while the rows move.
QWidget *AppKeywordProfileSheet::buildList()
{
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_checkingBar = new QWidget(list);
    auto *barColumn = new QVBoxLayout(m_checkingBar);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 6, 16, 6);
    bar->addWidget(new LoadingStatusLabel(tr("Still checking live rankings…"), m_checkingBar));
    bar->addStretch();
    barColumn->addLayout(bar);
    barColumn->addWidget(new HairlineDivider(m_checkingBar));
    column->addWidget(m_checkingBar);

    auto *scroll = new QScrollArea(list);
    scroll->setAccessibleName(tr("Ranking keywords"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the host widget follow the width of the viewport; with the horizontal bar switched off,
    // the rows have to fit that width.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_rowsHost = new QWidget(scroll);
    m_rowsLayout = new QVBoxLayout(m_rowsHost);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);

    // The column titles scroll with the rows.
    auto *titles = new QWidget(m_rowsHost);
    auto *titleRow = new QHBoxLayout(titles);
    titleRow->setContentsMargins(16, 6, 16, 6);
    titleRow->setSpacing(12);
    TextCell *position = columnTitle(tr("Pos"), titles);
    position->setFixedWidth(40);
    titleRow->addWidget(position);
    TextCell *keyword = columnTitle(tr("Keyword"), titles);
    keyword->setFixedWidth(150);
    titleRow->addWidget(keyword);
    titleRow->addWidget(columnTitle(tr("Popularity"), titles));
    titleRow->addStretch();
    titleRow->addWidget(columnTitle(tr("Difficulty"), titles));
    // Leaves the width of the rows' track slot free, so the Difficulty title does not stand above
    // the track buttons.
    titleRow->addSpacing(ProfileRow::trackSlotWidth);
    // The titles take index 0 of the layout and the stretch stays at the end. The rows go in
    // between, which is why syncRows() starts inserting at 1.
    m_rowsLayout->addWidget(titles);
    m_rowsLayout->addStretch();
    scroll->setWidget(m_rowsHost);
    column->addWidget(scroll, 1);
    return list;
}

// The count and the button start without text; refresh() fills them in and hides the whole footer
// while there is nothing to add or no app to add to.
QWidget *AppKeywordProfileSheet::buildFooter()
{
    m_footer = new QWidget(this);
    auto *column = new QVBoxLayout(m_footer);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HairlineDivider(m_footer));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 16);
    m_count = new TextCell(QString(), Typography::systemFont(12), PaletteRole::secondary, m_footer);
    row->addWidget(m_count);
    row->addStretch();
    m_addAll = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, m_footer);
    // Makes Enter in the sheet press this button.
    m_addAll->setDefault(true);
    connect(m_addAll, &QAbstractButton::clicked, this, &AppKeywordProfileSheet::addAll);
    row->addWidget(m_addAll);
    column->addLayout(row);
    return m_footer;
}

// A dialog gets a show event each time it is shown again, so the flag limits the load to the first
// one.
void AppKeywordProfileSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_started) {
        m_started = true;
        startLoad();
    }
}

void AppKeywordProfileSheet::startLoad()
{
    // Set before the loader is called, because updates are dropped while this is false and a
    // loader may report right away. The refresh then brings up the spinner.
    m_loading = true;
    refresh();
    // The load belongs to the store and runs on when the sheet closes; what it reports after that
    // goes nowhere.
    QPointer<AppKeywordProfileSheet> self(this);
    // Two checks: the pointer is null once the sheet is destroyed, and m_loading is false once the
    // final profile has arrived, so a late partial one cannot overwrite it.
    ProfileUpdate onUpdate = [self](const Profile &grown) {
        if (self && self->m_loading)
            self->setRanks(grown);
    };
    auto loading = m_loader(m_app, std::move(onUpdate));
    // Tied to this sheet as context, so the callback is not run after the sheet is destroyed.
    QCoro::connect(std::move(loading), this, [this](const Profile &profile) {
        // Cleared before setRanks(), whose refresh would otherwise still show the page as loading.
        m_loading = false;
        setRanks(profile);
    });
}

// Replaces the whole profile; an update carries all terms so far, not just the new ones. The rows
// are matched first, so that refresh() reveals a list that is already up to date.
void AppKeywordProfileSheet::setRanks(const Profile &ranks)
{
    m_ranks = ranks;
    syncRows();
    refresh();
}

// Matches the rows to m_ranks by term and reuses widgets where it can, so a growing profile does
// not rebuild the list. With rows a, b, c and new ranks c, a, d it keeps c and a, creates d,
// deletes b and lays them out as c, a, d. The term is the key, so a profile should name each term
// once.
void AppKeywordProfileSheet::syncRows()
{
    Model::TrackedApp *target = m_workspace.store.selectedApp();
    QHash<QString, ProfileRow *> kept;
    for (const Model::AppKeywordRank &rank : std::as_const(m_ranks)) {
        // Taking the row out of m_rows leaves behind only those whose term is no longer in the
        // profile; the loop further down deletes them.
        ProfileRow *row = m_rows.take(rank.term);
        if (!row) {
            row = new ProfileRow(m_workspace.store, rank, target, m_rowsHost);
        } else {
            row->setRank(rank);
            // A kept row may still point to the app that was selected before.
            row->setTarget(target);
        }
        // Takes a reused row out of its old place so that it can be inserted again in the new
        // order; for a row just created this does nothing.
        m_rowsLayout->removeWidget(row);
        kept.insert(rank.term, row);
    }
    for (ProfileRow *gone : std::as_const(m_rows))
        delete gone;
    m_rows = kept;
    // In delivered order, after the column titles and before the closing stretch.
    int place = 1;
    for (const Model::AppKeywordRank &rank : std::as_const(m_ranks))
        m_rowsLayout->insertWidget(place++, m_rows.value(rank.term));
}

// Reads the terms from the layout rather than from m_ranks, so the result is the order on screen.
// The titles fail the cast and the stretch has no widget, so both are skipped.
QStringList AppKeywordProfileSheet::rowTerms() const
{
    QStringList terms;
    for (int index = 0; index < m_rowsLayout->count(); ++index)
        if (auto *row = qobject_cast<ProfileRow *>(m_rowsLayout->itemAt(index)->widget()))
            terms.append(row->rank().term);
    return terms;
}

QWidget *AppKeywordProfileSheet::shownContent() const
{
    return m_content->currentWidget();
}

// Derives what is visible from the current state and the store, without relying on what was shown
// before, so it can be called at any time after construction.
void AppKeywordProfileSheet::refresh()
{
    const State shown = state();
    // Both checkingWithTerms and finished show the list; the bar set below is what tells them
    // apart.
    m_content->setCurrentWidget(shown == State::checking       ? m_checkingState
                                : shown == State::nothingFound ? m_emptyState
                                                               : m_list);
    m_checkingBar->setVisible(shown == State::checkingWithTerms);
    // Offered only while the store does not track this app, so the button disappears as soon as it
    // does.
    m_track->setVisible(m_workspace.store.trackedApp(m_app.trackId) == nullptr);
    const Model::TrackedApp *target = m_workspace.store.selectedApp();
    // Needs a selected app as well as terms, because Add All has to have a target.
    m_footer->setVisible(target && !m_ranks.isEmpty());
    m_count->setText(QString::number(m_ranks.size()) + tr(" ranking keywords"));
    // Without a selected app the name is empty, but the footer is hidden then.
    m_addAll->setText(tr("Add All to %1").arg(target ? target->name() : QString()));
}

void AppKeywordProfileSheet::addAll()
{
    // The target is looked up at the moment of the click, so the terms go to the app that is
    // selected now.
    Model::TrackedApp *target = m_workspace.store.selectedApp();
    if (!target || m_ranks.isEmpty())
        return;
    QStringList terms;
    for (const Model::AppKeywordRank &rank : std::as_const(m_ranks))
        terms.append(rank.term);
    // The terms go over as one text with a line for each, and the ranks are handed along with
    // them. If the load is still running, only the terms found so far are added, since accept()
    // closes the sheet right after.
    m_workspace.store.addKeywords(terms.join(QLatin1Char('\n')), target, true, m_ranks);
    accept();
}

// Does not hide the button itself; that happens in refresh() when the store reports the inserted
// app.
void AppKeywordProfileSheet::trackApp()
{
    RankedAppRow::trackApp(m_workspace, m_app);
}

} // namespace Velmora::Views
