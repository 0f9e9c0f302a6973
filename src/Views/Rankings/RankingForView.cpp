/*
 * Presents the ranking sweep of one tracked app: a header with its controls, the terms the app
 * places for and those it misses, and separate displays for a running, failed or fruitless sweep.
 * Signals from the scan store, the keyword store and the app lead to refresh, which reads the
 * sweep's state anew and redraws the whole view from it, rows last. Where the storefront changes
 * or the app goes away, rekey runs first, because a sweep is identified by a key; a changed key
 * drops the row ids and, in a visible view, starts the task again. The app is held weakly, so its
 * absence must be handled on every path.
 */
#include "Views/Rankings/RankingForView.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Research/RankingScanStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankingRow.h"
#include "Views/Rankings/RankingStates.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The header's "Stop": a plain borderless button in the secondary colour.
class PlainButton final : public QPushButton
{
public:
    PlainButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFont(Typography::systemFont(12, QFont::DemiBold));
        // Push buttons inside a dialog are auto-default, and Return could then press this one.
        setAutoDefault(false);
        applyColour();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        // setPalette itself sends a PaletteChange, so without the flag applyColour would call
        // itself again through this handler.
        if (event->type() == QEvent::PaletteChange && !m_applying)
            applyColour();
    }

private:
    void applyColour()
    {
        m_applying = true;
        QPalette pal = palette();
        pal.setColor(QPalette::ButtonText, Palette::secondary(pal));
        setPalette(pal);
        m_applying = false;
    }
    bool m_applying = false;
};

// The view's task: the sweep's money, loaded by a shared load that outlives the screen. Holds the
// stores weakly: the screen may be long gone when it resumes.
QCoro::Task<> loadMoney(QPointer<Research::RankingScanStore> scans, QPointer<Model::TrackedApp> app)
{
    // Both pointers are weak and may be empty by now; an app marked deleted is treated like one
    // that is gone, and no load starts.
    if (!scans || !app || app->isDeleted())
        co_return;
    auto loading = scans->loadRankingMoney(app.data());
    co_await loading;
}

} // namespace

RankingForView::RankingForView(Store::Workspace &workspace, Model::TrackedApp *app, OpenKeyword onOpenKeyword,
                               QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_store(workspace.store), m_app(app),
      m_onOpenKeyword(std::move(onOpenKeyword))
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar: title and subtitle, then the sweep's controls.
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    m_title = new ThemedLabel(QString(), 14, QFont::DemiBold, PaletteRole::primary, header);
    titles->addWidget(m_title);
    m_subtitle = new ThemedLabel(QString(), 11.5, QFont::Normal, PaletteRole::secondary, header);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles);
    headerRow->addStretch(1);
    m_status = new LoadingStatusLabel(QString(), header);
    headerRow->addWidget(m_status, 0, Qt::AlignVCenter);
    m_stop = new PlainButton(tr("Stop"), header);
    // The sweep belongs to the scan store, so the button just passes the request on; the view
    // changes when the store's signals reach refresh.
    connect(m_stop, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_workspace.rankingScans.cancelRankingScan(*m_app);
    });
    headerRow->addWidget(m_stop, 0, Qt::AlignVCenter);
    m_trackAll = new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, header);
    m_trackAll->setSymbol(QStringLiteral("plus"));
    m_trackAll->setLabelFont(Typography::systemFont(12, QFont::DemiBold));
    m_trackAll->setAutoDefault(false);
    connect(m_trackAll, &QAbstractButton::clicked, this, &RankingForView::trackAll);
    headerRow->addWidget(m_trackAll, 0, Qt::AlignVCenter);
    m_rescan = new SheetButton(tr("Rescan"), SheetButton::Look::bordered, PaletteRole::accent, header);
    m_rescan->setSymbol(QStringLiteral("arrow.clockwise"));
    m_rescan->setLabelFont(Typography::systemFont(12, QFont::DemiBold));
    m_rescan->setAutoDefault(false);
    connect(m_rescan, &QAbstractButton::clicked, this, [this] {
        if (m_app)
            m_workspace.rankingScans.startRankingScan(m_app, true);
    });
    headerRow->addWidget(m_rescan, 0, Qt::AlignVCenter);
    WideColumn::keep(header, 12, 12);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));

    // Main area: the results, the scanning display, or the nothing-found and failed displays.
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_results = new QWidget(m_stack);
    auto *results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(0);
    results->addWidget(new RankingColumnTitles(m_app ? m_app->name() : QString(), m_results));
    results->addWidget(new HairlineDivider(m_results));
    m_list = new LazyRowList(RankingColumns::rowHeight, m_results);
    m_list->setAccessibleName(tr("Ranking keywords"));
    // The texts stand in the order of the column titles given after the function. Position 7 reads
    // "#7", while 0 or less reads "Not ranked"; an id no longer in m_ranks gives no texts.
    m_list->setCellTexts(
        [this](qint64 id) -> QStringList {
            if (!m_ranks.contains(id))
                return {};
            const Model::AppKeywordRank rank = m_ranks.value(id);
            return {rank.term, rank.position > 0 ? QStringLiteral("#%1").arg(rank.position) : tr("Not ranked"),
                    QString::number(rank.popularity), QString::number(rank.difficulty)};
        },
        {tr("Keyword"), tr("Position"), tr("Popularity"), tr("Difficulty")});
    // A new row knows no term until the binder sets one. Its click callback receives the rank as
    // an argument, so the row opens whichever term it was last given.
    m_list->setFactory([this](QWidget *parent) -> QWidget * {
        return new RankingRow(m_workspace, [this](const Model::AppKeywordRank &rank) { openTerm(rank); }, parent);
    });
    // The cast relies on the factory above creating nothing but RankingRow. The rank is looked up
    // by id at binding time, so m_ranks must be filled before the list is given its sections.
    m_list->setBinder([this](QWidget *row, qint64 id) {
        static_cast<RankingRow *>(row)->setRank(m_ranks.value(id), m_app, countryCode());
    });
    // Return on the current row opens its term, as a click does.
    m_list->setActivator([this](qint64 id) {
        if (m_ranks.contains(id))
            openTerm(m_ranks.value(id));
    });
    results->addWidget(m_list, 1);
    m_foundHeader = new RankSectionHeader(tr("Ranking for"), QString(), m_list->viewport());
    m_missedHeader = new RankSectionHeader(tr("Not ranking for"), QString(), m_list->viewport());
    // Child widgets would appear together with the viewport, so both headers stay hidden until
    // refreshRows hands them to the list in a section.
    m_foundHeader->hide();
    m_missedHeader->hide();

    m_footer = new QWidget(m_results);
    auto *footerColumn = new QVBoxLayout(m_footer);
    footerColumn->setContentsMargins(0, 0, 0, 0);
    footerColumn->setSpacing(0);
    footerColumn->addWidget(new HairlineDivider(m_footer));
    auto *footerRowBox = new QWidget(m_footer);
    auto *footerRow = new QHBoxLayout(footerRowBox);
    footerRow->setSpacing(8);
    m_footerBar = new LinearProgress(220, footerRowBox);
    m_footerBar->setFixedWidth(220);
    footerRow->addWidget(m_footerBar, 0, Qt::AlignVCenter);
    m_footerText = new ThemedLabel(QString(), 11, QFont::Normal, PaletteRole::secondary, footerRowBox);
    footerRow->addWidget(m_footerText, 0, Qt::AlignVCenter);
    footerRow->addStretch(1);
    WideColumn::keep(footerRowBox, 9, 9);
    footerColumn->addWidget(footerRowBox);
    results->addWidget(m_footer);
    m_stack->addWidget(m_results);

    m_scanning = new ScanningState(m_stack);
    m_stack->addWidget(m_scanning);
    m_empty = new EmptyRankingState(m_stack);
    m_stack->addWidget(m_empty);

    Research::RankingScanStore &scans = m_workspace.rankingScans;
    // The signal names the sweep that changed, and those of other apps or storefronts are skipped
    // here.
    connect(&scans, &Research::RankingScanStore::rankingScansChanged, this, [this](const QString &key) {
        if (key == m_sweepKey)
            refresh();
    });
    // Queue changes are not filtered by key, since this sweep's place can move when another one
    // starts or ends.
    connect(&scans, &Research::RankingScanStore::rankingScanQueueChanged, this, &RankingForView::refresh);
    // Another country can mean another sweep, so this goes through rekey and not straight to
    // refresh.
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &RankingForView::rekey);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &RankingForView::refresh);
    if (m_app) {
        connect(m_app, &Model::TrackedApp::keywordsChanged, this, &RankingForView::refresh);
        connect(m_app, &Model::TrackedApp::nameChanged, this, &RankingForView::refresh);
        connect(m_app, &Model::TrackedApp::countryOverrideChanged, this, &RankingForView::rekey);
        // Qt clears weak pointers before it emits destroyed, so rekey already finds m_app empty
        // and moves to the empty key.
        connect(m_app, &QObject::destroyed, this, &RankingForView::rekey);
    }
    // The key has to be in place before a sweep signal can match it. The sweep itself is not
    // requested here but when the view is shown.
    m_sweepKey = m_app ? scans.rankingScanKey(*m_app) : QString();
    refresh();
}

RankingForView::~RankingForView() = default;

QString RankingForView::countryCode() const
{
    // Without an app the store's selected country stands in, so callers get a code in both cases.
    return m_app ? m_store.country(*m_app).code : m_store.selectedCountry().code;
}

QAbstractButton *RankingForView::stopButton() const
{
    return m_stop;
}

QString RankingForView::subtitle() const
{
    return m_subtitle->text();
}

void RankingForView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This runs on every show, not just the first one, so startTask has to be fit for repeated
    // calls.
    startTask();
}

// Follows a change of storefront or the loss of the app. A missing or deleted app gets an empty
// key, which differs from the former key and so clears the rows' ids too.
void RankingForView::rekey()
{
    const QString key = m_app && !m_app->isDeleted() ? m_workspace.rankingScans.rankingScanKey(*m_app) : QString();
    if (key != m_sweepKey) {
        m_sweepKey = key;
        // Another sweep: its terms are other rows.
        m_foundIds.clear();
        // m_nextId is not reset along with the hashes, so an id from the former sweep is never
        // handed to a term of the new one.
        m_missedIds.clear();
        // A hidden view only takes over the key; its next showEvent starts the task.
        if (isVisible())
            startTask();
    }
    // This is needed even with an unchanged key, because the title, storefront name and buttons
    // are read from the app and the store.
    refresh();
}

void RankingForView::startTask()
{
    if (!m_app || m_app->isDeleted())
        return;
    // Passes false where the Rescan button and the failed display pass true, so opening the view
    // is not the same request as an explicit rescan.
    m_workspace.rankingScans.startRankingScan(m_app, false);
    // A QCoro task starts at once and runs on when its handle is dropped, so the returned task
    // need not be kept.
    loadMoney(&m_workspace.rankingScans, m_app);
}

// Terms that have left a section keep their id in its hash. An id without a row widget is
// therefore passed over and the other hash still tried; null means the term has no row widget at
// present.
RankingRow *RankingForView::rowFor(const QString &term) const
{
    for (const QHash<QString, qint64> *ids : {&m_foundIds, &m_missedIds}) {
        if (const auto it = ids->constFind(term); it != ids->cend())
            if (QWidget *row = m_list->rowWidget(*it))
                return static_cast<RankingRow *>(row);
    }
    return nullptr;
}

void RankingForView::refresh()
{
    // An app marked deleted counts as no app from here on. The state is then a default one and the
    // untracked list is empty, so the code below needs no further branches for it beyond the
    // names.
    Model::TrackedApp *app = m_app && !m_app->isDeleted() ? m_app.data() : nullptr;
    Research::RankingScanStore &scans = m_workspace.rankingScans;
    const Research::RankingScanState state = app ? scans.rankingScanState(*app) : Research::RankingScanState{};
    const std::optional<QString> queued = queueText(app ? scans.rankingScanQueuePosition(*app) : 0);
    const QString code = countryCode();
    const QString storefront = app ? m_store.country(*app).name : m_store.selectedCountry().name;
    const QList<Model::AppKeywordRank> untracked =
        app ? untrackedFound(state, *app, code) : QList<Model::AppKeywordRank>();

    m_title->setText(titleText(app ? app->name() : QString()));
    m_subtitle->setText(subtitleText(state, storefront, int(untracked.size())));
    // Stop takes the place of Rescan while a sweep runs, and "Track all" waits for its end, so the
    // count on the button does not change under the pointer as terms come in.
    const bool running = state.isRunning;
    m_status->setVisible(running);
    m_status->setText(statusText(state, queued));
    m_stop->setVisible(running);
    m_trackAll->setText(tr("Track all %1").arg(untracked.size()));
    m_trackAll->setVisible(!running && !untracked.isEmpty());
    m_rescan->setVisible(!running);
    m_rescan->setEnabled(app != nullptr);

    m_shownArea = mainArea(state);
    switch (m_shownArea) {
    case MainArea::results:
        m_stack->setCurrentWidget(m_results);
        break;
    case MainArea::scanning:
        m_scanning->setState(state.checked, state.total, queued, state.stage);
        m_stack->setCurrentWidget(m_scanning);
        break;
    case MainArea::failed: {
        // The action outlives this call, so it holds the app weakly and the store by pointer, not
        // the local variables. A click after the app is gone does nothing.
        QPointer<Model::TrackedApp> target(app);
        Research::RankingScanStore *store = &scans;
        m_empty->setContent(QStringLiteral("exclamationmark.triangle"), failedTitle(), failedMessage(),
                            EmptyRankingState::Action{tr("Rescan"), [store, target] {
                                                          if (target)
                                                              store->startRankingScan(target, true);
                                                      }});
        m_stack->setCurrentWidget(m_empty);
        break;
    }
    case MainArea::nothingFound:
        m_empty->setContent(QStringLiteral("magnifyingglass"), tr("Not ranking for anything yet"),
                            nothingFoundMessage(app ? app->name() : QString(), app ? app->trackId() : 0),
                            std::nullopt);
        m_stack->setCurrentWidget(m_empty);
        break;
    }

    m_footer->setVisible(running);
    // A queued sweep has no progress to show, so the footer then holds its text alone.
    m_footerBar->setVisible(!queued);
    m_footerBar->setValue(footerProgress(state));
    m_footerText->setText(statusText(state, queued));
    // The rows are updated whichever area is shown, which keeps m_ranks and the ids in step with
    // the sweep while the list is covered.
    refreshRows(state);
}

// Turns the sweep's terms into list sections with stable ids. A term keeps its id from one refresh
// to the next, even when its place or figures change, so its row can be found again.
void RankingForView::refreshRows(const Research::RankingScanState &state)
{
    const QString appName = m_app ? m_app->name() : QString();
    m_ranks.clear();
    QList<LazyRowList::Section> sections;
    auto section = [&](const QList<Model::AppKeywordRank> &ranks, QHash<QString, qint64> &ids, RankSectionHeader *header) {
        LazyRowList::Section placed{header, {}};
        for (const Model::AppKeywordRank &rank : ranks) {
            // With m_nextId at 5, the terms "a" and "b" get 5 and 6. If the next refresh brings
            // "c" and then "a", the section holds 7 and 5. The two sections have separate hashes,
            // so a term that moves from missed to found gets a new id there.
            auto it = ids.find(rank.term);
            if (it == ids.end())
                it = ids.insert(rank.term, m_nextId++);
            placed.ids.append(*it);
            m_ranks.insert(*it, rank);
        }
        sections.append(placed);
    };
    // An empty group adds no section, so its header is not placed either.
    if (!state.found.isEmpty()) {
        m_foundHeader->setDetail(tr("%1 already places for these in live search. Best position first.").arg(appName));
        section(state.found, m_foundIds, m_foundHeader);
    }
    if (!state.missed.isEmpty()) {
        m_missedHeader->setDetail(
            tr("Probed during the sweep, %1 is nowhere in the results. Most winnable first.").arg(appName));
        section(state.missed, m_missedIds, m_missedHeader);
    }
    // m_ranks is complete by now, which the list's text, binder and activator functions depend on.
    m_list->setSections(sections);
    // Rows that stay in view show their term's latest figures.
    const QString code = countryCode();
    for (qint64 id : m_list->rowIds()) {
        // An id may have no widget at the moment, hence the null test. Comparing the ranks first
        // leaves unchanged rows alone.
        if (auto *row = static_cast<RankingRow *>(m_list->rowWidget(id)); row && row->rank() != m_ranks.value(id))
            row->setRank(m_ranks.value(id), m_app, code);
    }
}

// The terms are worked out again from the current state, not taken from the last refresh, so a
// keyword tracked in the meantime is left out.
void RankingForView::trackAll()
{
    if (!m_app || m_app->isDeleted())
        return;
    const Research::RankingScanState state = m_workspace.rankingScans.rankingScanState(*m_app);
    const QList<Model::AppKeywordRank> untracked = untrackedFound(state, *m_app, countryCode());
    if (untracked.isEmpty())
        return;
    QStringList terms;
    for (const Model::AppKeywordRank &rank : untracked)
        terms.append(rank.term);
    // The terms go in as one text with a line for each, and their ranks go along in the same
    // order.
    m_store.addKeywords(terms.join(QLatin1Char('\n')), m_app, true, untracked);
    m_store.capture(QStringLiteral("ranking_scan_tracked_all"), {{QStringLiteral("count"), qint64(untracked.size())}});
}

// Opens the keyword of a clicked term and tracks it first when the app does not have it yet. The
// callback is skipped if there is still no such keyword afterwards.
void RankingForView::openTerm(const Model::AppKeywordRank &rank)
{
    if (!m_app || m_app->isDeleted())
        return;
    const QString code = countryCode();
    // Looks through the app's keywords afresh on each call, so the same lookup serves before and
    // after adding. Both country and text must match, because the same term may be tracked in
    // another storefront.
    auto keyword = [&]() -> Model::Keyword * {
        for (Model::Keyword *candidate : m_app->keywords()) {
            if (candidate->countryCode() == code && candidate->text() == rank.term)
                return candidate;
        }
        return nullptr;
    };
    if (!keyword())
        m_store.addKeywords(rank.term, m_app, true, {rank});
    // The weak pointer is tested again, since the store has run in between.
    Model::Keyword *opened = m_app ? keyword() : nullptr;
    if (opened && m_onOpenKeyword) {
        // The call may lead to this view being destroyed, and m_onOpenKeyword with it. The local
        // copy keeps the function alive until it returns, and no member is touched afterwards.
        const OpenKeyword open = m_onOpenKeyword;
        open(opened);
    }
}

} // namespace Velmora::Views
