/*
 * Loads market data before it is asked for: first the store-wide charts, then a summary for each
 * genre, then the chart and terms of the categories closest to the user. Each load is awaited
 * before the next one starts, and the cancel token is looked at between steps. The last stage
 * takes its categories from the tracked apps and from a list of recent names in the user defaults,
 * which rememberCategory keeps up to date.
 */
#include "Research/MarketStore.h"

#include "Research/ChartStore.h"

#include "Model/AppSettings.h"
#include "Model/ChartFeed.h"
#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"

#include <QPointer>

namespace Velmora::Research {

namespace {

// The whole store's charts, in the order the market screens show them.
constexpr Model::ChartFeed storeCharts[] = {Model::ChartFeed::free, Model::ChartFeed::paid, Model::ChartFeed::grossing};

// Work ahead of need: the user's own requests go first at the App Store's pacers. The warm-ups stop
// between their loads; a chart read once begun runs to its end (it reports no failure).
Support::FetchContext ahead()
{
    return Support::FetchContext{}.background();
}

} // namespace

QCoro::Task<> MarketStore::warmMarket(bool force, Support::CancelToken cancel)
{
    // The store can be destroyed while a load is awaited. The guarded pointer then turns null, so
    // it is checked after an await before any member is used again.
    QPointer<MarketStore> self(this);

    for (const Model::ChartFeed feed : storeCharts) {
        if (cancel.isCancelled())
            co_return;
        // Without a chart store the charts are skipped, but the summaries and terms below are
        // still loaded.
        if (ChartStore *charts = m_summarySources.charts) {
            auto loading = charts->topChart(feed, 0, force, 0, std::nullopt, ahead());
            co_await loading;
            if (!self)
                co_return;
        }
    }
    const QList<Model::AppGenre> genres = Model::AppGenre::all();
    for (const Model::AppGenre &genre : genres) {
        if (cancel.isCancelled())
            co_return;
        auto summing = loadCategorySummary(genre, force, Support::FetchPriority::background);
        co_await summing;
        if (!self)
            co_return;
    }
    // Nothing after this await touches the store, so it needs no check of the guarded pointer.
    auto categories = warmTrackedCategories(force, cancel);
    co_await categories;
}

QStringList MarketStore::warmedCategories(const QStringList &genres, const QStringList &recent)
{
    QStringList names;
    // Genres of tracked apps come first, so when the limit is tight the recent names are the ones
    // left out. With room for both, genres "Games", "", "Games" and recent "Music", "Games" give
    // "Games", "Music".
    for (const QStringList &candidates : {genres, recent}) {
        for (const QString &name : candidates) {
            if (names.size() == maxWarmedCategories)
                return names;
            if (!name.isEmpty() && !names.contains(name))
                names.append(name);
        }
    }
    return names;
}

QCoro::Task<> MarketStore::warmTrackedCategories(bool force, Support::CancelToken cancel)
{
    QPointer<MarketStore> self(this);
    QStringList genres;
    // The app pointers are used only here, before the first await; from then on the coroutine
    // holds plain names, so an app removed meanwhile does no harm.
    const QList<Model::TrackedApp *> apps = m_store.modelContext().fetchAppsBySortIndex();
    for (const Model::TrackedApp *app : apps)
        genres.append(app->genre());
    const QStringList names = warmedCategories(genres, recentCategories());
    const QList<Model::AppGenre> table = Model::AppGenre::all();
    for (const QString &name : names) {
        if (cancel.isCancelled())
            co_return;
        // The name must match a table entry exactly. The iterator stays valid across the awaits
        // because the table is a local copy that lives as long as the coroutine.
        const auto genre = std::find_if(table.cbegin(), table.cend(),
                                        [&name](const Model::AppGenre &entry) { return entry.name == name; });
        // A genre the market table does not list has no chart to warm, only its terms.
        if (genre != table.cend() && m_summarySources.charts) {
            auto charting = m_summarySources.charts->topChart(Model::ChartFeed::grossing, genre->id, force, 100,
                                                              std::nullopt, ahead());
            co_await charting;
            if (!self)
                co_return;
        }
        auto exploring = loadCategoryTerms(name, force, Support::FetchPriority::background);
        co_await exploring;
        if (!self)
            co_return;
    }
}

QStringList MarketStore::recentCategories() const
{
    return m_store.settings().defaults().stringList(recentCategoriesKey).value_or(QStringList{});
}

void MarketStore::rememberCategory(const QString &name)
{
    // Removing the name before putting it in front keeps it from being listed twice: A, B, C
    // becomes B, A, C when B is remembered.
    QStringList names = recentCategories();
    names.removeAll(name);
    names.prepend(name);
    storeRecentCategories(std::move(names));
}

void MarketStore::storeRecentCategories(QStringList names)
{
    // The newest name is at the front, so cutting the end drops those remembered longest ago.
    if (names.size() > maxRecentCategories)
        names.resize(maxRecentCategories);
    m_store.settings().defaults().setValue(recentCategoriesKey, names);
}

} // namespace Velmora::Research
