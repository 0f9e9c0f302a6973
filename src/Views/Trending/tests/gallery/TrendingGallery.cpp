// The "Trending" view mode in its four states: loading before the first list, the empty state, a
// list, and a list being regenerated (kept on screen under "Updating signals").

#include "RankingsGallery.h"

#include "Research/TrendingStore.h"
#include "Store/AppStore.h"
#include "Views/Trending/TrendingView.h"

using namespace Velmora;
using namespace Velmora::Views;

namespace {

const QString hintsPath = QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");

// The rows mix four demand sources, and only the first has a last number other than 0. They are
// not sorted by their first number: "ocean waves" with 3 comes before "deep sleep music" with 12.
QList<Research::TrendingKeyword> sampleTerms()
{
    using Source = Model::DemandSource;
    return {
        {QStringLiteral("sleep sounds for babies"), 82, 74, 2, Source::appleAdsObserved, 12840},
        {QStringLiteral("white noise machine"), 64, 58, 1, Source::autocomplete, 0},
        {QStringLiteral("rain sounds"), 47, 47, 1, Source::applePopularity, 0},
        {QStringLiteral("brown noise"), 30, 62, 1, Source::autocomplete, 0},
        {QStringLiteral("fan noise for sleeping"), 22, 22, 0, Source::competitionProxy, 0},
        {QStringLiteral("ocean waves"), 3, 53, 0, Source::competitionProxy, 0},
        {QStringLiteral("deep sleep music"), 12, 31, 0, Source::competitionProxy, 0},
    };
}

enum class State { loading, empty, listed, reloading };

bool renderState(const Gallery::Context &context, State state, const QString &name)
{
    auto workspace = Gallery::makeWorkspace();
    // Hints that take their time keep an analysis running while the page is drawn.
    const bool running = state == State::loading || state == State::reloading;
    // The server offers no hints in any state. The listed terms are therefore the ones published
    // below, and the reply only controls how long an analysis takes.
    Support::FakeReply hints = Support::FakeReply::json(R"({"hints":[]})");
    hints.delay = std::chrono::milliseconds(running ? 1500 : 0);
    workspace->server.respond("GET", hintsPath, [hints](const Support::RecordedRequest &) { return hints; });
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Hush - Sleep Sounds"));
    workspace->insertKeyword(app, QStringLiteral("sleep sounds"));
    workspace->context().save();
    Store::Workspace &stores = workspace->makeWorkspace();
    stores.store.setSelectedApp(app);
    // Publishing and the wait at the end both go by this key, so it has to belong to the app the
    // view is given.
    const QString key = stores.store.appKey(*app);
    if (state == State::listed || state == State::reloading)
        stores.trending.publishTrendingProgress(sampleTerms(), key);
    // An empty list is published here, while the loading state publishes nothing. That is the only
    // difference in stored terms between the two.
    if (state == State::empty)
        stores.trending.publishTrendingProgress({}, key);

    // Made after publishing, so the terms are already in the store when the view is built. Being
    // declared after the workspace, it is also destroyed before it.
    TrendingView view(stores, nullptr, app);
    view.resize(980, 420);
    if (state == State::reloading)
        view.regenerate();
    // Taken before the wait, while the delayed hints are still out. The wait below gives up after
    // 100 rounds of 50 ms, about 5 seconds, well over the 1.5 second delay.
    const bool saved = Gallery::save(&view, context, name);
    // The App Store client may not go while a request of it is still out.
    for (int round = 0; round < 100 && stores.trending.loadingTrendingKeys().contains(key); ++round)
        Gallery::settle(50);
    return saved;
}

// Each state has its own registration here, and the same text serves as the registration's name
// and the picture's name.
const Gallery::Registration loading("trending-view-1-loading", [](const Gallery::Context &c) {
    return renderState(c, State::loading, QStringLiteral("trending-view-1-loading"));
});
const Gallery::Registration empty("trending-view-2-empty", [](const Gallery::Context &c) {
    return renderState(c, State::empty, QStringLiteral("trending-view-2-empty"));
});
const Gallery::Registration listed("trending-view-3-listed", [](const Gallery::Context &c) {
    return renderState(c, State::listed, QStringLiteral("trending-view-3-listed"));
});
const Gallery::Registration reloading("trending-view-4-reloading", [](const Gallery::Context &c) {
    return renderState(c, State::reloading, QStringLiteral("trending-view-4-reloading"));
});

} // namespace
