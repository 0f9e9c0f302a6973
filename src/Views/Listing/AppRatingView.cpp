/*
 * Runs the listing report page: it loads a report for one app in one storefront, fills the
 * sections from it and asks a language model for a verdict on request. The first show starts
 * runLoad, which waits for the store's build and passes the result to takeReport; that gathers
 * history, trend, standing and cached verdict, and refresh puts it all into the widgets. m_key
 * names the storefront the page stands for. Both coroutines can outlive the page or its
 * storefront, so after each wait they check what is still current before writing.
 */
#include "Views/Listing/AppRatingView.h"

#include "Listing/ListingScore.h"
#include "Listing/ListingStore.h"
#include "Model/AppRatingSnapshot.h"
#include "Model/TrackedApp.h"
#include "Services/CachedValue.h"
#include "Services/DerivedCache.h"
#include "Services/LLMService.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Typography.h"
#include "Views/Listing/AppRatingFindings.h"
#include "Views/Listing/AppRatingHeadline.h"
#include "Views/Listing/AppRatingKeywordsView.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Listing/AppRatingTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

using Section = Services::DerivedCache::Section;

QString verdictWord(Listing::CheckVerdict verdict)
{
    // The raw value goes into the findings sent to the language model, not onto the page.
    return Listing::checkVerdictRawValue(verdict);
}

// The saved scores as the history draws them.
QList<RatingReading> readingsOf(const QList<Model::AppRatingSnapshot *> &snapshots)
{
    // Copies the figures out of the snapshots, so the view's history does not depend on those
    // objects staying alive.
    QList<RatingReading> readings;
    readings.reserve(snapshots.size());
    for (const Model::AppRatingSnapshot *snapshot : snapshots) {
        RatingReading reading{snapshot->date(), snapshot->score(), {}};
        // Goes through the full component list, so each reading has an entry for each component.
        for (Listing::ARComponent component : Listing::allARComponents())
            reading.components.insert(component, snapshot->componentScore(Listing::arComponentRawValue(component)));
        readings.append(reading);
    }
    return readings;
}

} // namespace

// Builds all widgets once and loads nothing yet. The app may be null: the name and icon are then
// empty, the key is empty and load does nothing.
AppRatingView::AppRatingView(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_app(app)
{
    setObjectName(QStringLiteral("appRatingView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const QString name = app ? app->name() : QString();
    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 14, 18, 14);
    headerRow->setSpacing(12);
    headerRow->addWidget(new AppIconView(app ? app->iconURL() : QString(), 34, 7, name, header), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_name = new ThemedLabel(name, 14, QFont::DemiBold, PaletteRole::primary, header);
    m_subtitle = new ThemedLabel(QString(), 11, QFont::Normal, PaletteRole::secondary, header);
    titles->addWidget(m_name);
    titles->addWidget(m_subtitle);
    headerRow->addLayout(titles, 1);
    m_remeasure = new SheetButton(tr("Re-measure"), SheetButton::Look::bordered, PaletteRole::accent, header);
    m_remeasure->setSymbol(QStringLiteral("arrow.clockwise"));
    m_remeasure->setLabelFont(Typography::systemFont(11.5));
    m_remeasure->setAutoDefault(false);
    m_remeasure->setToolTip(tr("Re-measure against live App Store data"));
    // Measured while the button has its label and symbol. refresh blanks both during a rebuild,
    // and the fixed size keeps the button from shrinking around the spinner.
    m_remeasure->setFixedSize(m_remeasure->sizeHint());
    m_remeasureSpinner = new MiniSpinner(m_remeasure, 12);
    m_remeasureSpinner->hide();
    connect(m_remeasure, &QAbstractButton::clicked, this, [this] { load(true); });
    headerRow->addWidget(m_remeasure, 0, Qt::AlignVCenter);
    column->addWidget(header);
    column->addWidget(new HairlineDivider(this));

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_reading = new QWidget(m_stack);
    auto *reading = new QVBoxLayout(m_reading);
    reading->setSpacing(10);
    reading->addStretch(1);
    reading->addWidget(new MiniSpinner(m_reading, 16), 0, Qt::AlignHCenter);
    m_readingText = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, m_reading);
    reading->addWidget(m_readingText, 0, Qt::AlignHCenter);
    reading->addWidget(new ThemedLabel(tr("This reads the top %1 of the category, so it takes a moment.").arg(100), 11,
                                       QFont::Normal, PaletteRole::secondary, m_reading),
                       0, Qt::AlignHCenter);
    reading->addStretch(1);
    m_stack->addWidget(m_reading);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setAccessibleName(tr("App Rating"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar permanently there, the content's width, and so its wrapping and column count,
    // does not change when the content grows past the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *canvas = new QWidget;
    canvas->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget(canvas);
    // On a wider window the content stops at 1120 and the stretches on either side take the rest.
    content->setMaximumWidth(1120);
    centring->addStretch(0);
    centring->addWidget(content, 1);
    centring->addStretch(0);
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(26, 26, 26, 26);
    sections->setSpacing(20);
    m_headline = new AppRatingHeadline(content);
    m_balance = new BalanceNote(QString(), content);
    m_historyView = new AppRatingHistoryView(content);
    m_components = new AppRatingComponents(content);
    m_keywords = new AppRatingKeywordsView([this] { openKeywords(); }, content);
    m_analysis = new QWidget(content);
    m_analysisLayout = new QVBoxLayout(m_analysis);
    m_analysisLayout->setContentsMargins(0, 0, 0, 0);
    m_findings = new AppRatingFindings(content);
    for (QWidget *section : std::initializer_list<QWidget *>{m_headline, m_balance, m_historyView, m_components,
                                                             m_keywords, m_analysis, m_findings})
        sections->addWidget(section);
    sections->addStretch(1);
    // These two have nothing to show until a standing or an analysis area is known; refresh and
    // refreshAnalysis bring them up.
    m_keywords->hide();
    m_analysis->hide();
    m_scroll->setWidget(canvas);
    m_stack->addWidget(m_scroll);

    connect(&m_workspace.store, &Store::AppStore::selectedCountryChanged, this, &AppRatingView::rekey);
    if (m_app) {
        connect(m_app, &Model::TrackedApp::countryOverrideChanged, this, &AppRatingView::rekey);
        connect(m_app, &QObject::destroyed, this, &AppRatingView::rekey);
    }
    // A build that another part of the application ran ends: the page that found none cached while
    // it ran reads the report now.
    connect(&m_workspace.listing, &Listing::ListingStore::appRatingChanged, this, [this](const QString &key) {
        // The page's own loads deliver their result themselves, so the signal counts only when
        // none is running. A page not yet shown waits for showEvent, and a key still being built
        // waits for a later signal.
        if (key == m_key && !m_report && m_loadsRunning == 0 && m_shownOnce &&
            !m_workspace.listing.isBuildingAppRating(key))
            load(false);
    });
    // The key has to be set before the first load, which gives up on an empty one.
    m_key = m_app && !m_app->isDeleted() ? m_workspace.listing.appRatingCacheKey(*m_app) : QString();
    refresh();
}

AppRatingView::~AppRatingView() = default;

AppRatingView::AnalysisArea AppRatingView::analysisAreaFor(bool reviewing,
                                                           const std::optional<Services::ListingVerdict> &verdict,
                                                           const QString &engineStatus)
{
    // The order decides: a running analysis hides an earlier verdict, and a verdict that did not
    // come from an engine does not count, which leads back to the prompt. The prompt is left out
    // only for this exact status text.
    if (reviewing)
        return AnalysisArea::progress;
    if (verdict && verdict->fromEngine)
        return AnalysisArea::verdict;
    if (engineStatus != QLatin1String("None available"))
        return AnalysisArea::prompt;
    return AnalysisArea::nothing;
}

QString AppRatingView::verdictKey(const Listing::AppRatingReport &report)
{
    // The score is part of the key, so re-measuring to the same score finds the cached verdict
    // again, while a changed score does not show words written for the old one.
    return Listing::ListingStore::appRatingVerdictKey(report.appId, report.country, report.result.score);
}

void AppRatingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the page returns to the screen; only the first one loads.
    if (!m_shownOnce) {
        m_shownOnce = true;
        load(false);
    }
}

void AppRatingView::rekey()
{
    const QString key = m_app && !m_app->isDeleted() ? m_workspace.listing.appRatingCacheKey(*m_app) : QString();
    // The connected signals can arrive without a change for this app, and then the report stays.
    if (key == m_key)
        return;
    // Another storefront: nothing of the old one stays on screen.
    m_key = key;
    m_report.reset();
    m_history.clear();
    m_trend.reset();
    m_standing.reset();
    m_verdict.reset();
    // A load left behind returns before it would clear this flag, so it is cleared here.
    // m_loadsRunning is left alone because each load takes back its own count.
    m_rebuilding = false;
    refresh();
    // Before the first show there is no need to load; showEvent will do it with the new key.
    if (m_shownOnce)
        load(false);
}

void AppRatingView::load(bool rebuild)
{
    // The page goes in as a QPointer, so the coroutine can tell after its wait whether the page
    // still exists.
    runLoad(this, rebuild);
}

void AppRatingView::analyse()
{
    runAnalysis(this);
}

void AppRatingView::openKeywords()
{
    Store::AppStore &store = m_workspace.store;
    store.setGlobalPage(std::nullopt);
    store.setViewMode(Store::AppStore::ViewMode::keywords);
}

QCoro::Task<void> AppRatingView::runLoad(QPointer<AppRatingView> view, bool rebuild)
{
    if (!view || !view->m_app || view->m_app->isDeleted() || view->m_key.isEmpty())
        co_return;
    // A copy, since m_key may name another storefront by the time the build ends.
    const QString key = view->m_key;
    QPointer<Listing::ListingStore> listing = &view->m_workspace.listing;
    view->m_rebuilding = rebuild;
    // A counter and not a flag: rekey can start a second load while the first still waits, and the
    // first one ending must not make the page look idle.
    ++view->m_loadsRunning;
    view->refresh();
    auto build = listing->buildAppRatingReport(view->m_app.data(), rebuild, Support::FetchPriority::user);
    const std::optional<Listing::AppRatingReport> report = co_await build;
    if (!view)
        co_return;
    // Counted down before the key is compared. Otherwise a load for a storefront since left would
    // keep the count above zero and block the appRatingChanged handler for good.
    --view->m_loadsRunning;
    // A load for a storefront the page has left writes nothing.
    if (view->m_key != key || !listing)
        co_return;
    view->takeReport(report);
}

void AppRatingView::takeReport(const std::optional<Listing::AppRatingReport> &report)
{
    m_report = report;
    // Without a report the page shows the reading view, and the appRatingChanged handler can start
    // another load from there.
    if (!report) {
        m_rebuilding = false;
        refresh();
        return;
    }
    Listing::ListingStore &listing = m_workspace.listing;
    Services::DerivedCache &cache = m_workspace.store.derivedCache();
    const QDateTime now = m_workspace.store.clock()->now();
    // Everything read here belongs to the storefront of the report on screen.
    const QList<Model::AppRatingSnapshot *> snapshots = listing.ratingSnapshots(report->appId, report->country);
    m_history = readingsOf(snapshots);
    m_trend = Listing::ratingTrend(snapshots, now);
    if (m_app && !m_app->isDeleted())
        m_standing = listing.keywordStanding(*m_app);
    // Cleared first, because the lookup below may find no entry, one that is too old or one that
    // is not an object. The page then offers the prompt again.
    m_verdict.reset();
    const std::optional<Services::DerivedCache::Entry> entry = cache.entry(Section::listingVerdicts, verdictKey(*report));
    if (const std::optional<QJsonValue> fresh = Services::freshCachedValue(entry, verdictMaxAge, cache.now());
        fresh && fresh->isObject())
        m_verdict = Services::ListingVerdict::fromJson(fresh->toObject());
    m_rebuilding = false;
    refresh();
}

QCoro::Task<void> AppRatingView::runAnalysis(QPointer<AppRatingView> view)
{
    // One analysis at a time: a second press while m_reviewing is set does nothing.
    if (!view || !view->m_report || view->m_reviewing)
        co_return;
    view->m_reviewing = true;
    view->refreshAnalysis();
    // Copied because a re-measurement or another storefront can replace m_report during the wait.
    // The verdict is later filed under the report it was written from.
    const Listing::AppRatingReport report = *view->m_report;
    QList<Services::LLMService::VerdictComponent> components;
    for (Listing::ARComponent component : Listing::allARComponents())
        components.append({Listing::label(component), report.result.component(component)});
    QList<Services::LLMService::VerdictFinding> findings;
    for (const Listing::ListingCheck &check : report.assessedChecks())
        findings.append({verdictWord(check.verdict), check.headline, check.detail});
    const QString band = bandTitle(report.result.band);
    const QString name = report.appName;
    const QString genre = report.genre;
    const qint64 score = report.result.score;
    QPointer<Services::DerivedCache> cache = &view->m_workspace.store.derivedCache();
    auto asking = Services::LLMService::listingVerdict(name, genre, score, band, components, findings);
    const Services::ListingVerdict verdict = co_await asking;
    // A page that has gone takes nothing from its analysis.
    if (!view)
        co_return;
    // Cleared whether or not the verdict is still wanted, or the page would stay in the progress
    // state and refuse further analyses.
    view->m_reviewing = false;
    const QString key = verdictKey(report);
    // Shown only while the report it was written from is on screen.
    if (view->m_report && verdictKey(*view->m_report) == key)
        view->m_verdict = verdict;
    // Only an engine's verdict is kept. It is stored even when the page has moved on: asked at a
    // score of 71 and answered after a re-measurement to 74, it is not shown but waits under the
    // key for 71.
    if (verdict.fromEngine && cache) {
        cache->setEntry(Section::listingVerdicts, key, Services::DerivedCache::Entry{cache->now(), verdict.toJson()});
        cache->scheduleSave();
    }
    view->refresh();
}

bool AppRatingView::showsReading() const
{
    return m_stack->currentWidget() == m_reading;
}

QString AppRatingView::subtitleText() const
{
    return m_subtitle->text();
}

QString AppRatingView::readingTextShown() const
{
    return m_readingText->text();
}

// Brings every widget in line with the members and changes none of those that hold the report's
// data, so it can be called after any change of state.
void AppRatingView::refresh()
{
    const QString appGenre = m_app && !m_app->isDeleted() ? m_app->genre() : QString();
    m_subtitle->setText(reportSubtitle(m_report, appGenre));
    m_readingText->setText(readingText(appGenre));
    // Only a requested rebuild disables the button and shows its spinner; an ordinary load leaves
    // both as they are.
    m_remeasure->setEnabled(!m_rebuilding && m_app && !m_app->isDeleted());
    m_remeasureSpinner->setVisible(m_rebuilding);
    m_remeasure->setText(m_rebuilding ? QString() : tr("Re-measure"));
    m_remeasure->setSymbol(m_rebuilding ? QString() : QStringLiteral("arrow.clockwise"));
    // The spinner lies on the button outside any layout, so it is centred by hand.
    m_remeasureSpinner->move((m_remeasure->width() - m_remeasureSpinner->width()) / 2,
                             (m_remeasure->height() - m_remeasureSpinner->height()) / 2);

    if (!m_report) {
        m_stack->setCurrentWidget(m_reading);
        refreshAnalysis();
        return;
    }
    const Listing::AppRatingReport &report = *m_report;
    const QDateTime now = m_workspace.store.clock()->now();
    m_headline->setReport(report, m_trend, now);
    const std::optional<QString> note = Listing::listingBalanceNote(report.listingScore(), report.result.score);
    // A report without a note clears the old text and hides the panel, which then takes no room
    // among the sections.
    m_balance->setText(note.value_or(QString()));
    m_balance->setVisible(note.has_value());
    m_historyView->setHistory(m_history, m_trend, now);
    m_components->setReport(report);
    if (m_standing)
        m_keywords->setStanding(*m_standing);
    m_keywords->setVisible(m_standing.has_value());
    m_findings->setReport(report);
    refreshAnalysis();
    // Switched last, so the page comes up with its sections already filled from this report.
    m_stack->setCurrentWidget(m_scroll);
}

// Swaps the single widget in the analysis area when the area changes. m_area remembers what was
// built last, and the count check lets the first widget be built even if the area already matches.
void AppRatingView::refreshAnalysis()
{
    const AnalysisArea area = analysisAreaFor(m_reviewing, m_verdict, Services::LLMService::engineStatus());
    m_analysis->setVisible(area != AnalysisArea::nothing);
    // The verdict card is drawn anew for whichever verdict is current; the others stay as they are.
    if (area == m_area && area != AnalysisArea::verdict && (area == AnalysisArea::nothing || m_analysisLayout->count() > 0))
        return;
    // The card may be the sender of the press that got here: it goes once the press is over.
    while (QLayoutItem *item = m_analysisLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old widget is hidden now and does not show
            // beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, which has to be deleted here; that does not delete
        // the widget it held.
        delete item;
    }
    m_area = area;
    switch (area) {
    case AnalysisArea::progress: {
        auto *row = new QWidget(m_analysis);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new MiniSpinner(row, 12), 0, Qt::AlignVCenter);
        layout->addWidget(new ThemedLabel(tr("Reading your findings\u2026"), 11.5, QFont::Normal, PaletteRole::secondary, row),
                          0, Qt::AlignVCenter);
        layout->addStretch(1);
        m_analysisLayout->addWidget(row);
        break;
    }
    case AnalysisArea::verdict:
        // analysisAreaFor returns this area only when a verdict exists, so m_verdict can be
        // dereferenced.
        m_analysisLayout->addWidget(new AppRatingVerdictView(*m_verdict, [this] { analyse(); }, m_analysis));
        break;
    case AnalysisArea::prompt:
        m_analysisLayout->addWidget(new AppRatingAnalysisPrompt([this] { analyse(); }, m_analysis));
        break;
    case AnalysisArea::nothing:
        break;
    }
}

} // namespace Velmora::Views
