/*
 * Lets the user pick phrases suggested for a tracked app and adds them to it as keywords. The
 * suggestion store keeps the phrases under the app's key; the sheet reads them afresh through
 * filteredSuggestions and itself keeps only the picked texts, in m_selected. Store signals, filter
 * edits and ticks all end in refresh, which sets the list, titles and enabled states from those
 * two sources. The constructor therefore builds every band before its first refresh.
 */
#include "Views/Keywords/SuggestionsSheet.h"

#include "Model/Country.h"
#include "Model/NumberLocale.h"
#include "Model/TrackedApp.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Typography.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

constexpr int inset = 16;

QList<PickList::Item> itemsOf(const QList<Research::KeywordSuggestion> &suggestions)
{
    QList<PickList::Item> items;
    items.reserve(suggestions.size());
    for (const Research::KeywordSuggestion &suggestion : suggestions) {
        // The row's figure is a plain count of apps, never grouped.
        const QString frequency = QString::number(suggestion.frequency);
        // The text is also the row's identity: PickList reports it on a click and looks it up in
        // the set of picked texts.
        items.append({suggestion.text, frequency, frequency + QStringLiteral(" competing apps use this phrase")});
    }
    return items;
}

} // namespace

SuggestionsSheet::SuggestionsSheet(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_app(app)
{
    QVBoxLayout *layout = sheetColumn(this, tr("Keyword Suggestions"), QSize(sheetWidth, sheetHeight));
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));
    layout->addWidget(buildFilterBar());
    layout->addWidget(new HairlineDivider(this));

    // The pages go in as mining, list, empty. refresh uses the number of listState() as the page
    // index, so this order and the values of ListState must change together.
    m_area = new QStackedWidget(this);
    m_area->addWidget(centredPlaceholder(std::nullopt, 0, 10,
                                         {{tr("Mining competitor keywords…"), 12, PaletteRole::secondary}}, m_area, true));
    m_list = new PickList([this](const QString &text) { toggle(text); }, m_area);
    m_list->setAccessibleName(tr("Suggestions"));
    m_area->addWidget(m_list);
    m_area->addWidget(centredPlaceholder(QStringLiteral("lightbulb.slash"), 32, 8,
                                         {{tr("No suggestions found"), 13, PaletteRole::secondary}}, m_area));
    layout->addWidget(m_area, 1);
    layout->addWidget(new HairlineDivider(this));
    layout->addWidget(buildFooter());

    connect(&m_workspace.suggestions, &Research::SuggestionStore::suggestionsChanged, this, [this] { refresh(); });
    // The subtitle names the country, so it is rewritten here and not in refresh.
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, [this] {
        refreshSubtitle();
        refresh();
    });
    refreshSubtitle();
    refresh();
    m_filter->setFocus(Qt::OtherFocusReason);
}

QWidget *SuggestionsSheet::buildHeader()
{
    const SheetHeader header = sheetHeader(this, tr("Keyword Suggestions"), 15, QString(), 12);
    m_subtitle = header.subtitle;
    m_regenerate = new SheetButton(QString(), SheetButton::Look::bordered, PaletteRole::primary, header.band);
    m_regenerate->setSymbol(QStringLiteral("arrow.clockwise"));
    m_regenerate->setToolTip(tr("Regenerate"));
    m_regenerate->setAccessibleName(tr("Regenerate"));
    // Keeps Enter with the footer's add button even while this button has the focus.
    m_regenerate->setAutoDefault(false);
    connect(m_regenerate, &QPushButton::clicked, this, &SuggestionsSheet::regenerate);
    header.row->addWidget(m_regenerate, 0, Qt::AlignVCenter);
    return header.band;
}

QWidget *SuggestionsSheet::buildFilterBar()
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(inset, 10, inset, 10);
    row->setSpacing(8);
    row->addWidget(new SheetSymbol(QStringLiteral("line.3.horizontal.decrease.circle"), 14, PaletteRole::secondary, bar));
    m_filter = new QLineEdit(bar);
    m_filter->setFrame(false);
    m_filter->setPlaceholderText(tr("Filter suggestions"));
    m_filter->setAccessibleName(m_filter->placeholderText());
    m_filter->setFont(Typography::systemFont(13));
    QPalette plain = m_filter->palette();
    // A transparent base lets the bar show through the frameless field, so the two look like one
    // surface.
    plain.setColor(QPalette::Base, Qt::transparent);
    m_filter->setPalette(plain);
    connect(m_filter, &QLineEdit::textChanged, this, [this] { refresh(); });
    row->addWidget(m_filter, 1);
    m_findingMore = new LoadingStatusLabel(tr("Finding more"), bar);
    row->addWidget(m_findingMore);
    m_count = new ThemedLabel(QString(), 12, QFont::Medium, PaletteRole::secondary, bar);
    row->addWidget(m_count);
    return bar;
}

QWidget *SuggestionsSheet::buildFooter()
{
    const PickFooter footer = pickFooter(this);
    m_selectAll = new SheetLinkButton(tr("Select All"), footer.band);
    connect(m_selectAll, &QAbstractButton::clicked, this, &SuggestionsSheet::toggleAll);
    // Index 0 is ahead of the footer's stretch, which puts the link at the leading end, away from
    // Cancel and add.
    footer.row->insertWidget(0, m_selectAll);
    m_cancel = footer.cancel;
    m_add = footer.add;
    connect(m_add, &QPushButton::clicked, this, &SuggestionsSheet::add);
    return footer.band;
}

QList<Research::KeywordSuggestion> SuggestionsSheet::filtered(const QList<Research::KeywordSuggestion> &suggestions,
                                                              const QString &filter)
{
    // Only the filter is lower-cased and the comparison is case-sensitive, so this relies on
    // suggestions being in lower case: "Photo " finds "photo editor" but would miss "Photo
    // Editor".
    const QString needle = trimSpacesAndTabs(filter).toLower();
    // A filter of nothing but spaces or tabs counts as no filter.
    if (needle.isEmpty())
        return suggestions;
    QList<Research::KeywordSuggestion> kept;
    for (const Research::KeywordSuggestion &suggestion : suggestions) {
        if (suggestion.text.contains(needle, Qt::CaseSensitive))
            kept.append(suggestion);
    }
    return kept;
}

QString SuggestionsSheet::addTitle(qsizetype count)
{
    // The first arg fills %1 and the second %2: 1 gives "Add 1 Keyword", 3 gives "Add 3 Keywords".
    return tr("Add %1 Keyword%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

QList<Research::KeywordSuggestion> SuggestionsSheet::filteredSuggestions() const
{
    if (!m_app)
        return {};
    const QString key = m_workspace.store.appKey(*m_app);
    // value gives an empty list for a key the store does not hold, so an app without suggestions
    // and a filter without matches look the same to callers.
    return filtered(m_workspace.suggestions.suggestionsByKey().value(key), m_filter->text());
}

bool SuggestionsSheet::isMining() const
{
    return m_app && m_workspace.suggestions.isLoadingSuggestions(*m_app);
}

SuggestionsSheet::ListState SuggestionsSheet::listState() const
{
    // Listed phrases win over a running load, so the list stays usable while more are found. With
    // none listed, even if only because of the filter, a running load shows the mining page.
    if (!filteredSuggestions().isEmpty())
        return ListState::list;
    return isMining() ? ListState::mining : ListState::empty;
}

void SuggestionsSheet::setFilter(const QString &filter)
{
    // The field's textChanged signal does the refresh, so setting the same text again does
    // nothing.
    m_filter->setText(filter);
}

void SuggestionsSheet::toggle(const QString &text)
{
    // remove returns false when the text was not picked, so one call both unticks it and tells
    // whether to tick it. Picks do not depend on the filter: a ticked phrase that is then filtered
    // out stays picked, counts in the add button's title and is added.
    if (!m_selected.remove(text))
        m_selected.insert(text);
    refresh();
}

void SuggestionsSheet::toggleAll()
{
    const QList<Research::KeywordSuggestion> listed = filteredSuggestions();
    if (listed.isEmpty())
        return;
    // Only the counts are compared: a different set of the same size reads as all picked too.
    if (m_selected.size() == listed.size()) {
        m_selected.clear();
    } else {
        // Clearing first drops picks the filter hides: with one hidden pick and five phrases
        // listed, exactly the five listed are picked afterwards.
        m_selected.clear();
        for (const Research::KeywordSuggestion &suggestion : listed)
            m_selected.insert(suggestion.text);
    }
    refresh();
}

void SuggestionsSheet::regenerate()
{
    // A load already running for the app is left alone, so repeated clicks do not start another.
    if (!m_app || isMining())
        return;
    // The load belongs to the store: it goes on and lands there if the sheet closes meanwhile.
    QCoro::Task<> load = m_workspace.suggestions.loadSuggestions(m_app, true, Support::FetchPriority::user);
    // A QCoro task starts when called, and dropping its handle does not cancel it, so nothing has
    // to wait here.
    Q_UNUSED(load);
    refresh();
}

void SuggestionsSheet::add()
{
    if (m_selected.isEmpty())
        return;
    if (m_app) {
        // The phrases go to the store as one text with a phrase on each line. The set has no
        // order, so neither do the lines.
        const QStringList phrases(m_selected.cbegin(), m_selected.cend());
        m_workspace.store.addKeywords(phrases.join(QLatin1Char('\n')), m_app, true, {});
        // The app may have gone while the store saved; it is only forgotten while it stays.
        if (m_app)
            m_workspace.suggestions.resetSuggestions(*m_app);
    }
    // Reached even when the app has gone; the sheet then closes without adding anything.
    accept();
}

void SuggestionsSheet::refresh()
{
    const QList<Research::KeywordSuggestion> listed = filteredSuggestions();
    const bool mining = isMining();
    m_regenerate->setEnabled(m_app && !mining);
    // Needed only beside listed phrases; with an empty list the mining page already tells of the
    // load.
    m_findingMore->setVisible(mining && !listed.isEmpty());
    // Counts the phrases left by the filter, while the add button's title counts the picked ones,
    // hidden or not.
    m_count->setText(tr("%1 ideas").arg(Model::numberLocale().toString(qlonglong(listed.size()))));
    m_list->setItems(itemsOf(listed), m_selected);
    m_area->setCurrentIndex(int(listState()));
    m_selectAll->setText(m_selected.size() == listed.size() ? tr("Deselect All") : tr("Select All"));
    m_selectAll->setEnabled(!listed.isEmpty());
    // The title sets the button's width, and "Deselect All" is wider than "Select All", so the
    // layout has to ask for the size again.
    m_selectAll->updateGeometry();
    m_add->setText(addTitle(m_selected.size()));
    m_add->setEnabled(!m_selected.isEmpty());
    m_add->updateGeometry();
}

void SuggestionsSheet::refreshSubtitle()
{
    const QString code = m_workspace.store.selectedCountry().code;
    // Passing both strings to one arg call fills the two places in a single pass, so neither value
    // is searched for placeholders.
    m_subtitle->setText(tr("From competitors ranking in %1 %2").arg(Model::Country::flag(code), code.toUpper()));
}

} // namespace Velmora::Views
