/*
 * Drives a keyed table of integers through loading, cache reads, failures and resets. A test makes
 * a store, builds a table on it and hands each load a computation that counts its runs, so the
 * count shows whether a value was computed or came from the table or the cache. A gate can hold a
 * computation open, which lets the state during a load be checked. The listener must be connected
 * before the steps whose announcements a test counts.
 */
#include "StoreFixture.h"

#include "Store/KeyedTable.h"
#include "Support/testing/SyncWait.h"


using namespace Velmora;
using Services::DerivedCache;
using Store::KeyedTable;
using Store::Testing::StoreFixture;
using Support::syncWait;

namespace {

using Table = KeyedTable<int>;

class KeyedTableTest : public StoreFixture
{
protected:
    static Table::CacheSection section()
    {
        // Cache entries under this section count as fresh for less than 3600 seconds. The first
        // function decodes and throws for anything but a number; the second encodes.
        return {DerivedCache::Section::space, 3600, [](const QJsonValue &value) {
                    if (!value.isDouble())
                        throw std::runtime_error("not a number");
                    return value.toInt();
                },
                [](const int &value) { return QJsonValue(value); }};
    }

    // A computation that counts its runs, waits for `gate` when given and then yields `result`.
    std::function<QCoro::Task<std::optional<int>>()> computing(std::optional<int> result,
                                                               Support::Wakeup *gate = nullptr)
    {
        // The captures live in the closure, not in the coroutine frame, so the function object and
        // the gate must both outlive the suspended task.
        return [this, result, gate]() -> QCoro::Task<std::optional<int>> {
            ++runs;
            if (gate)
                co_await gate->wait();
            co_return result;
        };
    }

    int runs = 0;
};

// The keys a table announced, in order.
struct Announced
{
    explicit Announced(Table &table)
    {
        // The receiver is the connection's context, so the connection ends with this object and
        // the captured pointer is not used after that.
        QObject::connect(&table, &Table::changed, &receiver, [this](const QString &key) { keys.append(key); });
    }
    QObject receiver;
    QStringList keys;
};

} // namespace

TEST_F(KeyedTableTest, ALoadComputesOnceKeepsItsResultAndIsDueUntilThen)
{
    Table table(makeStore(), QStringLiteral("space"), section());
    Announced changes(table);
    const QString key = QStringLiteral("7|us");
    EXPECT_TRUE(table.isDue(key));

    Support::Wakeup gate;
    // The load runs up to the gate before anything waits for it, so the checks below see it under
    // way. The second call joins it, and its own result, 99, is never computed.
    auto first = table.load(key, false, computing(42, &gate));
    auto second = table.load(key, false, computing(99));
    EXPECT_TRUE(table.isLoading(key));
    // Being due depends on having no outcome yet, not on whether a load has begun.
    EXPECT_TRUE(table.isDue(key));
    // An attempted load is listed as the table's name, a bar and the key. The key may hold a bar
    // itself.
    EXPECT_TRUE(table.attemptedLoadKeys().contains(QStringLiteral("space|7|us")));
    gate.fire();
    syncWait(std::move(first));
    syncWait(std::move(second));

    // One run for both callers; loading, the value and the end of loading each announced once.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(table.value(key), 42);
    EXPECT_FALSE(table.isLoading(key));
    EXPECT_FALSE(table.isDue(key));
    EXPECT_EQ(changes.keys, QStringList(3, key));
    // The result was also written to the cache under the bare key, without the table's name in
    // front.
    EXPECT_EQ(store->derivedCache().freshValue(DerivedCache::Section::space, key, 3600), QJsonValue(42));

    // Held: a later load computes nothing unless forced; an equal result announces nothing new.
    syncWait(table.load(key, false, computing(5)));
    EXPECT_EQ(runs, 1);
    changes.keys.clear();
    syncWait(table.load(key, true, computing(42)));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(table.value(key), 42);
    EXPECT_EQ(changes.keys.size(), 2); // loading began, loading ended
}

TEST_F(KeyedTableTest, AFreshCacheEntryStandsInForTheComputationAndAStaleOneDoesNot)
{
    Store::AppStore &store = makeStore();
    store.derivedCache().setEntry(DerivedCache::Section::space, QStringLiteral("stale"), QJsonValue(13));
    // After this step "stale" is 3600 seconds old and "fresh" is 0. An age equal to the limit
    // already counts as too old.
    clock->advance(3600); // exactly as old as the section allows
    store.derivedCache().setEntry(DerivedCache::Section::space, QStringLiteral("fresh"), QJsonValue(14));
    store.derivedCache().setEntry(DerivedCache::Section::space, QStringLiteral("unreadable"), QJsonValue("x"));

    Table table(store, QStringLiteral("space"), section());
    EXPECT_EQ(table.cachedValue(QStringLiteral("fresh")), 14);
    // Reading the cached value does not fill the table; only a load moves it there.
    EXPECT_EQ(table.value(QStringLiteral("fresh")), std::nullopt);
    EXPECT_EQ(table.cachedValue(QStringLiteral("stale")), std::nullopt);

    syncWait(table.load(QStringLiteral("fresh"), false, computing(1)));
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(table.value(QStringLiteral("fresh")), 14);

    syncWait(table.load(QStringLiteral("stale"), false, computing(2)));
    syncWait(table.load(QStringLiteral("unreadable"), false, computing(3)));
    // One run each for the expired entry and for the one whose decoder throws: a decoding failure
    // counts as a cache miss and does not fail the load.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(table.value(QStringLiteral("stale")), 2);
    EXPECT_EQ(table.value(QStringLiteral("unreadable")), 3);
}

TEST_F(KeyedTableTest, AFailedOrEmptyComputationStoresNothingAndEndsLoading)
{
    // Without a section the table works with no cache description at all.
    Table table(makeStore(), QStringLiteral("space"));
    syncWait(table.load(QStringLiteral("empty"), false, computing(std::nullopt)));
    syncWait(table.load(QStringLiteral("broken"), false, [this]() -> QCoro::Task<std::optional<int>> {
        ++runs;
        throw std::runtime_error("search failed");
        // Not reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call itself and not the awaited task.
        co_return 1;
    }));
    EXPECT_EQ(runs, 2);
    for (const QString &key : {QStringLiteral("empty"), QStringLiteral("broken")}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(table.value(key), std::nullopt);
        EXPECT_FALSE(table.isLoading(key));
        // Tried and not loading: no longer due, so a view shows "nothing found" rather than waiting.
        EXPECT_FALSE(table.isDue(key));
    }
}

TEST_F(KeyedTableTest, AResetForgetsTheEntryItsCacheEntryAndItsAttempt)
{
    Table table(makeStore(), QStringLiteral("space"), section());
    const QString key = QStringLiteral("7|us");
    syncWait(table.load(key, false, computing(42)));
    // Connected after the load, so the list holds only what the reset announces.
    Announced changes(table);

    table.reset(key);
    EXPECT_EQ(table.cachedValue(key), std::nullopt);
    EXPECT_FALSE(table.wasAttempted(key));
    EXPECT_TRUE(table.isDue(key));
    EXPECT_EQ(changes.keys, QStringList{key});

    syncWait(table.load(key, false, computing(43)));
    // Had the reset left the value or its cache entry, this load would have kept 42 and the count
    // would still be 1.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(table.value(key), 43);
}
