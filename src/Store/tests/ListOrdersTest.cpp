/*
 * Checks the orders in which keywords, suggestions, ranks and apps are listed, and how suggestion
 * lists are merged. For stability, each list is built so that an element carries its original
 * index, sorted, and turned back into a list of indices for one shared check. The other tests use
 * short lists whose outcome can be followed by hand, including empty input and entries without a
 * rank.
 */
#include "Model/Keyword.h"
#include "Store/ListOrders.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Velmora;

namespace {

struct Suggestion
{
    QString text;
    int frequency = 0;
    // Lets the merge test compare whole lists, frequency included.
    bool operator==(const Suggestion &) const = default;
};

// Below 17 elements libstdc++'s std::sort is an insertion sort and keeps ties in order, so the
// lists here are long enough for an unstable sort to reorder equal elements.
constexpr int stableSortLength = 60;
constexpr int stableSortKeys = 3;

// The positions of the original elements after sorting must put the keys in the wanted order and
// keep the original order among equal keys.
void expectStable(const QList<int> &sortedOriginalIndices, const std::function<int(int)> &rankOfIndex)
{
    // A failed assertion here leaves only this helper; the calling test goes on to its next list.
    ASSERT_EQ(sortedOriginalIndices.size(), stableSortLength);
    for (int i = 1; i < sortedOriginalIndices.size(); ++i) {
        const int before = sortedOriginalIndices[i - 1];
        const int after = sortedOriginalIndices[i];
        ASSERT_LE(rankOfIndex(before), rankOfIndex(after)) << "at " << i;
        // Original indices rise in the input, so among equal keys they must still rise after
        // sorting.
        if (rankOfIndex(before) == rankOfIndex(after)) {
            EXPECT_LT(before, after) << "equal elements swapped at " << i;
        }
    }
}

} // namespace

TEST(ListOrders, SortsAreStable)
{
    // Element i has key i % 3, so each key has 20 equal elements spread through the list.
    const auto key = [](int index) { return index % stableSortKeys; };

    // A fixed start keeps the dates the same on each run; only the minutes added to it differ.
    const QDateTime day(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<std::unique_ptr<Model::Keyword>> owned;
    QList<Model::Keyword *> keywords;
    for (int i = 0; i < stableSortLength; ++i) {
        // The text holds the index and the date grows with the key, so key 2 is newest.
        owned.push_back(std::make_unique<Model::Keyword>(QString::number(i), QStringLiteral("us"),
                                                         day.addSecs(60 * key(i))));
        keywords.append(owned.back().get());
    }
    Store::sortKeywordsNewestFirst(keywords);
    QList<int> order;
    for (const Model::Keyword *keyword : keywords)
        order.append(keyword->text().toInt());
    // Newest first means the highest key first, hence the negated rank. The expected order is 2,
    // 5, 8 up to 59, then 1, 4 and so on, then 0, 3 and so on.
    expectStable(order, [&](int i) { return -key(i); });

    QList<Suggestion> suggestions;
    for (int i = 0; i < stableSortLength; ++i)
        suggestions.append({QString::number(i), key(i)});
    Store::sortSuggestionsByFrequency(suggestions);
    order.clear();
    for (const Suggestion &suggestion : suggestions)
        order.append(suggestion.text.toInt());
    expectStable(order, [&](int i) { return -key(i); });

    QList<Model::AppKeywordRank> ranks;
    // The keys 0, 1 and 2 become positions 1, 2 and 3, and the lowest position comes first.
    for (int i = 0; i < stableSortLength; ++i)
        ranks.append({QString::number(i), key(i) + 1, 0, 0, {}, {}});
    Store::sortRanksByPosition(ranks);
    order.clear();
    for (const Model::AppKeywordRank &rank : ranks)
        order.append(rank.term.toInt());
    expectStable(order, key);

    // Chart order: apps of key 0 and 1 are ranked, apps of key 2 are unranked and go last.
    QList<Model::AppStoreApp> apps;
    QHash<qint64, int> rankById;
    for (int i = 0; i < stableSortLength; ++i) {
        Model::AppStoreApp app;
        app.trackId = i;
        apps.append(app);
        // Apps with key 2 get no entry, so being absent from the table is what makes them
        // unranked.
        if (key(i) < 2)
            rankById.insert(i, key(i) + 1);
    }
    Store::sortAppsByChartRank(apps, rankById);
    order.clear();
    for (const Model::AppStoreApp &app : apps)
        order.append(int(app.trackId));
    expectStable(order, key);

    QList<Model::AppKeywordRank> none;
    Store::sortRanksByPosition(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ListOrders, TheTermTableKeepsTheFirstResultOfATerm)
{
    // "Habit" and "habit" share the lower-case key, so the second is ignored and the popularity
    // stays 10, not 20. The stored rank keeps its own spelling, as "Mood" shows.
    const QList<Model::AppKeywordRank> ranks = {{"Habit", 1, 10, 0, {}, {}}, {"habit", 2, 20, 0, {}, {}},
                                                {"Mood", 3, 30, 0, {}, {}}};
    const auto table = Store::termTable(ranks);
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.value(QStringLiteral("habit")).popularity, 10);
    EXPECT_EQ(table.value(QStringLiteral("mood")).term, QStringLiteral("Mood"));
}

TEST(ListOrders, ChartOrderPutsUnrankedAppsLastInTheirOrder)
{
    QList<Model::AppStoreApp> apps;
    for (qint64 id : {1, 2, 3, 4, 5}) {
        Model::AppStoreApp app;
        app.trackId = id;
        apps.append(app);
    }
    const auto ids = [](const QList<Model::AppStoreApp> &list) {
        QList<qint64> out;
        for (const auto &app : list)
            out.append(app.trackId);
        return out;
    };
    QList<Model::AppStoreApp> unchanged = apps;
    // Without any ranks all apps tie, so a stable sort leaves the list as it was.
    Store::sortAppsByChartRank(unchanged, {});
    EXPECT_EQ(ids(unchanged), (QList<qint64>{1, 2, 3, 4, 5}));
    // App 4 has rank 1 and app 2 has rank 2, so they lead; 1, 3 and 5 follow in their old order.
    Store::sortAppsByChartRank(apps, {{4, 1}, {2, 2}});
    EXPECT_EQ(ids(apps), (QList<qint64>{4, 2, 1, 3, 5}));
}

TEST(ListOrders, MergingAddsEachNewTextOnceAtTheEnd)
{
    const QList<Suggestion> current = {{"b", 1}, {"a", 1}};
    // "a" is already present and keeps its frequency of 1, not 9. "c" is new, "C" counts as a
    // different text, and the second "c" repeats one just added, so its 5 is lost.
    const QList<Suggestion> mined = {{"a", 9}, {"c", 2}, {"C", 2}, {"c", 5}};
    QList<Suggestion> merged;
    int calls = 0;
    // The merged list arrives through this callback, which must run exactly once.
    Store::mergeSuggestions(current, mined, [&](const QList<Suggestion> &result) {
        merged = result;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(merged, (QList<Suggestion>{{"b", 1}, {"a", 1}, {"c", 2}, {"C", 2}}));
}
