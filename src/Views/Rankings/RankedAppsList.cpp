/*
 * Shows the live ranking of one search term in one storefront as a title with a count pill above a
 * loading line, a box of rows or an empty message. Showing the widget, or changing its subject
 * while it is visible, leads to startLoad, whose coroutine hands its page to finishLoad; that
 * replaces the apps, rebuilds the rows and lets refresh pick the visible part. A generation
 * counter, raised by each load and by hiding during one, decides whether an arriving page may
 * still be written. The identity of term and country is stored when a page is accepted, so showing
 * the list again does not repeat a finished load.
 */
#include "Views/Rankings/RankedAppsList.h"

#include "Store/AppStore.h"
#include "Store/KeywordClipboard.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/AppKeywordProfileSheet.h"
#include "Views/Rankings/RankedAppParts.h"
#include "Views/Rankings/RankedAppRow.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The rows' rounded box: a faint fill and an inner hairline.
class RowsBox final : public QWidget
{
public:
    explicit RowsBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(box, Palette::withOpacity(Palette::primary(pal), 0.02));
        QPainterPath inner;
        // A pen of width 1 is centred on its path, so the half-pixel inset keeps the whole line
        // inside the widget. The radius shrinks by the same half, to 9.5, to stay concentric with
        // the fill.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
        p.setPen(QPen(Palette::subtleFill(pal), 1));
        p.drawPath(inner);
    }
};

// The arguments are taken by value because the coroutine can be suspended long after the caller's
// expressions are gone. A store that no longer exists gives a default page instead of a failure.
QCoro::Task<Services::RankedPage> readRanking(QPointer<Store::AppStore> store, QString term, QString country)
{
    if (!store)
        co_return Services::RankedPage{};
    auto reading = store->rankedApps(std::move(term), std::move(country),
                                     Support::FetchContext::forUser("RankedAppsList.readRanking"));
    const Services::RankedPage page = co_await reading;
    co_return page;
}

} // namespace

RankedAppsList::RankedAppsList(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                               const QString &term, const QString &country, Model::TrackedApp *ownApp, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_clipboard(std::move(clipboard))
    , m_term(term)
    , m_country(country)
    , m_ownApp(ownApp)
{
    Store::Workspace *stores = &workspace;
    m_profileSheetFactory = [stores](const Model::AppStoreApp &app, QWidget *parent) -> QDialog * {
        return new AppKeywordProfileSheet(*stores, app, parent);
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new TextCell(tr("Apps in Ranking"), Typography::systemFont(14, QFont::DemiBold),
                                   PaletteRole::primary, this));
    m_pill = new CapsuleLabel(QString(), Typography::systemFont(12, QFont::DemiBold), PaletteRole::secondary,
                              PaletteRole::track, 7, 1, this);
    header->addWidget(m_pill, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);

    m_loadingState = new QWidget(this);
    m_loadingState->setMinimumHeight(120);
    auto *loading = new QHBoxLayout(m_loadingState);
    loading->setSpacing(8);
    loading->addStretch();
    loading->addWidget(new MiniSpinner(m_loadingState));
    loading->addWidget(new TextCell(tr("Loading live ranking…"), Typography::systemFont(12), PaletteRole::secondary,
                                    m_loadingState));
    loading->addStretch();
    column->addWidget(m_loadingState);

    m_rowsBox = new RowsBox(this);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    column->addWidget(m_rowsBox);

    m_emptyState = new QWidget(this);
    m_emptyState->setMinimumHeight(80);
    auto *empty = new QHBoxLayout(m_emptyState);
    empty->addStretch();
    empty->addWidget(new TextCell(tr("No apps ranking for this term."), Typography::systemFont(12),
                                  PaletteRole::secondary, m_emptyState));
    empty->addStretch();
    column->addWidget(m_emptyState);

    // m_loading starts out true, so this shows the loading line although nothing is being read
    // yet; the first load waits for showEvent.
    refresh();
}

RankedAppsList::~RankedAppsList() = default;

QString RankedAppsList::pillText(int shown, qint64 total)
{
    // Equal or smaller totals give the bare count: 12 shown of 12 reads "12", and so does 12 shown
    // with a total of 0.
    if (shown < total)
        return tr("top ") + QString::number(shown) + tr(" of ") + QString::number(total);
    return QString::number(shown);
}

void RankedAppsList::setSubject(const QString &term, const QString &country)
{
    if (term == m_term && country == m_country)
        return;
    m_term = term;
    m_country = country;
    // With no stored identity, a list that is hidden now will load the new subject in its next
    // showEvent.
    m_loadedIdentity.reset();
    // The loading state shows at once; the earlier apps stay behind it until the new ones come.
    m_loading = true;
    refresh();
    if (isVisible())
        startLoad();
}

void RankedAppsList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // An optional without a value differs from every string, so the first show and a show after
    // setSubject both load.
    if (m_loadedIdentity != m_term + QLatin1Char('-') + m_country)
        startLoad();
}

// After an interrupted load m_loading stays true and no identity matches, so the list comes back
// in its loading state and showEvent starts over.
void RankedAppsList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The running load no longer writes here; showing the list again loads anew.
    if (m_loading)
        ++m_generation;
}

void RankedAppsList::startLoad()
{
    m_loading = true;
    refresh();
    // The number and the identity are fixed for this load before it starts. If load 1 is still
    // running when setSubject starts load 2, the page of load 1 arrives with 1 against an
    // m_generation of 2 and is dropped.
    const quint64 generation = ++m_generation;
    const QString identity = m_term + QLatin1Char('-') + m_country;
    auto reading = readRanking(QPointer<Store::AppStore>(&m_workspace.store), m_term, m_country);
    // With `this` as the context, the callback is not run once the list has been destroyed.
    QCoro::connect(std::move(reading), this, [this, generation, identity](const Services::RankedPage &page) {
        // A load overtaken by a newer term or storefront writes nothing.
        if (generation != m_generation)
            return;
        m_loadedIdentity = identity;
        finishLoad(page);
    });
}

void RankedAppsList::finishLoad(const Services::RankedPage &page)
{
    // The total is kept apart from the cut list, since the pill needs both: 60 ranked apps leave
    // 25 rows here. A page with fewer than 25 apps is taken whole.
    m_totalRanked = page.total;
    m_apps = page.apps.mid(0, shownApps);
    m_loading = false;
    rebuildRows();
    refresh();
}

bool RankedAppsList::isOwn(const Model::AppStoreApp &app) const
{
    // Track id 0 matches nothing; without that test an own app without an id would be marked on
    // any record that also lacks one.
    return m_ownApp && m_ownApp->trackId() != 0 && m_ownApp->trackId() == app.trackId;
}

void RankedAppsList::rebuildRows()
{
    // Deleting a widget takes it out of its layout at once, so old and new rows never stand in the
    // box together.
    for (RankedAppRow *row : std::as_const(m_rows))
        delete row;
    m_rows.clear();
    for (qsizetype index = 0; index < m_apps.size(); ++index) {
        const Model::AppStoreApp &app = m_apps.at(index);
        // The values follow the declaration order of Config, and places count from 1, so index 0
        // becomes rank 1.
        RankedAppRow::Config config{int(index + 1), app, m_ownApp.data(), isOwn(app), false,
                                    [this](const Model::AppStoreApp &opened) { openProfile(opened); }};
        auto *row = new RankedAppRow(m_workspace, m_clipboard, std::move(config), m_rowsBox);
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
}

void RankedAppsList::refresh()
{
    // While loading, m_apps and m_totalRanked may still belong to the earlier subject, so the pill
    // is hidden. Exactly one of the three areas below is visible for each combination of the two
    // conditions.
    m_pill->setVisible(!m_loading);
    m_pill->setText(pillText(int(m_apps.size()), m_totalRanked));
    m_loadingState->setVisible(m_loading);
    m_rowsBox->setVisible(!m_loading && !m_apps.isEmpty());
    m_emptyState->setVisible(!m_loading && m_apps.isEmpty());
}

void RankedAppsList::openProfile(const Model::AppStoreApp &app)
{
    // One sheet at a time: further calls are ignored until the open one is gone. Closing deletes
    // it through WA_DeleteOnClose, which empties the weak pointer and lets the next click through.
    if (m_profileSheet)
        return;
    m_profileApp = app;
    QDialog *sheet = m_profileSheetFactory(app, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_profileSheet = sheet;
    connect(sheet, &QDialog::finished, this, [this] { m_profileApp.reset(); });
    // open() returns at once, so the cleanup hangs on the finished signal connected above.
    sheet->open();
}

} // namespace Velmora::Views
