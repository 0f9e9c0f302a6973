/*
 * Shows one of three stacked pages (empty, analysing or loaded) for a single tracked app, picked
 * by refresh() from what the space store holds. Control runs in a loop: a show, a key change or
 * the Rebuild button starts loadSpace(), the store signals spaceChanged, and refresh() reads the
 * store again. m_key decides which signals matter, and m_shown with m_shownName records what the
 * loaded page was built from, so its widgets are replaced just when the analysis or the app's name
 * differs. The part pointers belong to the loaded page and are reset when that page is dropped.
 */
#include "Views/Market/AggregateView.h"

#include "Model/Currency.h"
#include "Model/TrackedApp.h"
#include "Research/SpaceStore.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/FeatureRequestRow.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MonetizationMixBar.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Market/SpaceCrowdingHeader.h"
#include "Views/Market/SpaceParts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The page's loads: the app's space analysis, which the store runs once per key and force flag
// however many ask. Holds the store and the app weakly and writes nothing of its own: the page may
// be long gone when it resumes, and a later page reads the result from the store.
QCoro::Task<> loadSpace(QPointer<Research::SpaceStore> spaces, QPointer<Model::TrackedApp> app, bool force)
{
    // These checks run before the first suspension, while the caller is still on the stack,
    // because a QCoro task starts at once. They cover the dereference of app below; after the
    // await nothing is touched, so neither pointer needs a second check.
    if (!spaces || !app || app->isDeleted())
        co_return;
    // Held in a named local so the task lives in the coroutine frame for as long as it is awaited.
    auto loading = spaces->loadSpace(*app, force, Support::FetchPriority::user);
    co_await loading;
}

// The header card: a faint accent fill with an accent hairline edge.
class HeaderCard final : public QWidget
{
public:
    explicit HeaderCard(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::accent(palette());
        p.setPen(QPen(Palette::withOpacity(accent, 0.15), 1));
        p.setBrush(Palette::withOpacity(accent, 0.06));
        // A pen one unit wide is centred on its path, so the half-unit inset keeps the whole
        // stroke inside the widget: at width 200 the path runs from 0.5 to 199.5 and the stroke
        // covers 0 to 200. Without it the outer half would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// The business-model card: its title over the mix bar, on the track colour.
class ModelsCard final : public QWidget
{
public:
    ModelsCard(const QList<BusinessModel> &models, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(8);
        column->addWidget(new ThemedLabel(tr("BUSINESS MODELS"), 10, QFont::DemiBold, PaletteRole::secondary, this));
        column->addWidget(new MonetizationMixBar(models, this));
        column->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // With no outline to make room for, the fill can use the full rect, unlike the header
        // card.
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::track(palette()));
        p.drawRoundedRect(QRectF(rect()), 12, 12);
    }
};

BusinessModel businessModel(Research::MonetizationModel model)
{
    // There is no default case, so a compiler that checks enum switches can point out an
    // enumerator added later. Until it gets a case, such a value falls through to the return below
    // and counts as free.
    switch (model) {
    case Research::MonetizationModel::subscription: return BusinessModel::subscription;
    case Research::MonetizationModel::freemium: return BusinessModel::freemium;
    case Research::MonetizationModel::paid: return BusinessModel::paid;
    case Research::MonetizationModel::free: break;
    }
    return BusinessModel::free;
}

ThemedLabel *sectionTitle(const QString &text, QWidget *parent)
{
    return new ThemedLabel(text, 14, QFont::DemiBold, PaletteRole::primary, parent);
}

ThemedLabel *note(const QString &text, qreal size, QWidget *parent)
{
    auto *label = new ThemedLabel(text, size, QFont::Normal, PaletteRole::secondary, parent);
    label->setWordWrap(true);
    // Fixed to plain text because a label's automatic format would render a string that looks like
    // markup as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Installs the layout on the section itself, so callers just add to the returned column and must
// not set another layout. The zero margins leave the outer spacing to the page's own column.
QVBoxLayout *sectionColumn(QWidget *section)
{
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    return column;
}

} // namespace

// Builds all three pages before the first refresh(), which switches between them and writes to
// m_progress. No load starts here; that waits for showEvent(), so a page that is never shown asks
// for no analysis.
AggregateView::AggregateView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_app(app)
{
    setObjectName(QStringLiteral("aggregateView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_empty = centredPlaceholder(
        QStringLiteral("square.grid.3x3.topleft.filled"), 34, 10,
        {{tr("No space to aggregate yet"), 15, PaletteRole::primary, 0, QFont::DemiBold},
         {tr("Track a few keywords first; the aggregate reads the apps ranking for them."), 12, PaletteRole::secondary,
          340}},
        m_stack);
    m_stack->addWidget(m_empty);
    m_analysing = centredPlaceholder(
        std::nullopt, 0, 10,
        {{progressText(std::nullopt), 12, PaletteRole::secondary},
         {tr("One pass per tracked keyword; already-read keywords are instant."), 11, PaletteRole::secondary}},
        m_stack, true);
    // Takes the first ThemedLabel found as the progress line, so that text has to stay first in
    // the list above. With another line ahead of it, refresh() would write the progress over the
    // wrong label.
    m_progress = m_analysing->findChildren<ThemedLabel *>().value(0);
    m_stack->addWidget(m_analysing);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setAccessibleName(tr("Market"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which lets the wrapped notes reflow; that is why
    // the horizontal scroll bar can be switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and the content widget are both left unfilled, so the base colour painted by
    // this view shows through behind the cards.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);

    Research::SpaceStore *spaces = &m_workspace.space;
    // The store announces changes for every key it serves, so other apps' and storefronts' keys
    // are filtered out here.
    connect(spaces, &Research::SpaceStore::spaceChanged, this, [this](const QString &key) {
        if (key == m_key)
            refresh();
    });
    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &AggregateView::rekey);
    if (m_app) {
        connect(m_app, &Model::TrackedApp::countryOverrideChanged, this, &AggregateView::rekey);
        // Qt clears QPointers before it emits destroyed, so rekey() already sees a null m_app,
        // empties the key and falls back to the empty page.
        connect(m_app, &QObject::destroyed, this, &AggregateView::rekey);
    }
    // The key must be set before refresh(), which uses it to look up running loads and their
    // progress.
    m_key = m_app ? spaces->spaceKey(*m_app) : QString();
    refresh();
}

AggregateView::~AggregateView() = default;

AggregateView::State AggregateView::stateOf(bool hasSpace, bool analysing)
{
    // An analysis on hand is tested first, so a rebuild in progress (true, true) still gives
    // loaded. refresh() then marks the running work with the Rebuilding label instead of hiding
    // the old results.
    if (hasSpace)
        return State::loaded;
    return analysing ? State::analysing : State::empty;
}

QString AggregateView::progressText(const std::optional<QString> &progress)
{
    return progress ? *progress : tr("Aggregating your space\u2026");
}

QString AggregateView::downloadsValue(const std::optional<qint64> &perDay)
{
    // A missing estimate becomes a dash, which keeps "not known" apart from an estimate of zero;
    // that one is formatted as a number behind the tilde.
    return perDay ? QStringLiteral("~") + formatCompactCount(*perDay) : QStringLiteral("\u2013");
}

QString AggregateView::revenueValue(const std::optional<double> &perMonth, const QString &storefront)
{
    if (!perMonth)
        return QStringLiteral("\u2013");
    // The storefront picks the currency for formatting; the amount itself is passed on
    // unconverted.
    return QStringLiteral("~") + formatMoney(*perMonth, Model::Currency::ofStorefront(storefront));
}

QString AggregateView::figureCaption(qsizetype apps)
{
    // The fragments are translated separately and joined around the number, so the spaces at their
    // edges are part of the text and translations must keep them.
    return tr("modeled across ") + QString::number(apps) + tr(" unique apps");
}

QString AggregateView::downloadsDefinition(qint64 keywordCount)
{
    return tr("Combined modeled estimate of daily downloads for every unique app ranking in the top results of your ")
           + QString::number(keywordCount)
           + tr(" tracked keywords, counted once each. It answers how big the space you compete in is. It is not "
                "comparable with a single keyword's top 50 figure or a category's top 100 figure, and the three are "
                "never meant to be added together.");
}

QString AggregateView::revenueDefinition()
{
    return tr("Combined modeled estimate of NEW revenue in a month for those same unique apps: new installs, times a "
              "conversion rate, times price. For subscription apps it counts each new subscriber's first month only, "
              "never the existing subscriber base, so it is far below what these apps actually earn. Your own app is "
              "excluded, and Apple publishes no revenue data, so every figure here is inferred.");
}

RosterEntry AggregateView::rosterEntry(const Research::SpaceApp &spaceApp, const QString &storefront)
{
    const Research::AppMonetization &app = spaceApp.monetization;
    RosterEntry entry;
    entry.id = app.appId;
    entry.name = app.name;
    entry.iconURL = app.iconURL;
    // An appearance count of 0 means no tracked keyword led to the app, so the row says it was
    // discovered. A count of 3 reads "also ranks for 3 of your keywords".
    entry.detail = spaceApp.appearances < 1
                       ? tr("found by discovery, not in your keywords")
                       : tr("also ranks for ") + QString::number(spaceApp.appearances) + tr(" of your keywords");
    // Without a revenue estimate the trailing text stays empty, so the row shows no figure instead
    // of a zero.
    if (app.estMonthlyRevenue)
        entry.trailing = QStringLiteral("~") + formatMoney(*app.estMonthlyRevenue, Model::Currency::ofStorefront(storefront))
                         + QStringLiteral("/mo");
    return entry;
}

QString AggregateView::rosterSubtitle(const Research::SpaceIntelligence &space, const QString &appName)
{
    const qsizetype n = space.apps.size();
    // "All" is used when the matched total is unknown or not larger than the list. With 40 apps
    // and 40 matched it reads "All 40 apps"; with 120 matched it reads "The 40 of 120 same-job
    // apps".
    if (!space.matched || n >= *space.matched)
        return tr("All ") + QString::number(n) + tr(" apps doing substantially the same job as ") + appName
               + tr(". Every estimate on this page is summed over these.");
    return tr("The ") + QString::number(n) + tr(" of ") + QString::number(*space.matched)
           + tr(" same-job apps with a full pricing and review read. Every estimate on this page is summed over these.");
}

QWidget *AggregateView::shownPage() const
{
    return m_stack->currentWidget();
}

QString AggregateView::appName() const
{
    // Marked-deleted counts the same as destroyed: the object may still exist, but its name is no
    // longer used. storefront() follows the same rule, and both then return an empty string.
    return m_app && !m_app->isDeleted() ? m_app->name() : QString();
}

QString AggregateView::storefront() const
{
    return m_app && !m_app->isDeleted() ? m_workspace.store.country(*m_app).code : QString();
}

void AggregateView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each show asks again without force, leaving it to the store to decide whether work is
    // needed. This also picks up a key that changed while the page was hidden.
    startTask(false);
}

void AggregateView::rekey()
{
    const QString key = m_app && !m_app->isDeleted() ? m_workspace.space.spaceKey(*m_app) : QString();
    if (key != m_key) {
        // Set before the load starts, because the coroutine runs synchronously up to its first
        // suspension and a spaceChanged emitted in that stretch is compared with m_key.
        m_key = key;
        // A hidden page just moves to the new key; showEvent() starts the load when the page is
        // next seen.
        if (isVisible())
            startTask(false);
    }
    // Runs even when the key is unchanged. That is cheap, since refresh() keeps the loaded widgets
    // if the space and the name are the same.
    refresh();
}

void AggregateView::startTask(bool force)
{
    if (!m_app || m_app->isDeleted())
        return;
    // The returned task is dropped on purpose: a QCoro coroutine carries on after its task object
    // is gone. The raw pointer to the store becomes a QPointer in the parameter, so the coroutine
    // does not depend on this page.
    loadSpace(&m_workspace.space, m_app, force);
}

void AggregateView::rebuild()
{
    startTask(true);
}

void AggregateView::showAll()
{
    // Allows one sheet at a time, and none unless a loaded page is up, since the entries come from
    // m_shown.
    if (m_roster || !m_shown)
        return;
    QList<RosterEntry> entries;
    entries.reserve(m_shown->apps.size());
    // The const view keeps the range loop from detaching the list, which would copy the apps if
    // its data is shared.
    for (const Research::SpaceApp &spaceApp : std::as_const(m_shown->apps))
        entries.append(rosterEntry(spaceApp, storefront()));
    m_roster = new AppRosterSheet(appName() + tr("'s space"), rosterSubtitle(*m_shown, appName()), entries, this);
    // Closing deletes the sheet, which clears the m_roster QPointer. showingAllApps() then turns
    // false and showAll() can open a new sheet.
    m_roster->setAttribute(Qt::WA_DeleteOnClose);
    m_roster->open();
}

// Can be called at any time and any number of times: it derives the state afresh from the store
// and starts no load itself.
void AggregateView::refresh()
{
    const Model::TrackedApp *app = m_app && !m_app->isDeleted() ? m_app.data() : nullptr;
    Research::SpaceStore &spaces = m_workspace.space;
    // An empty key means there is no app to analyse, so it is never looked up among the running
    // loads.
    const bool analysing = !m_key.isEmpty() && spaces.loadingSpaceKeys().contains(m_key);
    const std::optional<Research::SpaceIntelligence> space = app ? spaces.space(*app) : std::nullopt;
    m_state = stateOf(space.has_value(), analysing);
    switch (m_state) {
    case State::empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    case State::analysing: {
        // A load may be running without a progress entry yet; the generic aggregating text stands
        // in until one appears.
        const auto progress = spaces.spaceProgress().constFind(m_key);
        m_progress->setText(progressText(progress != spaces.spaceProgress().constEnd() ? std::optional(*progress)
                                                                                      : std::nullopt));
        m_stack->setCurrentWidget(m_analysing);
        break;
    }
    case State::loaded:
        // m_shown is empty whenever no loaded page exists, so the first pass here always builds
        // and the two pointers used below are set. Later passes with equal data keep the widgets,
        // and with them the scroll position. The name is compared as well because the headings
        // contain it.
        if (space != m_shown || appName() != m_shownName)
            buildLoaded(*space);
        m_rebuilding->setVisible(analysing);
        m_rebuild->setEnabled(!analysing);
        m_stack->setCurrentWidget(m_scroll);
        break;
    }
    // Leaving the loaded state drops the whole page. takeWidget() hands ownership back, hence the
    // delete, and every pointer into the page is cleared so the accessors return null instead of
    // dangling. Emptying m_shown makes the next loaded state build again, even for an identical
    // space.
    if (m_state != State::loaded && m_content) {
        delete m_scroll->takeWidget();
        m_content = nullptr;
        m_shown = std::nullopt;
        m_rebuild = nullptr;
        m_rebuilding = nullptr;
        m_crowding = nullptr;
        m_downloads = m_revenue = nullptr;
        m_openings = m_grievances = m_words = nullptr;
        m_rivals = nullptr;
        m_showAll = nullptr;
    }
}

void AggregateView::buildLoaded(const Research::SpaceIntelligence &space)
{
    m_shown = space;
    m_shownName = appName();
    // Assembled without a parent and put into the scroll area once complete, so the old page stays
    // in place while the new one is built.
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(18);
    column->addWidget(buildHeaderCard(space, content));
    column->addWidget(buildFigures(space, content));

    QList<Research::ComplaintTheme> actionable;
    QList<Research::ComplaintTheme> grievances;
    // Splits the themes in one pass and keeps their order: with actionable flags yes, no, yes, the
    // first and third go to the openings and the second to the grievances.
    for (const Research::ComplaintTheme &theme : space.themes)
        (theme.actionable ? actionable : grievances).append(theme);
    m_openings = actionable.isEmpty()
                     ? nullptr
                     : buildThemes(tr("Openings You Can Build"),
                                   tr("Recurring asks from the competitors' own users that nobody ships. This is the "
                                      "feature list the market already wrote for you."),
                                   actionable, content);
    m_grievances = grievances.isEmpty()
                       ? nullptr
                       : buildThemes(tr("Why Users Resent the Incumbents"),
                                     tr("Grievances you can't fix for them: billing traps, ad load, pricing. Not "
                                        "features to build, but exactly what your positioning should promise to never "
                                        "do."),
                                     grievances, content);
    m_words = space.requests.isEmpty() ? nullptr : buildWords(space, content);
    // A section with nothing to list is null and skipped, so neither its heading nor an empty box
    // appears. The array fixes the order on the page.
    for (QWidget *section : {m_openings, m_grievances, m_words}) {
        if (section)
            column->addWidget(section);
    }
    column->addWidget(buildRivals(space, content));
    column->addStretch(1);

    // By now the builders have pointed the part members at the new widgets, so deleting the old
    // page leaves just m_content to update. On the first build takeWidget() returns null and the
    // delete does nothing.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(content);
    m_content = content;
}

QWidget *AggregateView::buildHeaderCard(const Research::SpaceIntelligence &space, QWidget *parent)
{
    auto *card = new HeaderCard(parent);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(6);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new SymbolGlyph(QStringLiteral("square.grid.3x3.topleft.filled"), 15, PaletteRole::accent, card),
                        0, Qt::AlignVCenter);
    titleRow->addWidget(new ThemedLabel(tr("%1's Space").arg(appName()), 17, QFont::Bold, PaletteRole::primary, card), 0,
                        Qt::AlignVCenter);
    titleRow->addStretch(1);
    // The label's visibility and the button's enabled state are not set here; refresh() sets both
    // right after the build, and a new caller of buildLoaded() would have to do the same.
    m_rebuilding = new LoadingStatusLabel(tr("Rebuilding"), card);
    titleRow->addWidget(m_rebuilding, 0, Qt::AlignVCenter);
    m_rebuild = new SheetButton(tr("Rebuild"), SheetButton::Look::bordered, PaletteRole::accent, card);
    m_rebuild->setSymbol(QStringLiteral("arrow.clockwise"));
    m_rebuild->setLabelFont(Typography::systemFont(12));
    // Inside a dialog, an auto-default button could be triggered by Enter; switching that off
    // keeps a key press from starting a rebuild.
    m_rebuild->setAutoDefault(false);
    connect(m_rebuild, &QAbstractButton::clicked, this, &AggregateView::rebuild);
    titleRow->addWidget(m_rebuild, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);
    m_crowding = new SpaceCrowdingHeader(space, appName(), card);
    column->addWidget(m_crowding);
    return card;
}

QWidget *AggregateView::buildFigures(const Research::SpaceIntelligence &space, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const QString caption = figureCaption(space.apps.size());
    m_downloads = new SpaceStatCard(tr("DL/Day"), downloadsValue(space.estimatedDailyDownloads()), PaletteRole::accent,
                                    caption, downloadsDefinition(space.keywordCount), row);
    m_revenue = new SpaceStatCard(tr("MRR"), revenueValue(space.estimatedMonthlyRevenue(), storefront()),
                                  PaletteRole::good, caption, revenueDefinition(), row);
    QList<BusinessModel> models;
    // One entry per app with repeats kept, so the bar receives the mix itself: two subscription
    // apps and one paid app give three entries.
    for (const Research::SpaceApp &spaceApp : space.apps)
        models.append(businessModel(spaceApp.monetization.model));
    for (QWidget *card : {static_cast<QWidget *>(m_downloads), static_cast<QWidget *>(m_revenue),
                          static_cast<QWidget *>(new ModelsCard(models, row))}) {
        // Ignoring the width hints and giving each card stretch 1 makes the three equally wide
        // whatever their text. In a row 924 wide, the two gaps of 12 leave 300 for each card.
        card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(card, 1, Qt::AlignTop);
    }
    return row;
}

QWidget *AggregateView::buildThemes(const QString &title, const QString &subtitle,
                                    const QList<Research::ComplaintTheme> &themes, QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *column = sectionColumn(section);
    column->addWidget(sectionTitle(title, section));
    column->addWidget(note(subtitle, 11, section));
    auto *box = new SpaceListBox(section);
    // The clock is read once for the whole list, so its rows measure dates against the same
    // moment. It comes from the store, which lets a substituted clock govern this page too.
    const QDateTime now = m_workspace.store.clock()->now();
    for (const Research::ComplaintTheme &theme : themes)
        box->addRow(new ThemeRow(theme, now, box));
    column->addWidget(box);
    return section;
}

// Called just for a space that has requests; it has no empty text of its own.
QWidget *AggregateView::buildWords(const Research::SpaceIntelligence &space, QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *column = sectionColumn(section);
    column->addWidget(sectionTitle(tr("In Their Own Words"), section));
    auto *box = new SpaceListBox(section);
    const QDateTime now = m_workspace.store.clock()->now();
    for (const Services::FeatureRequest &request : space.requests)
        box->addRow(new FeatureRequestRow(FeatureRequestItem{request.text, request.appName, int(request.rating),
                                                             request.date},
                                          box, now));
    column->addWidget(box);
    return section;
}

QWidget *AggregateView::buildRivals(const Research::SpaceIntelligence &space, QWidget *parent)
{
    auto *section = new QWidget(parent);
    QVBoxLayout *column = sectionColumn(section);
    column->addWidget(sectionTitle(tr("Who You're Actually Up Against"), section));
    auto *lead = new QHBoxLayout;
    lead->setSpacing(8);
    lead->addWidget(note(tr("The apps doing your job, busiest first. Your own app is pinned and kept out of the rival "
                            "stats."),
                         11, section),
                    1, Qt::AlignBaseline);
    // Cleared first because the button is created conditionally. When a page with more rivals is
    // replaced by one with fewer, the member would otherwise keep pointing at the old page's
    // button after it is deleted.
    m_showAll = nullptr;
    // The button appears when the page leaves something out: 25 apps fit and get none, 26 give
    // "Show all 26".
    if (space.apps.size() > shownRivals) {
        m_showAll = new SheetButton(tr("Show all %1").arg(space.apps.size()), SheetButton::Look::bordered,
                                    PaletteRole::accent, section);
        m_showAll->setLabelFont(Typography::systemFont(11, QFont::Medium));
        m_showAll->setFlat(true);
        m_showAll->setAutoDefault(false);
        connect(m_showAll, &QAbstractButton::clicked, this, &AggregateView::showAll);
        lead->addWidget(m_showAll, 0, Qt::AlignBaseline);
    }
    column->addLayout(lead);
    m_rivals = new SpaceListBox(section);
    const QString code = storefront();
    // The app's own row is added first and lies outside the limit, so the box can hold up to 26
    // rows: one pinned and 25 rivals.
    if (space.ownApp)
        m_rivals->addRow(new SpaceAppRow(*space.ownApp, space.keywordCount, true, code, m_rivals));
    // Takes the leading apps in the order the analysis delivers them. Nothing is sorted here, so
    // the "busiest first" in the note above rests on that order.
    for (qsizetype index = 0; index < space.apps.size() && index < shownRivals; ++index)
        m_rivals->addRow(new SpaceAppRow(space.apps.at(index), space.keywordCount, false, code, m_rivals));
    column->addWidget(m_rivals);
    // The rates in this note are fixed text, not values read from the estimate, so a change to the
    // revenue model has to be repeated here by hand.
    column->addWidget(note(tr("Revenue is inferred from each app's recent-review velocity, business model and listed "
                              "prices (one review per ~1,500 installs; ~3% subscription and ~2.5% one-time "
                              "conversion). Apple publishes no revenue data."),
                           10, section));
    return section;
}

} // namespace Velmora::Views
