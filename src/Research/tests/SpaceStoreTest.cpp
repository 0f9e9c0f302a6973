/*
 * Checks how the space store builds its keys and where space() finds a result. A key joins the app
 * id and a storefront code, and the same key serves the derived cache and the analyses set on the
 * store itself. The tests seed the cache at chosen ages or call setSpaceAnalysis, then read back
 * through space(), which gives nullopt when nothing usable is held.
 */
#include "Research/SpaceStore.h"

#include "Store/tests/StoreFixture.h"

using namespace Velmora;
using Research::SpaceStore;
using Store::AppStore;
using Store::Testing::SignalCount;
using Store::Testing::StoreFixture;

namespace {

class SpaceStoreTest : public StoreFixture
{
};

} // namespace

TEST_F(SpaceStoreTest, TheKeyFollowsTheAppsStorefront)
{
    Model::TrackedApp *us = addApp(1, 0);
    Model::TrackedApp *german = addApp(2, 1, QStringLiteral("de"));
    AppStore &store = makeStore();
    SpaceStore spaces(store, appStoreClient);
    EXPECT_EQ(spaces.spaceKey(*german), QStringLiteral("space|2|de"));
    EXPECT_EQ(spaces.spaceKey(*us), QStringLiteral("space|1|us"));
    // Selecting an app changes the key of the others too: app 1 moves from us to de because the
    // selected app's storefront now applies.
    store.setSelectedApp(german);
    EXPECT_EQ(spaces.spaceKey(*us), QStringLiteral("space|1|de"));
}

TEST_F(SpaceStoreTest, SpaceReadsTheStoreFirstThenAFreshCacheEntry)
{
    Model::TrackedApp *app = addApp(5);
    AppStore &store = makeStore();
    SpaceStore spaces(store, appStoreClient);
    Research::SpaceIntelligence cached;
    cached.keywordCount = 3;
    // Seven days are 604800 seconds, so this entry is one second short of the limit and still
    // counts; the one below, exactly at the limit, does not.
    store.derivedCache().setEntry(Services::DerivedCache::Section::space, QStringLiteral("space|5|us"),
                                  Services::DerivedCache::Entry{clock->now().addSecs(-604799), cached.toJson()});
    EXPECT_EQ(spaces.space(*app), cached);

    store.derivedCache().setEntry(Services::DerivedCache::Section::space, QStringLiteral("space|5|us"),
                                  Services::DerivedCache::Entry{clock->now().addSecs(-604800), cached.toJson()});
    EXPECT_EQ(spaces.space(*app), std::nullopt);

    // A stored value that no longer reads is dropped.
    store.derivedCache().setEntry(Services::DerivedCache::Section::space, QStringLiteral("space|5|us"),
                                  QJsonObject{{QStringLiteral("apps"), 4}});
    EXPECT_EQ(spaces.space(*app), std::nullopt);
    // The read itself removes the unreadable entry.
    EXPECT_FALSE(store.derivedCache().entry(Services::DerivedCache::Section::space, QStringLiteral("space|5|us")));

    Research::SpaceIntelligence own;
    own.keywordCount = 7;
    SignalCount changed(&spaces, &SpaceStore::spaceChanged);
    spaces.setSpaceAnalysis(QStringLiteral("space|5|us"), own);
    // Setting an equal analysis again must stay silent, so the signal count remains 1.
    spaces.setSpaceAnalysis(QStringLiteral("space|5|us"), own);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(spaces.space(*app), own);
    EXPECT_EQ(spaces.spaceByKey().size(), 1);

    // Another storefront is another key.
    ASSERT_TRUE(store.selectCountry(Model::Country::lookup(QStringLiteral("gb"))));
    EXPECT_EQ(spaces.space(*app), std::nullopt);
}
