/*
 * Builds a page that switches between a waiting notice, an empty notice and a table of
 * competitors, and keeps it in step with the competitor store. Asking and showing are kept apart:
 * startTask() requests a load, while refresh() reads whatever the store holds at that moment and
 * puts it on screen. The two meet in the store's competitorsChanged signal, which is matched
 * against m_key. refresh() copies the list into m_competitors, where the row list's callbacks look
 * competitors up by id, so that copy has to be replaced before the list receives new ids.
 */
#include "Views/Market/CompetitorsTableView.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Market/CompetitorRow.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankingRow.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The view's task: the app's competitor load, which the store runs once per key however many ask.
// Holds the store and the app weakly: the view may be long gone when it resumes.
QCoro::Task<> loadCompetitors(QPointer<Research::CompetitorStore> competitors, QPointer<Model::TrackedApp> app,
                              bool force)
{
    // A null store, a destroyed app or one flagged as deleted ends the task before the store is
    // asked.
    if (!competitors || !app || app->isDeleted())
        co_return;
    auto loading = competitors->loadCompetitors(app.data(), force, Support::FetchPriority::user);
    // Nothing after this line touches the store or the app, so either may be destroyed while the
    // load is suspended.
    co_await loading;
}

// The status bar over the table, on the bar material with a half-point hairline under it.
class StatusBar final : public QWidget
{
public:
    explicit StatusBar(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The material goes down first so that the hairline painted next lies on top of it.
        paintBarMaterial(this);
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
    }
};

} // namespace

// Builds the widgets, then connects the signals, then sets the key and fills the page once. No
// load starts here; that waits for showEvent().
CompetitorsTableView::CompetitorsTableView(Store::Workspace &workspace, Model::TrackedApp *app, Extract onExtract,
                                           QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_app(app), m_onExtract(std::move(onExtract))
{
    setObjectName(QStringLiteral("competitorsTableView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_waiting = centredPlaceholder(std::nullopt, 0, 10,
                                   {{tr("Analysing competitors across your keywords\u2026"), 12, PaletteRole::secondary}},
                                   m_stack, true);
    m_stack->addWidget(m_waiting);
    m_empty = centredPlaceholder(
        QStringLiteral("person.3"), 34, 10,
        {{tr("No competitors found yet"), 15, PaletteRole::primary, 0, QFont::DemiBold},
         {tr("Add a few keywords, then competitors ranking for them will appear here."), 12, PaletteRole::secondary, 320}},
        m_stack);
    m_stack->addWidget(m_empty);

    m_table = new QWidget(m_stack);
    auto *table = new QVBoxLayout(m_table);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);

    auto *status = new StatusBar(m_table);
    auto *statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(20, 7, 20, 7);
    statusRow->setSpacing(6);
    statusRow->addWidget(new SymbolGlyph(QStringLiteral("info.circle"), 10, PaletteRole::secondary, status), 0,
                         Qt::AlignVCenter);
    m_explanation = new TextCell(QString(), Typography::systemFont(11), PaletteRole::secondary, status);
    statusRow->addWidget(m_explanation, 0, Qt::AlignVCenter);
    statusRow->addStretch(1);
    m_status = new LoadingStatusLabel(tr("Updating competitors"), status);
    statusRow->addWidget(m_status, 0, Qt::AlignVCenter);
    m_regenerate = new SheetButton(tr("Regenerate"), SheetButton::Look::bordered, PaletteRole::secondary, status);
    m_regenerate->setSymbol(QStringLiteral("arrow.clockwise"));
    m_regenerate->setLabelFont(Typography::systemFont(11));
    m_regenerate->setFlat(true);
    m_regenerate->setAutoDefault(false);
    connect(m_regenerate, &QAbstractButton::clicked, this, &CompetitorsTableView::regenerate);
    statusRow->addWidget(m_regenerate, 0, Qt::AlignVCenter);
    table->addWidget(status);

    // Titles and rows scroll sideways together when the page is narrower than the columns need;
    // the rows scroll up and down under the titles.
    m_scroller = new QScrollArea(m_table);
    m_scroller->setFocusPolicy(Qt::NoFocus); // the rows take the keyboard
    m_scroller->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width but does not shrink below its own minimum, which
    // fitColumns() sets. A viewport narrower than that minimum brings up the horizontal scroll
    // bar.
    m_scroller->setWidgetResizable(true);
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->viewport()->setAutoFillBackground(false);
    auto *columns = new QWidget;
    columns->setAutoFillBackground(false);
    auto *columnsLayout = new QVBoxLayout(columns);
    columnsLayout->setContentsMargins(0, 0, 0, 0);
    columnsLayout->setSpacing(0);
    m_titles = new CompetitorColumnTitles(columns);
    columnsLayout->addWidget(m_titles);
    m_list = new LazyRowList(CompetitorColumns::rowHeight, columns);
    m_list->setAccessibleName(tr("Competitors"));
    // The texts are looked up when asked for, in the order of the four titles below. An id no
    // longer in m_competitors gives an empty list.
    m_list->setCellTexts(
        [this](qint64 id) -> QStringList {
            for (const Research::Competitor &competitor : std::as_const(m_competitors)) {
                if (competitor.id() == id)
                    return {competitor.app.trackName, competitor.app.sellerName,
                            QString::number(competitor.appearances), QStringLiteral("#%1").arg(competitor.bestPosition)};
            }
            return {};
        },
        {tr("App"), tr("Developer"), tr("Shared keywords"), tr("Best position")});
    // The factory makes a row without a competitor and the binder below fills it. The inner check
    // matters because calling an empty std::function throws.
    m_list->setFactory([this](QWidget *parent) -> QWidget * {
        return new CompetitorRow(m_workspace, [this](const Research::Competitor &competitor) {
            if (m_onExtract)
                m_onExtract(competitor);
        }, parent);
    });
    // The cast relies on the factory above making nothing but CompetitorRow. An id that is not
    // found leaves the row as it was.
    m_list->setBinder([this](QWidget *row, qint64 id) {
        for (const Research::Competitor &competitor : std::as_const(m_competitors)) {
            if (competitor.id() == id) {
                static_cast<CompetitorRow *>(row)->setCompetitor(competitor, m_termsUsed);
                return;
            }
        }
    });
    columnsLayout->addWidget(m_list, 1);
    m_scroller->setWidget(columns);
    // QScrollArea::setWidget() turns on background filling for its widget, so this role makes the
    // fill match the page's Base colour.
    columns->setBackgroundRole(QPalette::Base);
    // The viewport is watched rather than the list, because a vertical scroll bar coming or going
    // changes the viewport's width while the list's own stays the same.
    m_list->viewport()->installEventFilter(this);
    // Needs the titles, the list and the scroller's widget, so it comes after setWidget().
    fitColumns();
    table->addWidget(m_scroller, 1);
    m_stack->addWidget(m_table);

    connect(&m_workspace.competitors, &Research::CompetitorStore::competitorsChanged, this, [this](const QString &key) {
        if (key == m_key)
            refresh();
    });
    connect(&m_workspace.store, &Store::AppStore::keywordsRevisionChanged, this, &CompetitorsTableView::refresh);
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &CompetitorsTableView::rekey);
    if (m_app) {
        connect(m_app, &Model::TrackedApp::countryOverrideChanged, this, &CompetitorsTableView::rekey);
        // Qt clears QPointers before it emits destroyed, so rekey() already sees a null m_app here
        // and empties the key.
        connect(m_app, &QObject::destroyed, this, &CompetitorsTableView::rekey);
    }
    m_key = m_app ? m_workspace.store.appKey(*m_app) : QString();
    refresh();
}

CompetitorsTableView::~CompetitorsTableView() = default;

// A missing list and an empty one differ: an empty list shows the empty state even while a load is
// due. A list with entries wins over `due`, which keeps rows on screen during a new run.
CompetitorsTableView::Content CompetitorsTableView::content(bool due,
                                                            const std::optional<QList<Research::Competitor>> &list)
{
    if (list && !list->isEmpty())
        return Content::table;
    if (!list && due)
        return Content::waiting;
    return Content::empty;
}

QString CompetitorsTableView::explanation(int keywordCount)
{
    // With 2 keywords the general sentence is shown; from 3 on the count is named.
    if (keywordCount < 3)
        return tr("Based on the terms you rank for and your listing. Track more keywords to sharpen the match.");
    return tr("Apps ranking alongside you for the %1 keywords you track.").arg(keywordCount);
}

void CompetitorsTableView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, also after the page was hidden. Without force, whether any work is
    // needed is left to the store.
    startTask(false);
}

void CompetitorsTableView::rekey()
{
    const QString key = m_app && !m_app->isDeleted() ? m_workspace.store.appKey(*m_app) : QString();
    if (key != m_key) {
        // Set before the load starts, so that a competitorsChanged for the new key passes the
        // comparison in the constructor's handler. A hidden page just records the key, and
        // showEvent() asks for the load later.
        m_key = key;
        if (isVisible())
            startTask(false);
    }
    // Runs even when the key is unchanged, and after the load was requested, so the status
    // reflects it.
    refresh();
}

void CompetitorsTableView::startTask(bool force)
{
    if (!m_app || m_app->isDeleted())
        return;
    // A QCoro task starts at once and carries on when the returned object is dropped, so the view
    // need not keep it.
    loadCompetitors(&m_workspace.competitors, m_app, force);
}

// Doesn't clear or refresh anything itself; the page follows the store's signals.
void CompetitorsTableView::regenerate()
{
    startTask(true);
}

// With three keywords in "us" and two in "de", an app whose storefront is "us" gives 3.
int CompetitorsTableView::keywordsInStorefront() const
{
    if (!m_app || m_app->isDeleted())
        return 0;
    // The competitors are found in the app's own storefront; its keywords there are the ones behind them.
    const QString code = m_workspace.store.country(*m_app).code;
    int count = 0;
    for (const Model::Keyword *keyword : m_app->keywords()) {
        if (keyword->countryCode() == code)
            ++count;
    }
    return count;
}

void CompetitorsTableView::fitColumns()
{
    // The list's scroll bar takes its width from the rows: the titles make the same room, and the
    // narrowest table grows by it so that no row is squeezed below its columns.
    const int bar = m_list->width() - m_list->viewport()->width();
    m_titles->setTrailingInset(bar);
    // The fixed parts add up to 904, so a scroll bar of 14 makes the minimum 918 and leaves the
    // rows their 904.
    m_scroller->widget()->setMinimumWidth(CompetitorColumns::tableWidth + bar);
}

bool CompetitorsTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

CompetitorRow *CompetitorsTableView::rowFor(qint64 trackId) const
{
    return static_cast<CompetitorRow *>(m_list->rowWidget(trackId));
}

// Reads the store and never starts a load, so any signal may call it. An app flagged as deleted is
// treated like none: no list and nothing due, which gives the empty state.
void CompetitorsTableView::refresh()
{
    const Model::TrackedApp *app = m_app && !m_app->isDeleted() ? m_app.data() : nullptr;
    Research::CompetitorStore &competitors = m_workspace.competitors;
    const bool running = !m_key.isEmpty() && competitors.loadingCompetitorKeys().contains(m_key);
    m_status->setVisible(running);
    // Disabled during a run, so the button can't force a second one on top of it.
    m_regenerate->setEnabled(app && !running);
    m_explanation->setText(explanation(keywordsInStorefront()));
    m_titles->setAppName(app ? app->name() : QString());

    const std::optional<QList<Research::Competitor>> list = app ? competitors.competitors(*app) : std::nullopt;
    m_shown = content(app ? competitors.competitorsDue(*app) : false, list);
    m_stack->setCurrentWidget(m_shown == Content::waiting ? m_waiting : m_shown == Content::empty ? m_empty : m_table);

    // The list is dereferenced just for the table, where content() has made sure it exists. This
    // and m_termsUsed must be current before setRowIds(), since the binder reads both.
    m_competitors = m_shown == Content::table ? *list : QList<Research::Competitor>();
    m_termsUsed = app ? competitors.competitorTerms(*app) : 0;
    QList<qint64> ids;
    ids.reserve(m_competitors.size());
    for (const Research::Competitor &competitor : std::as_const(m_competitors))
        ids.append(competitor.id());
    m_list->setRowIds(ids);
    for (const Research::Competitor &competitor : std::as_const(m_competitors)) {
        // A row that keeps its id can still hold old figures, so built rows are compared and
        // updated in place. The term count is compared too, because a row's visibility depends on
        // it: 6 of 10 terms and 6 of 12 are different shares.
        if (auto *row = rowFor(competitor.id());
            row && (row->competitor() != competitor || row->termsUsed() != m_termsUsed))
            row->setCompetitor(competitor, m_termsUsed);
    }
}

} // namespace Velmora::Views
