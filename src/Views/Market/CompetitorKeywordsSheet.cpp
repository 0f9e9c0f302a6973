/*
 * Runs a dialog that lists keyword gaps, lets the user tick some and adds them to the app. The
 * first show starts load, which either takes stored gaps or awaits a verification that reports
 * partial lists on the way. Gaps and ticks alike end in refresh, which derives the whole display
 * from m_gaps, m_selected and the two verification flags. The cancel source ties the verification
 * to the sheet: closing or destroying the sheet cancels it, and load checks for that before it
 * touches the sheet again.
 */
#include "Views/Market/CompetitorKeywordsSheet.h"

#include "Model/TrackedApp.h"
#include "Research/CompetitorStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Keywords/SuggestionsSheet.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Rankings/RankedAppRow.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

namespace Velmora::Views {

CompetitorKeywordsSheet::CompetitorKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app,
                                                 const Research::Competitor &competitor, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_app(app), m_competitor(competitor)
{
    QVBoxLayout *layout = sheetColumn(this, competitor.app.trackName, QSize(sheetWidth, sheetHeight));
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));

    // The area holds three pages, of which refresh shows one: the list, the waiting text or the
    // nothing-found text.
    m_area = new QStackedWidget(this);
    m_list = new PickList([this](const QString &term) { toggle(term); }, m_area);
    m_list->setDetailSymbol(QStringLiteral("trophy.fill"));
    m_list->setAccessibleName(tr("Keywords"));
    m_progress = new QWidget;
    auto *progress = new QHBoxLayout(m_progress);
    progress->setContentsMargins(16, 10, 16, 4);
    progress->setSpacing(6);
    progress->addWidget(new ThemedLabel(tr("Still checking\u2026"), 11, QFont::DemiBold, PaletteRole::secondary,
                                        m_progress));
    progress->addWidget(new MiniSpinner(m_progress, 10));
    progress->addStretch(1);
    m_list->setLead(m_progress);
    m_area->addWidget(m_list);
    m_verifying = centredPlaceholder(std::nullopt, 0, 10,
                                     {{tr("Checking their live rankings\u2026"), 12, PaletteRole::secondary}}, m_area,
                                     true);
    m_area->addWidget(m_verifying);
    m_nothing = centredPlaceholder(QStringLiteral("checkmark.seal"), 30, 8,
                                   {{tr("No terms they win that you don't"), 13, PaletteRole::secondary}}, m_area);
    m_area->addWidget(m_nothing);
    layout->addWidget(m_area, 1);
    layout->addWidget(new HairlineDivider(this));

    const PickFooter footer = pickFooter(this);
    m_count = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, footer.band);
    footer.row->insertWidget(0, m_count);
    m_cancel = footer.cancel;
    m_add = footer.add;
    connect(m_add, &QPushButton::clicked, this, &CompetitorKeywordsSheet::add);
    layout->addWidget(footer.band);

    // Nothing is loaded yet, so this selects the nothing-found page; load switches to the waiting
    // page on the first show if it has to verify.
    refresh();
}

// Covers a sheet that is deleted without passing through done.
CompetitorKeywordsSheet::~CompetitorKeywordsSheet()
{
    m_verification.cancel();
}

QWidget *CompetitorKeywordsSheet::buildHeader()
{
    const SheetHeader header = sheetHeader(this, m_competitor.app.trackName, 15, tr("Terms they rank for and you don't"),
                                           12);
    header.row->setSpacing(12);
    header.row->insertWidget(0, new AppIconView(RankedAppRow::artworkUrl(m_competitor.app), 40, 9, std::nullopt,
                                                header.band),
                             0, Qt::AlignVCenter);
    m_close = new SheetCloseButton(header.band);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header.row->addWidget(m_close, 0, Qt::AlignVCenter);
    return header.band;
}

// Gaps win over a running verification, so the first partial result already replaces the waiting
// page, with the progress line above the list.
CompetitorKeywordsSheet::Body CompetitorKeywordsSheet::bodyOf(bool hasGaps, bool isVerifying)
{
    if (hasGaps)
        return Body::list;
    return isVerifying ? Body::verifying : Body::nothingFound;
}

// Partial results stay uncounted: 5 gaps found while still checking give an empty text, and so
// does a finished check with 0 gaps.
QString CompetitorKeywordsSheet::countText(bool didVerify, qsizetype gaps)
{
    if (!didVerify || gaps == 0)
        return {};
    return tr("%1 verified").arg(gaps);
}

void CompetitorKeywordsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again; the flag keeps the load to the first
    // one.
    if (m_started)
        return;
    m_started = true;
    // A QCoro task starts running at once and goes on after its task object is dropped, so nobody
    // has to wait for it here.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QCoro::Task<> CompetitorKeywordsSheet::load()
{
    if (!m_app || m_app->isDeleted())
        co_return;
    // A pair the store already verified (the gaps of the leading competitors are worked out ahead)
    // opens final, without a verification.
    if (const auto stored = m_workspace.competitors.competitorGaps(m_competitor.app, *m_app)) {
        m_didVerify = true;
        setGaps(*stored);
        co_return;
    }
    // The sheet may be destroyed while the coroutine is suspended, so both the progress callback
    // and the code after the wait reach it through this guarded pointer.
    QPointer<CompetitorKeywordsSheet> self(this);
    m_isVerifying = true;
    refresh();
    std::function<void(const QList<Research::CompetitorGap> &)> progress =
        [self](const QList<Research::CompetitorGap> &found) {
            if (self && self->m_isVerifying)
                self->setGaps(found);
        };
    auto verifying = m_workspace.competitors.loadCompetitorGaps(m_competitor.app, m_app.data(), std::move(progress),
                                                                m_verification.token());
    const QList<Research::CompetitorGap> gaps = co_await verifying;
    // A sheet closed meanwhile cancelled the verification and took its state with it.
    if (!self || self->m_verification.isCancelled())
        co_return;
    // Both flags change before setGaps, because its refresh reads them to hide the progress line
    // and show the count.
    m_isVerifying = false;
    m_didVerify = true;
    setGaps(gaps);
}

void CompetitorKeywordsSheet::setGaps(const QList<Research::CompetitorGap> &gaps)
{
    m_gaps = gaps;
    refresh();
}

// Removing reports whether the term was ticked; if it was not, this is a tick and the term goes
// in. Ticks are kept by text, so they outlast the list being refilled with newer gaps.
void CompetitorKeywordsSheet::toggle(const QString &term)
{
    if (!m_selected.remove(term))
        m_selected.insert(term);
    refresh();
}

// Hands the terms over as one text with a term per line, in no particular order since they come
// from a set. If the app has gone meanwhile, nothing is added and the sheet still closes.
void CompetitorKeywordsSheet::add()
{
    if (m_selected.isEmpty())
        return;
    if (m_app && !m_app->isDeleted()) {
        const QStringList terms(m_selected.cbegin(), m_selected.cend());
        m_workspace.store.addKeywords(terms.join(QLatin1Char('\n')), m_app, true);
    }
    accept();
}

void CompetitorKeywordsSheet::done(int result)
{
    // Cancelled before the dialog closes, so that a load resuming later finds the token cancelled
    // and leaves the sheet alone. Both accept and reject come through here.
    m_verification.cancel();
    QDialog::done(result);
}

// Rebuilds everything that depends on the state, so each change of gaps, ticks or flags has to be
// followed by a call. A gap where the competitor ranks 7th is listed with "#7" beside its term.
void CompetitorKeywordsSheet::refresh()
{
    QList<PickList::Item> items;
    items.reserve(m_gaps.size());
    for (const Research::CompetitorGap &gap : std::as_const(m_gaps))
        items.append({gap.term, QStringLiteral("#") + QString::number(gap.theirPosition), std::nullopt});
    m_list->setItems(items, m_selected);
    m_progress->setVisible(m_isVerifying);
    const Body shown = body();
    m_area->setCurrentWidget(shown == Body::list ? static_cast<QWidget *>(m_list)
                             : shown == Body::verifying ? m_verifying
                                                        : m_nothing);
    m_count->setText(countText(m_didVerify, m_gaps.size()));
    m_add->setText(SuggestionsSheet::addTitle(m_selected.size()));
    m_add->setEnabled(!m_selected.isEmpty());
    // The title depends on the number of ticks, so the layout has to ask the button for its size
    // again.
    m_add->updateGeometry();
}

} // namespace Velmora::Views
