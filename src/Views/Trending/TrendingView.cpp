/*
 * Shows one tracked app's trending list and keeps it in step with the trending store. Showing the
 * widget, a new key or the button all lead to startTask, which hands the work to the store and
 * takes no result back. The answer arrives through trendingChanged, filtered by key, and refresh
 * then reads the store again and sets the page, the button and the rows. Row ids are positions in
 * m_terms, which the list's callbacks read, so m_terms has to be replaced before the ids are
 * handed over.
 */
#include "Views/Trending/TrendingView.h"

#include "Model/TrackedApp.h"
#include "Research/TrendingStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/StateLabels.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/TermRankingSheet.h"
#include "Views/Trending/TrendingKeywordRow.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The view's task: the app's trending analysis, which the store runs once per key however many
// ask. Holds the store and the app weakly: the view may be long gone when it resumes.
QCoro::Task<> loadTrending(QPointer<Research::TrendingStore> trending, QPointer<Model::TrackedApp> app, bool force)
{
    // Either pointer may already be null, and an app marked deleted still exists as an object, so
    // both cases are ruled out before anything is dereferenced.
    if (!trending || !app || app->isDeleted())
        co_return;
    // The returned task is held in a local, so it stays alive in this coroutine's frame while the
    // await below is suspended.
    auto loading = trending->loadTrending(app.data(), force, Support::FetchPriority::user);
    // Nothing follows the await. The view learns of the outcome from the store's signal, so no
    // view pointer has to survive until here.
    co_await loading;
}

// A column centred in the whole area, its parts stacked with the spacing given.
QVBoxLayout *centredColumn(QWidget *area, int spacing)
{
    auto *outer = new QVBoxLayout(area);
    outer->setSpacing(spacing);
    // This is only the upper half of the centring. The caller adds a second stretch after its
    // parts; without it they would be pushed to the bottom edge.
    outer->addStretch(1);
    return outer;
}

} // namespace

// Builds the widgets but starts no analysis; that waits for the first show. The widget pointers
// have no initial value, so refresh may run only after all of them are assigned, which is why it
// is the last call here.
TrendingView::TrendingView(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                           Model::TrackedApp *app, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_clipboard(std::move(clipboard)), m_app(app)
{
    setObjectName(QStringLiteral("trendingView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header bar: the title, the running analysis and "Regenerate".
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->setSpacing(8);
    headerRow->addWidget(new SymbolGlyph(QStringLiteral("flame.fill"), 12, PaletteRole::attention, header), 0,
                         Qt::AlignVCenter);
    headerRow->addWidget(new ThemedLabel(tr("Searches related to your keywords"), 13, QFont::DemiBold,
                                         PaletteRole::primary, header),
                         0, Qt::AlignVCenter);
    headerRow->addStretch(1);
    m_status = new LoadingStatusLabel(tr("Updating signals"), header);
    headerRow->addWidget(m_status, 0, Qt::AlignVCenter);
    m_regenerate = new SheetButton(tr("Regenerate"), SheetButton::Look::bordered, PaletteRole::accent, header);
    m_regenerate->setSymbol(QStringLiteral("arrow.clockwise"));
    m_regenerate->setLabelFont(Typography::systemFont(11, QFont::Medium));
    m_regenerate->setFlat(true);
    // Qt makes push buttons inside a dialog react to Return by default; this turns that off, so a
    // stray Return cannot force a new analysis.
    m_regenerate->setAutoDefault(false);
    connect(m_regenerate, &QAbstractButton::clicked, this, &TrendingView::regenerate);
    headerRow->addWidget(m_regenerate, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_loading = new QWidget(m_stack);
    QVBoxLayout *loading = centredColumn(m_loading, 10);
    loading->addWidget(new MiniSpinner(m_loading, 16), 0, Qt::AlignHCenter);
    loading->addWidget(new ThemedLabel(tr("Finding what's popular in your niche\u2026"), 12, QFont::Normal,
                                       PaletteRole::secondary, m_loading),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    m_stack->addWidget(m_loading);

    m_empty = new QWidget(m_stack);
    QVBoxLayout *empty = centredColumn(m_empty, 8);
    empty->addWidget(symbolLabel(QStringLiteral("flame"), 32, m_empty), 0, Qt::AlignHCenter);
    empty->addWidget(new ThemedLabel(tr("No trending keywords yet"), 14, QFont::DemiBold, PaletteRole::primary, m_empty),
                     0, Qt::AlignHCenter);
    QLabel *message = bodyLabel(QString(), 320, m_empty);
    message->setFont(Typography::systemFont(12));
    setBodyText(message, tr("Add a description or a few keywords so we can read your niche."));
    empty->addWidget(message, 0, Qt::AlignHCenter);
    empty->addStretch(1);
    m_stack->addWidget(m_empty);

    m_table = new QWidget(m_stack);
    auto *table = new QVBoxLayout(m_table);
    table->setContentsMargins(0, 0, 0, 0);
    table->setSpacing(0);
    table->addWidget(new TrendingColumnTitles(m_table));
    m_list = new LazyRowList(TrendingColumns::rowHeight, m_table);
    m_list->setAccessibleName(tr("Trending keywords"));
    // An id is an index into m_terms. One outside the list gives no cells instead of reading past
    // the end. A term "rain" with demand 3 and relevance 53 gives "rain", "3", "53".
    m_list->setCellTexts(
        [this](qint64 id) -> QStringList {
            if (id < 0 || id >= m_terms.size())
                return {};
            const Research::TrendingKeyword &term = m_terms.at(id);
            return {term.text, QString::number(term.demand), QString::number(term.relevance)};
        },
        {tr("Keyword"), tr("Demand"), tr("Relevance")});
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Store::AppStore *store = &m_workspace.store;
    // The factory only makes a blank row; the binder below fills it. The row's click callback
    // holds this view, which owns the row through the list.
    m_list->setFactory([this, store](QWidget *parent) -> QWidget * {
        return new TrendingKeywordRow(*store, [this](const QString &term) { openRanking(term); }, parent);
    });
    // The cast holds because the factory above makes no other kind of row. An id beyond the
    // current terms leaves the row as it was.
    m_list->setBinder([this](QWidget *row, qint64 id) {
        if (id >= 0 && id < m_terms.size())
            static_cast<TrendingKeywordRow *>(row)->setKeyword(m_terms.at(id), m_app);
    });
    table->addWidget(m_list, 1);
    m_stack->addWidget(m_table);

    // The store reports changes for other apps and storefronts too, so only the key on screen
    // leads to a refresh. Passing this as context ends the connection with the view.
    connect(&m_workspace.trending, &Research::TrendingStore::trendingChanged, this, [this](const QString &key) {
        if (key == m_key)
            refresh();
    });
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &TrendingView::rekey);
    if (m_app) {
        connect(m_app, &Model::TrackedApp::countryOverrideChanged, this, &TrendingView::rekey);
        // Qt clears QPointers before it emits destroyed, so rekey already finds m_app null here,
        // empties the key and falls back to the state without an app.
        connect(m_app, &QObject::destroyed, this, &TrendingView::rekey);
    }
    m_key = m_app ? m_workspace.store.appKey(*m_app) : QString();
    refresh();
}

TrendingView::~TrendingView() = default;

// A due list wins over whatever is held. After that, no list and an empty list look the same to
// the user: both give the empty state.
TrendingView::Content TrendingView::content(bool due, const std::optional<QList<Research::TrendingKeyword>> &list)
{
    if (due)
        return Content::loading;
    return list && !list->isEmpty() ? Content::table : Content::empty;
}

void TrendingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs on every show, not just the first. Without force, a list already held is left for the
    // store to answer with.
    startTask(false);
}

// Also runs when the key turns out unchanged, in which case nothing is started and only the
// display is refreshed.
void TrendingView::rekey()
{
    const QString key = m_app && !m_app->isDeleted() ? m_workspace.store.appKey(*m_app) : QString();
    if (key != m_key) {
        m_key = key;
        // A hidden view just remembers the new key, and its next show event starts the task.
        // Starting before the refresh below lets that refresh already see the key as loading.
        if (isVisible())
            startTask(false);
    }
    refresh();
}

void TrendingView::startTask(bool force)
{
    if (!m_app || m_app->isDeleted())
        return;
    loadTrending(&m_workspace.trending, m_app, force);
}

void TrendingView::regenerate()
{
    startTask(true);
}

void TrendingView::openRanking(const QString &term)
{
    // One sheet at a time: a click while m_sheet is still set does nothing.
    if (m_sheet || !m_app || m_app->isDeleted())
        return;
    m_sheet = new TermRankingSheet(m_workspace, m_clipboard, term, m_app, this);
    // Closing deletes the sheet, which clears the QPointer m_sheet and so allows the next one to
    // open.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
}

// A linear search that stops at the first match, then maps its position to the row with that id.
// The cast leaves a null row null.
TrendingKeywordRow *TrendingView::rowFor(const QString &term) const
{
    for (qsizetype index = 0; index < m_terms.size(); ++index) {
        if (m_terms.at(index).text == term)
            return static_cast<TrendingKeywordRow *>(m_list->rowWidget(index));
    }
    return nullptr;
}

void TrendingView::refresh()
{
    const Model::TrackedApp *app = m_app && !m_app->isDeleted() ? m_app.data() : nullptr;
    Research::TrendingStore &trending = m_workspace.trending;
    // An empty key means there is no app, so it is never looked up among the running ones.
    const bool running = !m_key.isEmpty() && trending.loadingTrendingKeys().contains(m_key);
    m_status->setVisible(running);
    m_regenerate->setEnabled(app && !running);

    // Without an app the list is null and nothing is due, so the view ends on the empty state with
    // the button disabled.
    const std::optional<QList<Research::TrendingKeyword>> list = app ? trending.trending(*app) : std::nullopt;
    m_shown = content(app ? trending.trendingDue(*app) : false, list);
    switch (m_shown) {
    case Content::loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case Content::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case Content::table:
        m_stack->setCurrentWidget(m_table);
        break;
    }

    // Rows are the list's places: a row that stays in view shows its place's latest term.
    m_terms = m_shown == Content::table ? *list : QList<Research::TrendingKeyword>();
    // Ids are simply 0 to size - 1, so two terms give 0 and 1 whatever their texts.
    QList<qint64> ids;
    ids.reserve(m_terms.size());
    for (qsizetype index = 0; index < m_terms.size(); ++index)
        ids.append(index);
    m_list->setRowIds(ids);
    // A new list of the same length has the same ids, so the ids alone cannot show that terms
    // changed: swapping two terms still gives 0 and 1. Built rows are therefore compared with
    // their term and updated here; rows not built are skipped and get theirs from the binder.
    for (qint64 id : m_list->rowIds()) {
        if (auto *row = static_cast<TrendingKeywordRow *>(m_list->rowWidget(id)); row && row->keyword() != m_terms.at(id))
            row->setKeyword(m_terms.at(id), m_app);
    }
}

} // namespace Velmora::Views
