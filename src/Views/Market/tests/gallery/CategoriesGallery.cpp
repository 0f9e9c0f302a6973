// The categories page in each of its states, light and dark: the overview while every category is
// being summed up, with nothing found, after failed loads, part-way and complete; the explorer of a
// category while its terms and chart load, with no terms, after a failed load, part-way (no market
// read, no app selected) and complete.

#include "RankingsGallery.h"

#include "Model/ChartFeed.h"
#include "Research/ChartStore.h"
#include "Research/MarketStore.h"
#include "Research/MarketSummary.h"
#include "Research/ReviewRates.h"
#include "Services/DerivedCache.h"
#include "Services/RankedPage.h"
#include "Support/testing/FakeHttpServer.h"
#include "Views/Market/CategoryExplorerView.h"
#include "Views/Market/CategoryOverviewView.h"

#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>

using namespace Velmora;
using namespace Velmora::Views;
using Section = Services::DerivedCache::Section;

namespace {

// How the stage's App Store answers chart requests that no kept entry has already settled.
enum class Charts { failing, slow };

// A workspace whose market store sums categories up from an App Store of its own: one whose charts
// fail at once, or one whose charts take minutes, so loads stay under way while the page is drawn.
class CategoriesStage final
{
public:
    // Builds from the bottom up: server, client, chart store, market store, then the set of stores
    // handed to the views. Each step takes references or pointers to the earlier ones, so the
    // order cannot be changed freely.
    explicit CategoriesStage(Charts charts) : m_workspace(Gallery::makeWorkspace())
    {
        m_server = std::make_unique<Support::FakeHttpServer>();
        if (charts == Charts::slow) {
            for (const Model::AppGenre &genre : Model::AppGenre::all()) {
                // Even the slow answer is a 404, so a chart never arrives from this server; the
                // delay merely keeps the request open while the pictures are taken.
                Support::FakeReply reply = Support::FakeReply::json("{}", 404);
                reply.delay = std::chrono::minutes(5);
                // The path has to match the client's request exactly, including the country and
                // the limit. A request with another path has no route here and so gets no delay.
                m_server->route("GET",
                                QStringLiteral("/us/rss/topgrossingapplications/limit=100/genre=%1/json").arg(genre.id),
                                reply);
            }
        }
        // All endpoints point at the stage's own server, while the HTTP layer and pacing clock are
        // shared with the gallery workspace.
        m_client = std::make_unique<Services::AppStoreClient>(
            m_workspace->http, m_workspace->pacingClock, Services::AppStoreEndpoints::allAt(m_server->baseUrl()),
            std::make_shared<Services::HintsCache>());
        Store::Workspace &base = m_workspace->makeWorkspace();
        // Has to exist before the market store, which is given its raw pointer.
        m_charts = std::make_unique<Research::ChartStore>(base.store, *m_client, m_workspace->cacheClient);
        m_market = std::make_unique<Research::MarketStore>(
            base.store, *m_client,
            Research::CategorySummarySources{m_charts.get(), m_client.get(), &m_workspace->cacheClient, &m_rates});
        // Swaps in the stage's chart and market stores and passes on the rest of the base
        // workspace, including its own App Store client.
        m_stores = std::make_unique<Store::Workspace>(
            Store::Workspace{base.store, base.asa, base.campaigns, base.suggestions, base.monetization, *m_charts,
                             base.rankingScans, base.competitors, base.trending, *m_market, base.space, base.listing,
                             base.appStoreClient});
    }

    ~CategoriesStage()
    {
        // Requests still waiting fail while every store is here to take the answer.
        m_server.reset();
        // Members are destroyed as soon as this body ends, so the pause has to come here, between
        // closing the server and losing the stores.
        Gallery::settle(300);
    }

    // The stores hold pointers into this object, such as the one to `m_rates`, so a copy would
    // still refer to the original.
    CategoriesStage(const CategoriesStage &) = delete;
    CategoriesStage &operator=(const CategoriesStage &) = delete;

    Store::Workspace &stores() { return *m_stores; }
    Gallery::Workspace &workspace() { return *m_workspace; }
    // Belongs to the same store that the chart and market stores were built on, so an entry put
    // here is in the cache they work with. The keep functions below all write through it and use
    // "us", the country of the slow routes; another country code would give other keys.
    Services::DerivedCache &cache() { return m_stores->store.derivedCache(); }

    void keepSummary(const Model::AppGenre &genre, const Services::CategorySummary &summary)
    {
        cache().setEntry(Section::categorySummary, Research::MarketStore::summaryKey(genre.id, QStringLiteral("us")),
                         summary.toJson());
    }
    void keepTerms(const QString &genre, const QList<Research::ExploredTerm> &terms)
    {
        QJsonArray list;
        for (const Research::ExploredTerm &term : terms)
            list.append(term.toJson());
        cache().setEntry(Section::categoryTerms, Research::MarketStore::categoryKey(genre, QStringLiteral("us")), list);
    }
    // The key is made in two steps: the category key from genre and country, then the market key
    // from that.
    void keepMarket(const QString &genre, const Research::MarketSummary &summary)
    {
        Research::storeMarket(cache(),
                              Research::MarketStore::marketKey(Research::MarketStore::categoryKey(genre, QStringLiteral("us"))),
                              summary);
    }
    // Fills in a full chart of 100 apps, so the grossing chart of the genre can be shown without
    // an answer from the server.
    void keepChart(const Gallery::Context &context, const Model::AppGenre &genre)
    {
        Services::RankedPage page;
        for (int index = 0; index < 100; ++index) {
            Model::AppStoreApp app;
            // Leaves a block of 1000 ids per genre, so the charts of two genres do not share an
            // app: genre 6014 would get 6014000 to 6014099.
            app.trackId = genre.id * 1000 + index;
            app.trackName = QStringLiteral("%1 Hit %2").arg(genre.name).arg(index + 1);
            app.sellerName = QStringLiteral("Studio %1").arg(index + 1);
            // Falls with the place by whole-number division: 250000 for the first app, 125000 for
            // the second and 2500 for the hundredth.
            app.userRatingCount = 250000 / (index + 1);
            // The first ten apps get an icon, each 36 degrees of hue further on, so the ten go
            // once round the colour wheel. The other ninety have no artwork.
            if (index < 10)
                app.artworkUrl100 = Gallery::makeIcon(context, QStringLiteral("chart-%1").arg(index),
                                                      QColor::fromHsv(index * 36 % 360, 160, 230),
                                                      QColor::fromHsv((index * 36 + 50) % 360, 200, 160));
            page.apps.append(app);
        }
        page.total = page.apps.size();
        cache().setEntry(Section::ranked,
                         Research::ChartStore::chartKey(QStringLiteral("us"), Model::ChartFeed::grossing, genre.id),
                         Services::encodeRankedPage(page));
    }

private:
    // Declared in the order of dependence, because members are destroyed in reverse: the stores go
    // before the client, and the gallery workspace they all rest on goes last.
    std::unique_ptr<Gallery::Workspace> m_workspace;
    std::unique_ptr<Support::FakeHttpServer> m_server;
    std::unique_ptr<Services::AppStoreClient> m_client;
    // Its loader finishes at once without a table, so no rates are fetched. It precedes the market
    // store, which keeps a pointer to it.
    Research::ReviewRates m_rates{[]() -> QCoro::Task<std::optional<Research::ReviewRates::Table>> { co_return std::nullopt; },
                                  Support::Clock::system()};
    std::unique_ptr<Research::ChartStore> m_charts;
    std::unique_ptr<Research::MarketStore> m_market;
    std::unique_ptr<Store::Workspace> m_stores;
};

// Derives all figures from `seed`, so the same category looks the same in every run while
// neighbouring ones differ.
Services::CategorySummary summaryFor(const Gallery::Context &context, int seed, bool complete)
{
    Services::CategorySummary summary;
    // The product is taken before the remainder, so demand stays within 35 to 94: seed 9 gives 63
    // % 60 = 3, hence 38.
    summary.demand = 35 + seed * 7 % 60;
    summary.difficulty = 25 + seed * 11 % 70;
    summary.audience = 40000.0 * (seed * seed + 1);
    summary.estDailyDownloads = 8000 + seed * 5300;
    // Every fifth seed (4, 9, 14) has no revenue, to show that case among the others. Seed 2 gives
    // 12000 * 3 * 3 = 108000.
    summary.estMonthlyRevenue = seed % 5 == 4 ? std::nullopt : std::optional<double>(12000.0 * (seed + 1) * (seed % 3 + 1));
    summary.subscriptionShare = (seed * 13 % 80) / 100.0;
    summary.appsSampled = 40;
    // Odd seeds have a price for all 40 sampled apps, even ones for 31, so both full and partly
    // priced samples appear.
    summary.pricedApps = seed % 2 ? 40 : 31;
    for (int index = 0; index < 5; ++index)
        summary.topIcons.append(Gallery::makeIcon(context, QStringLiteral("cat-%1-%2").arg(seed).arg(index),
                                                  QColor::fromHsv((seed * 40 + index * 15) % 360, 150, 235),
                                                  QColor::fromHsv((seed * 40 + index * 15 + 60) % 360, 210, 150)));
    // The sole difference between a complete and a partial summary; the other figures do not
    // depend on `complete`.
    summary.appCount = complete ? 100 : 64;
    return summary;
}

// Keeps complete summaries for the first `complete` categories and partial ones for the next
// `partial`, then draws the page. Categories beyond those have nothing kept and depend on how
// `charts` answers.
bool renderOverview(const Gallery::Context &context, const QString &name, Charts charts, int complete, int partial)
{
    CategoriesStage stage(charts);
    const QList<Model::AppGenre> genres = CategoryOverviewView::categories();
    // Stops at the end of the list, so a caller may ask for more categories than there are.
    for (int index = 0; index < complete + partial && index < genres.size(); ++index)
        stage.keepSummary(genres.at(index), summaryFor(context, index, index < complete));
    auto view = std::make_unique<CategoryOverviewView>(stage.stores(), [](const Model::AppGenre &) {});
    view->resize(1180, 760);
    const bool saved = Gallery::save(view.get(), context, name);
    // The view refers to the stage's stores, so it goes before the stage starts to shut down.
    view.reset();
    return saved;
}

// Gives the first `count` sample terms, at most the 15 in the table.
QList<Research::ExploredTerm> termList(int count)
{
    const char *texts[] = {"puzzle games",  "word search",  "sudoku",     "crossword",       "brain games",
                           "jigsaw puzzle", "logic puzzles", "trivia quiz", "match 3",         "block puzzle",
                           "mahjong",       "solitaire",     "word games", "chess",           "nonogram"};
    QList<Research::ExploredTerm> terms;
    // Demand falls by 5 a term, from 92 to 22 at the fifteenth. Difficulty wraps round: index 13
    // gives 35 + 52 % 50 = 37.
    for (int index = 0; index < count && index < 15; ++index)
        terms.append({QString::fromLatin1(texts[index]), 92 - index * 5, 35 + index * 4 % 50});
    return terms;
}

Research::MarketSummary marketRead()
{
    QList<Research::MarketTerm> terms;
    // The third figure stays 8 below demand, so the first term reads 92 and 84, and the sixth 67
    // and 59.
    for (const Research::ExploredTerm &term : termList(6))
        terms.append({term.text, term.demand, term.demand - 8, term.difficulty});
    Research::MarketPulse pulse;
    pulse.reviewsPerDay = 41.5;
    pulse.appsSampled = 8;
    // Dated relative to now, so the request is three days old whenever the gallery runs.
    pulse.requests.append({QStringLiteral("Please add a daily challenge so I come back"), QStringLiteral("Puzzle Hit 3"),
                           4, QDateTime::currentDateTimeUtc().addDays(-3), false});
    return Research::MarketSummary::of(QStringLiteral("Games"), terms, pulse);
}

// What is kept before the explorer opens: nothing for `waiting` and `failed`, empty results for
// `empty`, terms and chart for `partial`, and everything plus a selected app for `full`.
enum class Explorer { waiting, empty, failed, partial, full };

bool renderExplorer(const Gallery::Context &context, const QString &name, Explorer state)
{
    // `waiting` and `failed` keep the same nothing and differ solely in this choice: requests left
    // open or requests refused.
    CategoriesStage stage(state == Explorer::waiting ? Charts::slow : Charts::failing);
    const Model::AppGenre games = CategoryOverviewView::categories().first();
    switch (state) {
    case Explorer::waiting:
    case Explorer::failed:
        break;
    case Explorer::empty:
        // An empty list is still a kept result, unlike no entry at all, which is what sets this
        // state apart from `failed`.
        stage.keepTerms(games.name, {});
        stage.keepMarket(games.name, Research::MarketSummary::of(games.name, {}, std::nullopt));
        break;
    case Explorer::partial:
        stage.keepTerms(games.name, termList(6));
        stage.keepChart(context, games);
        break;
    case Explorer::full:
        stage.keepTerms(games.name, termList(15));
        stage.keepMarket(games.name, marketRead());
        stage.keepChart(context, games);
        // Selected before the view is built, so the first picture already shows the explorer with
        // an app chosen.
        stage.stores().store.setSelectedApp(stage.workspace().addApp(4242, QStringLiteral("Calm Puzzle")));
        break;
    }
    auto view = std::make_unique<CategoryExplorerView>(stage.stores(), games, [] {});
    view->resize(1180, 900);
    bool saved = Gallery::save(view.get(), context, name);
    // The term table sits below the market read: the same page scrolled down to it.
    QScrollBar *bar = view->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The call stands before `&& saved`, so the second picture is still written when the first one
    // failed.
    saved = Gallery::save(view.get(), context, name + QStringLiteral("-terms")) && saved;
    view.reset();
    return saved;
}

// Registered while the program's static objects are set up. Each render call comes before `&& ok`,
// so one failure does not skip the remaining states, yet still makes the result false.
const Gallery::Registration overview("categories-overview", [](const Gallery::Context &c) {
    bool ok = renderOverview(c, QStringLiteral("categories-overview-waiting"), Charts::slow, 0, 0);
    ok = renderOverview(c, QStringLiteral("categories-overview-empty"), Charts::failing, 0, 0) && ok;
    ok = renderOverview(c, QStringLiteral("categories-overview-failed"), Charts::failing, 0, 3) && ok;
    // Nine complete and three partial summaries; the slow charts keep the remaining categories
    // loading meanwhile.
    ok = renderOverview(c, QStringLiteral("categories-overview-partial"), Charts::slow, 9, 3) && ok;
    ok = renderOverview(c, QStringLiteral("categories-overview-full"), Charts::failing, 24, 0) && ok;
    return ok;
});

// Each state writes two pictures, the top of the page and the one ending in "-terms", and a
// failure in either is carried through to the result.
const Gallery::Registration explorer("category-explorer", [](const Gallery::Context &c) {
    bool ok = renderExplorer(c, QStringLiteral("category-explorer-waiting"), Explorer::waiting);
    ok = renderExplorer(c, QStringLiteral("category-explorer-empty"), Explorer::empty) && ok;
    ok = renderExplorer(c, QStringLiteral("category-explorer-failed"), Explorer::failed) && ok;
    ok = renderExplorer(c, QStringLiteral("category-explorer-partial"), Explorer::partial) && ok;
    ok = renderExplorer(c, QStringLiteral("category-explorer-full"), Explorer::full) && ok;
    return ok;
});

} // namespace
