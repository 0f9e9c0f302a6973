#include "Model/Keyword.h"
#include "Store/ListOrders.h"

#include <gtest/gtest.h>
#include <memory>

using namespace Velmora;

namespace {

struct Suggestion
{
    QString text;
    int frequency = 0;
    bool operator==(const Suggestion &) const = default;
};

} // namespace

TEST(ListOrders, SortsAreStable)
{
    const QDateTime day(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    std::vector<std::unique_ptr<Model::Keyword>> owned;
    QList<Model::Keyword *> keywords;
    for (const auto &[text, offset] : {std::pair{"old", 0}, std::pair{"batch a", 60}, std::pair{"batch b", 60},
                                       std::pair{"new", 120}}) {
        owned.push_back(std::make_unique<Model::Keyword>(QString::fromLatin1(text), QStringLiteral("us"),
                                                         day.addSecs(offset)));
        keywords.append(owned.back().get());
    }
    Store::sortKeywordsNewestFirst(keywords);
    QStringList texts;
    for (const Model::Keyword *keyword : keywords)
        texts.append(keyword->text());
    EXPECT_EQ(texts, (QStringList{"new", "batch a", "batch b", "old"}));

    QList<Suggestion> suggestions = {{"a", 3}, {"b", 3}, {"c", 4}, {"d", 1}};
    Store::sortSuggestionsByFrequency(suggestions);
    EXPECT_EQ(suggestions, (QList<Suggestion>{{"c", 4}, {"a", 3}, {"b", 3}, {"d", 1}}));

    QList<Model::AppKeywordRank> ranks = {{"x", 5, 0, 0, {}, {}}, {"y", 2, 0, 0, {}, {}}, {"z", 5, 1, 0, {}, {}}};
    Store::sortRanksByPosition(ranks);
    EXPECT_EQ(ranks[0].term, QStringLiteral("y"));
    EXPECT_EQ(ranks[1].term, QStringLiteral("x"));
    EXPECT_EQ(ranks[2].term, QStringLiteral("z"));

    QList<Model::AppKeywordRank> none;
    Store::sortRanksByPosition(none);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ListOrders, TheTermTableKeepsTheFirstResultOfATerm)
{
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
    Store::sortAppsByChartRank(unchanged, {});
    EXPECT_EQ(ids(unchanged), (QList<qint64>{1, 2, 3, 4, 5}));
    Store::sortAppsByChartRank(apps, {{4, 1}, {2, 2}});
    EXPECT_EQ(ids(apps), (QList<qint64>{4, 2, 1, 3, 5}));
}

TEST(ListOrders, MergingAddsEachNewTextOnceAtTheEnd)
{
    const QList<Suggestion> current = {{"b", 1}, {"a", 1}};
    const QList<Suggestion> mined = {{"a", 9}, {"c", 2}, {"C", 2}, {"c", 5}};
    QList<Suggestion> merged;
    int calls = 0;
    Store::mergeSuggestions(current, mined, [&](const QList<Suggestion> &result) {
        merged = result;
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(merged, (QList<Suggestion>{{"b", 1}, {"a", 1}, {"c", 2}, {"C", 2}}));
}
