/*
 * Runs one keyword search for a term and lets the user tick results to track. The first showEvent
 * starts load, which awaits the suggestion store and fills m_keywords. load and toggle change the
 * state and then call refresh, which redraws the list, page, count and button from it; add passes
 * the ticked phrases to the store and closes.
 */
#include "Views/Keywords/TermKeywordsSheet.h"

#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Keywords/SuggestionsSheet.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

namespace Velmora::Views {

TermKeywordsSheet::TermKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app, const QString &term,
                                     QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_app(app), m_term(term)
{
    QVBoxLayout *layout = sheetColumn(this, tr("Competitor Keywords"), QSize(sheetWidth, sheetHeight));
    const SheetHeader header =
        sheetHeader(this, tr("Competitor Keywords"), 15, tr("Mined from apps ranking for \u201C%1\u201D").arg(term), 12);
    m_subtitle = header.subtitle;
    m_close = new SheetCloseButton(header.band);
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    header.row->addWidget(m_close, 0, Qt::AlignVCenter);
    layout->addWidget(header.band);
    layout->addWidget(new HairlineDivider(this));

    m_area = new QStackedWidget(this);
    // The pages must be added in the order of ContentState (loading, empty, list), because refresh
    // casts the state to the page index.
    m_area->addWidget(centredPlaceholder(std::nullopt, 0, 10,
                                         {{tr("Reading competitor metadata…"), 12, PaletteRole::secondary}}, m_area,
                                         true));
    m_area->addWidget(centredPlaceholder(QStringLiteral("text.badge.xmark"), 30, 8,
                                         {{tr("No new keywords found"), 13, PaletteRole::secondary}}, m_area));
    m_list = new PickList([this](const QString &text) { toggle(text); }, m_area);
    m_list->setAccessibleName(tr("Keywords"));
    m_area->addWidget(m_list);
    layout->addWidget(m_area, 1);
    layout->addWidget(new HairlineDivider(this));

    const PickFooter footer = pickFooter(this);
    m_count = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, footer.band);
    footer.row->insertWidget(0, m_count);
    m_cancel = footer.cancel;
    m_add = footer.add;
    connect(m_add, &QPushButton::clicked, this, &TermKeywordsSheet::add);
    layout->addWidget(footer.band);

    refresh();
}

void TermKeywordsSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog gets a show event each time it is shown again, not just the first time.
    if (m_started)
        return;
    // One search per opening.
    m_started = true;
    // The task may be dropped: a QCoro coroutine starts at once and runs on without its Task
    // object.
    QCoro::Task<> loading = load();
    Q_UNUSED(loading);
}

QCoro::Task<> TermKeywordsSheet::load()
{
    // Lives in the coroutine's frame, so it can still be tested after the await, when the sheet
    // itself may be deleted.
    QPointer<TermKeywordsSheet> self(this);
    m_isLoading = true;
    refresh();
    QList<Research::KeywordSuggestion> found;
    // If the app is already gone, nothing is searched and the sheet goes on to the empty page.
    if (m_app) {
        // A copy in the coroutine's frame, which stays valid during the await even if the sheet
        // and its m_term are destroyed.
        const QString term = m_term;
        auto mining = m_workspace.suggestions.suggestKeywordsFromSearch(term, *m_app);
        found = co_await mining;
    }
    // A sheet closed meanwhile took its list with it.
    if (!self)
        co_return;
    m_keywords = found;
    m_isLoading = false;
    refresh();
}

TermKeywordsSheet::ContentState TermKeywordsSheet::contentState() const
{
    if (m_isLoading)
        return ContentState::loading;
    return m_keywords.isEmpty() ? ContentState::empty : ContentState::list;
}

void TermKeywordsSheet::toggle(const QString &text)
{
    // remove() reports whether the phrase was there, so a ticked phrase is unticked and one that
    // was not found is inserted.
    if (!m_selected.remove(text))
        m_selected.insert(text);
    refresh();
}

void TermKeywordsSheet::add()
{
    if (m_selected.isEmpty())
        return;
    if (m_app) {
        // The phrases go to the store as one text, one per line. A QSet has no fixed order, so
        // they need not follow the list's order.
        const QStringList phrases(m_selected.cbegin(), m_selected.cend());
        m_workspace.store.addKeywords(phrases.join(QLatin1Char('\n')), m_app, true, {});
    }
    accept();
}

void TermKeywordsSheet::refresh()
{
    QList<PickList::Item> items;
    for (const Research::KeywordSuggestion &keyword : m_keywords)
        items.append({keyword.text, QString::number(keyword.frequency), std::nullopt});
    // The ticks are passed in with the items each time, so they survive the rebuilding of the
    // list.
    m_list->setItems(items, m_selected);
    m_area->setCurrentIndex(int(contentState()));
    // Counts the phrases found, not those ticked, and stays blank while loading because m_keywords
    // is still empty.
    m_count->setText(m_keywords.isEmpty() ? QString() : tr("%1 found").arg(m_keywords.size()));
    m_add->setText(SuggestionsSheet::addTitle(m_selected.size()));
    m_add->setEnabled(!m_selected.isEmpty());
    m_add->updateGeometry();
}

} // namespace Velmora::Views
