/*
 * Runs term explorations and shows their progress and results in a dialog. Two optionals carry the
 * state: the progress text is set exactly while an exploration runs, and the results are unset
 * until a list has been reported. run() resets them and starts the coroutine explore(), whose
 * callbacks update them as the work goes on. After each change rebuildRows() recreates the term
 * rows and refresh() brings the button, spinner, status strip and visible page into line. Seed
 * text and chosen categories decide whether a run may start.
 */
#include "Views/Rankings/ExploreSheet.h"

#include "Model/AppGenre.h"
#include "Research/TermExploration.h"
#include "Research/WorkspaceSources.h"
#include "Store/AppStore.h"
#include "Views/Chrome/SheetParts.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/ExploredTermRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Exploration of the live workspace; not a coroutine itself, so nothing of it is held while it runs.
ExploreSheet::Exploration workspaceExploration(Store::Workspace &workspace)
{
    // The returned function holds only this pointer, so the workspace has to outlive every
    // exploration started with it, including one that goes on after the sheet is gone.
    Store::Workspace *stores = &workspace;
    return [stores](QString seed, QStringList categories,
                    std::function<void(const QList<Research::ExploredTerm> &)> onPartial,
                    std::function<void(const QString &)> progress) {
        return Research::exploreTerms(Research::explorationSources(stores->store, stores->appStoreClient,
                                                                  Support::FetchPriority::user),
                                      std::move(seed), std::move(categories), std::move(onPartial),
                                      std::move(progress));
    };
}

} // namespace

ExploreSheet::ExploreSheet(Store::Workspace &workspace, QWidget *parent)
    : ExploreSheet(workspace, workspaceExploration(workspace), parent)
{
}

ExploreSheet::ExploreSheet(Store::Workspace &workspace, Exploration exploration, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_exploration(std::move(exploration))
{
    QVBoxLayout *layout = sheetColumn(this, tr("Explore"), QSize(sheetWidth, sheetHeight));
    const SheetHeader header = sheetHeader(
        this, tr("Explore"), 16, tr("The most popular searches with the same intent as your term."), 11);
    auto *close = new SheetCloseButton(header.band);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    header.row->addWidget(close, 0, Qt::AlignVCenter);
    layout->addWidget(header.band);
    layout->addWidget(new HairlineDivider(this));
    layout->addWidget(buildInputs());
    layout->addWidget(new HairlineDivider(this));

    // The pages are added in the order of the Results enum: progress 0, start 1, empty 2, list 3.
    // refresh() uses the enum value as the page index, so a page moved here without its enumerator
    // would show the wrong content.
    m_area = new QStackedWidget(this);
    QWidget *progress = centredPlaceholder(
        std::nullopt, 0, 10,
        {{QString(), 12, PaletteRole::secondary},
         {tr("Only popularity is fetched here. Tracking a term fills in the rest."), 11, PaletteRole::tertiary}},
        m_area, true);
    // Takes the first label on the page, which is meant to be the empty line listed first above.
    // refresh() writes to it without a null check, so the page must keep a label there.
    m_progress = progress->findChildren<QLabel *>().value(0);
    m_area->addWidget(progress);
    m_area->addWidget(centredPlaceholder(
        QStringLiteral("sparkle.magnifyingglass"), 32, 8,
        {{tr("Type a term for its same-intent siblings, or pick a category for its most popular searches"), 13,
          PaletteRole::secondary, 340}},
        m_area));
    m_area->addWidget(centredPlaceholder(QStringLiteral("magnifyingglass"), 30, 8,
                                         {{tr("No popular same-intent terms found"), 13, PaletteRole::secondary},
                                          {tr("Try a broader seed, or drop a category."), 11, PaletteRole::tertiary}},
                                         m_area));
    m_area->addWidget(buildList());
    layout->addWidget(m_area, 1);

    // Rows show the track button only while an app is selected.
    connect(&m_workspace.store, &Store::AppStore::selectedAppChanged, this, &ExploreSheet::rebuildRows);
    // Both calls come after all building because refresh() touches widgets from the inputs, the
    // list and the stack.
    rebuildChips();
    refresh();
    m_seed->setFocus(Qt::OtherFocusReason);
}

QWidget *ExploreSheet::buildInputs()
{
    auto *inputs = new QWidget(this);
    auto *column = new QVBoxLayout(inputs);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto *seedRow = new QHBoxLayout;
    seedRow->setSpacing(8);
    m_seed = new QLineEdit(inputs);
    m_seed->setPlaceholderText(tr("Seed term (e.g. what to watch), or leave blank and pick a category"));
    m_seed->setAccessibleName(tr("Seed term"));
    // At 13 the bundled face runs the placeholder past the field's edge in the sheet's fixed width.
    m_seed->setFont(Typography::systemFont(12));
    // Typing re-evaluates whether the button is enabled. The connection exists before the stack
    // and list do, so the field's text must not be changed until the constructor has built them.
    connect(m_seed, &QLineEdit::textChanged, this, &ExploreSheet::refresh);
    seedRow->addWidget(m_seed, 1);
    m_explore = new SheetButton(tr("Explore"), SheetButton::Look::prominent, PaletteRole::accent, inputs);
    m_explore->setSymbol(QStringLiteral("sparkle.magnifyingglass"));
    // As the dialog's default button it is also triggered by Enter in the seed field.
    m_explore->setDefault(true);
    // Keeps its width while the spinner stands in for the label.
    m_explore->setMinimumWidth(m_explore->sizeHint().width());
    connect(m_explore, &QPushButton::clicked, this, &ExploreSheet::run);
    m_exploreSpinner = new MiniSpinner(m_explore);
    m_exploreSpinner->hide();
    seedRow->addWidget(m_explore);
    column->addLayout(seedRow);

    m_scope = new QHBoxLayout;
    m_scope->setSpacing(6);
    m_scope->addWidget(new ThemedLabel(tr("Scope"), 11, QFont::DemiBold, PaletteRole::secondary, inputs));
    // Borderless: its label and symbol in the accent, drawn as the appearance stands.
    m_addCategory = new SheetButton(tr("Add category"), SheetButton::Look::bordered, PaletteRole::accent, inputs);
    m_addCategory->setFlat(true);
    // Without this, the button would take over Enter from Explore whenever it has the focus.
    m_addCategory->setAutoDefault(false);
    m_addCategory->setLabelFont(Typography::systemFont(11, QFont::Medium));
    m_addCategory->setSymbol(QStringLiteral("plus.circle"));
    auto *menu = new QMenu(m_addCategory);
    // The menu is filled afresh each time it opens, so it offers just the genres not chosen at
    // that moment.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const Model::AppGenre &genre : Model::AppGenre::all()) {
            if (!offeredCategories(m_categories).contains(genre.name))
                continue;
            // "&" would mark a shortcut letter in a menu item ("Health & Fitness").
            QAction *item = menu->addAction(QString(genre.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
            // A genre whose symbol has no icon file gets an item with text only.
            if (!Symbols::iconFile(genre.symbol).isEmpty()) {
                item->setIcon(QIcon(QPixmap::fromImage(
                    Symbols::image(genre.symbol, 14, Palette::primary(palette()), devicePixelRatioF()))));
            }
            // Captures the plain name, not the item's text. "Health & Fitness" is displayed from
            // "Health && Fitness", and the doubled form would not match the genre name when
            // offeredCategories() filters the chosen ones.
            const QString name = genre.name;
            connect(item, &QAction::triggered, this, [this, name] { addCategory(name); });
        }
    });
    m_addCategory->setMenu(menu);
    m_scope->addWidget(m_addCategory);
    m_scope->addStretch(1);
    column->addLayout(m_scope);
    column->addWidget(new ThemedLabel(tr("Optional: up to two App Store categories to keep results on-topic."), 10,
                                      QFont::Normal, PaletteRole::tertiary, inputs));
    return inputs;
}

QWidget *ExploreSheet::buildList()
{
    auto *list = new QWidget(this);
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_stripBand = new QWidget(list);
    auto *stripColumn = new QVBoxLayout(m_stripBand);
    stripColumn->setContentsMargins(0, 0, 0, 0);
    stripColumn->setSpacing(0);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(16, 6, 16, 6);
    m_strip = new LoadingStatusLabel(QString(), m_stripBand);
    strip->addWidget(m_strip);
    strip->addStretch(1);
    stripColumn->addLayout(strip);
    stripColumn->addWidget(new HairlineDivider(m_stripBand));
    column->addWidget(m_stripBand);

    m_scroll = new QScrollArea(list);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowsHost = new QWidget(m_scroll);
    m_rows = new QVBoxLayout(m_rowsHost);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item and pushes the rows to the top when they don't fill the
    // area.
    m_rows->addStretch(1);
    m_scroll->setWidget(m_rowsHost);
    column->addWidget(m_scroll, 1);
    return list;
}

// With no category, " a " trims to one character and is refused while "ab" passes. With a category
// even a blank seed passes.
bool ExploreSheet::canRun(const QString &seed, const QStringList &categories, bool running)
{
    return !running && (trimSpacesAndTabs(seed).size() >= 2 || !categories.isEmpty());
}

QStringList ExploreSheet::offeredCategories(const QStringList &chosen)
{
    QStringList offered;
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        if (genre.id != 0 && !chosen.contains(genre.name))
            offered.append(genre.name);
    }
    return offered;
}

// The order of the tests matters. Terms win over progress, so a partial list is visible during a
// run, with the strip above it carrying the progress text. An empty partial list still shows the
// progress page, and "empty" appears only once the run is over.
ExploreSheet::Results ExploreSheet::resultsView() const
{
    if (m_results && !m_results->isEmpty())
        return Results::list;
    if (m_progressText)
        return Results::progress;
    return m_results ? Results::empty : Results::start;
}

void ExploreSheet::run()
{
    if (!canRun(m_seed->text(), m_categories, m_progressText.has_value()))
        return;
    // Setting the text marks the run as started before the coroutine begins, so a second call is
    // turned away by canRun(). Clearing the results drops the old list, which would otherwise keep
    // the progress page hidden.
    m_progressText = tr("Starting…");
    m_results.reset();
    rebuildRows();
    refresh();
    // A QCoro task starts at once and continues after its handle is dropped, so nothing has to
    // keep it. Seed and categories are passed by value, and later edits in the sheet don't reach
    // the running exploration.
    QCoro::Task<> exploring = explore(m_seed->text(), m_categories);
    Q_UNUSED(exploring);
}

QCoro::Task<> ExploreSheet::explore(QString seed, QStringList categories)
{
    // The sheet can be destroyed while the coroutine is suspended. The callbacks and the code
    // after the await therefore check this pointer before they touch a member.
    QPointer<ExploreSheet> self(this);
    // The exploration runs to its end even when the sheet closes; what it reports then goes nowhere.
    auto onPartial = [self](const QList<Research::ExploredTerm> &terms) {
        if (!self)
            return;
        // Each report is the whole list so far, so it replaces the previous one and is not
        // appended.
        self->m_results = terms;
        self->rebuildRows();
        self->refresh();
    };
    auto progress = [self](const QString &text) {
        if (!self)
            return;
        self->m_progressText = text;
        self->refresh();
    };
    // The copy lives in the coroutine's frame. Calling the member directly would leave a suspended
    // exploration relying on a function object, and its captures, that go away with the sheet.
    const Exploration exploration = m_exploration;
    auto exploring = exploration(seed, categories, onPartial, progress);
    QList<Research::ExploredTerm> terms = co_await exploring;
    if (!self)
        co_return;
    // The returned list replaces the last partial one. Resetting the progress text ends the run,
    // which lets canRun() allow the next.
    m_results = std::move(terms);
    m_progressText.reset();
    rebuildRows();
    refresh();
}

void ExploreSheet::addCategory(const QString &name)
{
    // Only the limit is checked here. Duplicates are kept out by the menu, which leaves out chosen
    // genres.
    if (m_categories.size() >= maxCategories)
        return;
    m_categories.append(name);
    rebuildChips();
    refresh();
}

void ExploreSheet::removeCategory(const QString &name)
{
    m_categories.removeAll(name);
    rebuildChips();
    refresh();
}

void ExploreSheet::rebuildChips()
{
    for (QWidget *chip : std::as_const(m_chips)) {
        // Later: the chip may be delivering the click that removed it.
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    for (int i = 0; i < m_categories.size(); ++i) {
        const QString name = m_categories.at(i);
        // The chip's callback owns its copy of the name, so removeCategory() does not receive a
        // reference into the list it is changing.
        auto *chip = new TagChip(name, PaletteRole::accent, true, [this, name] { removeCategory(name); },
                                 m_addCategory->parentWidget());
        chip->setAccessibleName(name);
        // Index 0 is the "Scope" label, so two chips go to 1 and 2, ahead of the add button. Old
        // chips awaiting deletion may still be in the layout, but they are hidden and end up
        // behind the new ones.
        m_scope->insertWidget(1 + i, chip);
        m_chips.append(chip);
    }
    // The button goes away at two categories and returns when one is removed.
    m_addCategory->setVisible(m_categories.size() < maxCategories);
}

void ExploreSheet::rebuildRows()
{
    removeLeadingItems(m_rows, 1);
    if (!m_results)
        return;
    // Null when no app is selected; the rows are then built without a track button. Each row keeps
    // the app it was built for, which is why a change of selection rebuilds them.
    Model::TrackedApp *app = m_workspace.store.selectedApp();
    for (int i = 0; i < m_results->size(); ++i)
        m_rows->insertWidget(i, new ExploredTermRow(m_workspace.store, m_results->at(i), app, m_rowsHost));
}

// Derives the widgets' state from the members alone, so it can be called after any change and as
// often as needed.
void ExploreSheet::refresh()
{
    const bool running = m_progressText.has_value();
    m_explore->setEnabled(canRun(m_seed->text(), m_categories, running));
    // While exploring the button's label gives way to a small spinner.
    m_explore->setText(running ? QString() : tr("Explore"));
    m_explore->setSymbol(running ? QString() : QStringLiteral("sparkle.magnifyingglass"));
    m_exploreSpinner->setVisible(running);
    // The spinner is in no layout, so it is centred by hand: in a button 100 wide, a spinner 16
    // wide starts at (100 - 16) / 2 = 42.
    m_exploreSpinner->move((m_explore->width() - m_exploreSpinner->width()) / 2,
                           (m_explore->height() - m_exploreSpinner->height()) / 2);
    m_progress->setText(m_progressText.value_or(QString()));
    m_strip->setText(m_progressText.value_or(QString()));
    m_stripBand->setVisible(running);
    m_area->setCurrentIndex(int(resultsView()));
}

} // namespace Velmora::Views
