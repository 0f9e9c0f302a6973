// The "App Rating" page in its states: waiting for the first build, a report with nothing around it
// (no checks, no readings, nothing tracked), a failed build, a partial report (one reading, some
// checks, keywords tracked but unmeasured) and a full one (a month of readings with a component laid
// over the line, every kind of check with one unfolded, an engine verdict); then the keyword
// standing section on its own with every tile.

#include "RankingsGallery.h"

#include "Listing/ListingStore.h"
#include "Model/AppRatingSnapshot.h"
#include "Services/DerivedCache.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Listing/AppRatingFindings.h"
#include "Views/Listing/AppRatingHistoryView.h"
#include "Views/Listing/AppRatingKeywordsView.h"
#include "Views/Listing/AppRatingView.h"
#include "AppRatingSamples.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>

using namespace Velmora;
using namespace Velmora::Views;
using Section = Services::DerivedCache::Section;

namespace {

// The state picks the server's reply, the cached report, the keywords and the readings in
// renderState. In waiting and failed no report is cached, so the page depends on the lookup.
enum class State { waiting, empty, failed, partial, full };

// Shared by the tracked app, the lookup reply, the cache key and the readings; they must agree, or
// the page would not find its data.
constexpr qint64 appId = 4100;

// Partial is the sample with a score of 31 and a new build time, nothing more. Empty takes parts
// away from it and full replaces or adds parts.
Listing::AppRatingReport reportFor(State state, const QDateTime &now)
{
    Listing::AppRatingReport report = Testing::sampleReport(QStringLiteral("us"), state == State::full ? 58 : 31, appId);
    report.builtAt = now;
    if (state == State::empty) {
        report.checks.clear();
        report.percentile.reset();
        report.result.components.remove(Listing::ARComponent::momentum);
    }
    if (state == State::full) {
        report.bestChartRank = 14;
        report.percentile = 62;
        report.momentum = Research::AppMomentum{12.4, Research::AppMomentum::Basis::measured, 30};
        // Replaces the whole map. The quality of 19 equals the newest value in addReadings, so the
        // overlaid line ends on the figure in the report.
        report.result.components = {{Listing::ARComponent::audience, 71},
                                    {Listing::ARComponent::standing, 44},
                                    {Listing::ARComponent::momentum, 55},
                                    {Listing::ARComponent::quality, 19}};
        // Appended to the sample's own checks, so a warning stands beside them.
        report.checks += Listing::ListingCheck{QStringLiteral("keywords"), Listing::CheckVerdict::warn, QStringLiteral("Keywords"),
                                               QStringLiteral("Two category terms are missing from the name and subtitle"),
                                               QStringLiteral("Leaders of Health & Fitness use habit and tracker; your page uses neither.")};
    }
    return report;
}

// Takes the last count entries of the tables, so the newest reading is the same for 1 as for 6.
// The count must not exceed 6, or the index would start below zero.
void addReadings(Gallery::Workspace &workspace, const QDateTime &now, int count)
{
    const int scores[] = {44, 47, 46, 51, 55, 58};
    const int quality[] = {30, 28, 25, 22, 20, 19};
    for (int index = 0; index < count; ++index) {
        Model::AppRatingReading reading;
        reading.appId = appId;
        reading.countryCode = QStringLiteral("us");
        // Weekly steps ending at now: with a count of 6 the first reading lies 35 days back and
        // the last 0. With a count of 1 the only reading is dated now.
        reading.date = now.addDays(-7 * (count - 1 - index));
        reading.score = scores[6 - count + index];
        reading.audience = 60 + index * 2;
        reading.standing = 40;
        reading.momentum = 50;
        reading.quality = quality[6 - count + index];
        // Derived from the score so the stored band cannot disagree with it.
        reading.band = Listing::arBandRawValue(Listing::bandOf(reading.score));
        workspace.context().insert(std::make_unique<Model::AppRatingSnapshot>(reading));
    }
    workspace.context().save();
}

// Works in a fixed order: server reply and rows first, then the stores, then the cache entries and
// readings, and the page last, so that its first load finds them. Returns whether the image was
// saved.
bool renderState(const Gallery::Context &context, State state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    Support::FakeReply lookup = Support::FakeReply::json(
        QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{Testing::lookupJson(appId, 4200)}}}).toJson(),
        state == State::failed ? 503 : 200);
    // Two seconds keep the build open while the waiting image is taken; the other states answer
    // without delay.
    lookup.delay = std::chrono::milliseconds(state == State::waiting ? 2000 : 0);
    // The handler holds its own copy of the reply, so the delay has to be set before this line.
    workspace->server.respond("GET", QStringLiteral("/lookup"), [lookup](const Support::RecordedRequest &) { return lookup; });
    Model::TrackedApp *app = workspace->addApp(appId, QStringLiteral("Calm Habits - Daily Routine"));
    app->setGenre(QStringLiteral("Health & Fitness"));
    app->setIconURL(Gallery::makeIcon(context, QStringLiteral("calm"), QColor(0x5b, 0x8d, 0xef), QColor(0x3c, 0xc8, 0xa0)));
    if (state == State::partial || state == State::full) {
        for (const char *term : {"habit tracker", "daily routine", "streaks"})
            workspace->insertKeyword(app, QString::fromLatin1(term));
    }
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);
    // Read from the store's clock, not the system's, so the report and the readings are dated by
    // the same time the stores use.
    const QDateTime now = stores.store.clock()->now();
    if (state != State::waiting && state != State::failed) {
        const Listing::AppRatingReport report = reportFor(state, now);
        stores.store.derivedCache().setEntry(Section::appRatings, Listing::ListingStore::appRatingCacheKey(appId, QStringLiteral("us")),
                                             report.toJson());
        if (state == State::full) {
            Services::ListingVerdict verdict;
            verdict.summary = QStringLiteral("A growing audience held back by a page that undersells it.");
            verdict.fixes = {QStringLiteral("Write a subtitle that names habit tracking"),
                             QStringLiteral("Lead the screenshots with the streak view")};
            verdict.strengths = {QStringLiteral("Ratings arrive at 12 a day, faster than most of the category")};
            verdict.weaknesses = {QStringLiteral("Rating quality trails the category leaders")};
            // Without this the page would treat the verdict as a fallback and not show it.
            verdict.fromEngine = true;
            // The key is made from the very report cached above; another score or storefront would
            // give a key the page does not look up.
            stores.store.derivedCache().setEntry(Section::listingVerdicts,
                                                 AppRatingView::verdictKey(report), verdict.toJson());
        }
    }
    if (state == State::partial)
        addReadings(*workspace, now, 1);
    if (state == State::full)
        addReadings(*workspace, now, 6);

    AppRatingView view(stores, app);
    // The full page gets more height to make room for its verdict, history and unfolded check.
    view.resize(980, state == State::full ? 1650 : 760);
    view.show();
    // Ends at once for waiting, on the cached report for empty, partial and full, and for failed
    // when the build stops without one. The 5000 caps the wait.
    Gallery::settleUntil([&] { return view.report().has_value() || state == State::waiting || !view.isRebuilding(); }, 5000);
    if (state == State::full) {
        // Both changes go through the live widgets, so they come after the report has loaded and
        // before the image is saved.
        view.historyView()->toggleOverlay(Listing::ARComponent::quality);
        if (!view.findings()->mainRows().isEmpty())
            view.findings()->mainRows().first()->lineButton()->click();
    }
    const bool saved = Gallery::save(&view, context, name);
    // The page and the workspace are locals, so a lookup still running is allowed to end before
    // they are destroyed. For waiting this takes the rest of its two seconds, well inside the
    // 10000 limit.
    Gallery::settleUntil([&] { return stores.listing.loadingAppRatingKeys().isEmpty(); }, 10000);
    return saved;
}

// The object is built at program start and only hands over the name and function; the page is made
// when the gallery calls it. The name is repeated for the saved image, so change both together.
const Gallery::Registration waiting("app-rating-1-waiting", [](const Gallery::Context &c) {
    return renderState(c, State::waiting, QStringLiteral("app-rating-1-waiting"));
});
const Gallery::Registration empty("app-rating-2-empty", [](const Gallery::Context &c) {
    return renderState(c, State::empty, QStringLiteral("app-rating-2-empty"));
});
const Gallery::Registration failed("app-rating-3-failed", [](const Gallery::Context &c) {
    return renderState(c, State::failed, QStringLiteral("app-rating-3-failed"));
});
const Gallery::Registration partial("app-rating-4-partial", [](const Gallery::Context &c) {
    return renderState(c, State::partial, QStringLiteral("app-rating-4-partial"));
});
const Gallery::Registration full("app-rating-5-full", [](const Gallery::Context &c) {
    return renderState(c, State::full, QStringLiteral("app-rating-5-full"));
});

// Needs no workspace, since the section takes its figures directly through setStanding.
const Gallery::Registration keywords("app-rating-6-keywords", [](const Gallery::Context &c) {
    Listing::ARKeywordStanding standing;
    // The figures have to fit together: 23 of 40 tracked keywords rank, 3 of those in the top ten,
    // and the best position of 4 is one of them.
    standing.tracked = 40;
    standing.ranking = 23;
    standing.bestPosition = 4;
    standing.topTen = 3;
    standing.averageOpportunity = 58;
    standing.marketDailyDownloads = 48000;
    standing.marketMonthlyRevenue = 3400000;
    standing.marketApps = 12;
    standing.winnableGaps = 2;
    // The callback does nothing, as there is no keyword table to open here.
    AppRatingKeywordsView view([] {});
    view.setStanding(standing);
    // heightForWidth gives -1 when the layout's height does not depend on its width, so the size
    // hint is used then.
    view.resize(720, view.heightForWidth(720) > 0 ? view.heightForWidth(720) : view.sizeHint().height());
    return Gallery::save(&view, c, QStringLiteral("app-rating-6-keywords"));
});

} // namespace
