/*
 * Checks how a store takes up its session from stored settings and writes changes back. The tests
 * put values in `defaults` or `settings` first and build the store afterwards, since the restored
 * state is read from a newly made store. Later tests drive the setters and compare three things:
 * the state in memory, the stored key and the number of signals. The last ones follow a storefront
 * from the selected app to its saved override, and a save that fails and then recovers.
 */
#include "StoreFixture.h"

#include "Services/DerivedCache.h"

#include <QJsonObject>

using namespace Velmora;
using Store::AppStore;
using Store::Testing::SignalCount;
using Store::Testing::StoreFixture;

namespace {

class AppStoreSessionTest : public StoreFixture
{
};

// One row of stored values and the state a store built on them must show. An empty `expectedPage`
// means that no global page is open.
struct SessionCase
{
    const char *name;
    QVariant viewMode;
    QVariant globalPage;
    QVariant keywordSort;
    QVariant selectedApp;
    AppStore::ViewMode expectedMode;
    std::optional<AppStore::GlobalPage> expectedPage;
    AppStore::KeywordSort expectedSort;
    qint64 expectedApp; // 0: none
};

} // namespace

TEST_F(AppStoreSessionTest, RestoresTheSessionFromTheStoredKeys)
{
    using Mode = AppStore::ViewMode;
    using Page = AppStore::GlobalPage;
    using Sort = AppStore::KeywordSort;
    const SessionCase cases[] = {
        {"nothing stored", {}, {}, {}, {}, Mode::keywords, std::nullopt, Sort::recent, 10},
        {"every value", "Competitors", "categories", "A-Z", 20, Mode::competitors, Page::categories, Sort::alphabetical, 20},
        {"older aggregate name", "Aggregate", {}, {}, {}, Mode::aggregate, std::nullopt, Sort::recent, 10},
        {"unknown values", "Overview", "charts", "Newest", {}, Mode::keywords, std::nullopt, Sort::recent, 10},
        {"unknown app selects the first", {}, {}, "Est. MRR", 999, Mode::keywords, std::nullopt, Sort::mrr, 10},
        {"zero app id", {}, "searchAds", {}, 0, Mode::keywords, Page::searchAds, Sort::recent, 10},
    };
    // App 20 is added first but with the higher second argument, so the rows that expect 10 show
    // that the fallback follows that number and not the order of insertion.
    addApp(20, 1);
    addApp(10, 0);
    for (const SessionCase &row : cases) {
        SCOPED_TRACE(row.name);
        // A store writes keys of its own, as the last check of the loop shows, so what the
        // previous row left has to go before this row's values are set.
        for (const QString &key : {AppStore::viewModeKey, AppStore::globalPageKey, AppStore::keywordSortKey,
                                   AppStore::selectedAppKey})
            defaults->remove(key);
        defaults->setValue(AppStore::viewModeKey, row.viewMode);
        defaults->setValue(AppStore::globalPageKey, row.globalPage);
        defaults->setValue(AppStore::keywordSortKey, row.keywordSort);
        defaults->setValue(AppStore::selectedAppKey, row.selectedApp);

        AppStore &store = makeStore();
        EXPECT_EQ(store.viewMode(), row.expectedMode);
        EXPECT_EQ(store.globalPage(), row.expectedPage);
        EXPECT_EQ(store.keywordSort(), row.expectedSort);
        // Asserted rather than expected, because the next line dereferences the pointer.
        ASSERT_TRUE(store.selectedApp());
        EXPECT_EQ(store.selectedApp()->trackId(), row.expectedApp);
        // The resolved selection is written back: with 999 stored and no such app, the key reads
        // 10 afterwards.
        EXPECT_EQ(defaults->intValue(AppStore::selectedAppKey), row.expectedApp);
    }
}

TEST_F(AppStoreSessionTest, WithNoAppsNothingIsSelectedAndTheAppKeyIsNotWritten)
{
    // Setting and then removing the key makes sure it is absent, so finding it later could only
    // mean that the store wrote it.
    defaults->setValue(AppStore::selectedAppKey, 42);
    defaults->remove(AppStore::selectedAppKey);
    AppStore &store = makeStore();
    EXPECT_EQ(store.selectedApp(), nullptr);
    EXPECT_FALSE(defaults->contains(AppStore::selectedAppKey));
    EXPECT_TRUE(store.visibleKeywords().isEmpty());
    EXPECT_TRUE(store.availableTags().isEmpty());
}

TEST_F(AppStoreSessionTest, TheDefaultStorefrontComesFromTheSettings)
{
    // "GB" must give the same country as "gb". The unknown "xx" is kept as a code, with its
    // upper-case form as the name and the same number as the US row.
    const struct {
        const char *stored;
        Model::Country expected;
    } cases[] = {
        {"gb", Model::Country::lookup(QStringLiteral("gb"))},
        {"GB", Model::Country::lookup(QStringLiteral("gb"))},
        {"xx", {QStringLiteral("xx"), QStringLiteral("XX"), 143441}},
        // Not a storefront code at all: it would end up in request paths, so the US stays.
        {"u/../s", {QStringLiteral("us"), QStringLiteral("United States"), 143441}},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.stored);
        // The setting has to change before `makeStore`, as each row reads the storefront of a new
        // store.
        settings->setDefaultCountryCode(QString::fromLatin1(row.stored));
        EXPECT_EQ(makeStore().selectedCountry(), row.expected);
    }
}

TEST_F(AppStoreSessionTest, SettersPublishOnlyChangesButAlwaysWriteTheirKeys)
{
    AppStore &store = makeStore();
    SignalCount modeChanged(&store, &AppStore::viewModeChanged);
    SignalCount pageChanged(&store, &AppStore::globalPageChanged);
    SignalCount sortChanged(&store, &AppStore::keywordSortChanged);

    // With the key removed, finding "Keywords" below proves that the setter wrote it although the
    // mode stayed the same and no signal came.
    defaults->remove(AppStore::viewModeKey);
    store.setViewMode(AppStore::ViewMode::keywords);
    EXPECT_EQ(modeChanged.count(), 0);
    EXPECT_EQ(defaults->stringValue(AppStore::viewModeKey), QStringLiteral("Keywords"));
    store.setViewMode(AppStore::ViewMode::rating);
    EXPECT_EQ(modeChanged.count(), 1);
    EXPECT_EQ(defaults->stringValue(AppStore::viewModeKey), QStringLiteral("App Rating"));

    store.setGlobalPage(AppStore::GlobalPage::searchAds);
    EXPECT_EQ(defaults->stringValue(AppStore::globalPageKey), QStringLiteral("searchAds"));
    // Closing the page removes the key instead of storing an empty value. Opening and closing make
    // the two signals counted below.
    store.setGlobalPage(std::nullopt);
    EXPECT_FALSE(defaults->contains(AppStore::globalPageKey));
    EXPECT_EQ(pageChanged.count(), 2);

    store.setKeywordSort(AppStore::KeywordSort::downloads);
    store.setKeywordSort(AppStore::KeywordSort::downloads);
    EXPECT_EQ(sortChanged.count(), 1);
    EXPECT_EQ(defaults->stringValue(AppStore::keywordSortKey), QStringLiteral("Est. Downloads"));
}

TEST_F(AppStoreSessionTest, SelectingAnAppCarriesItsStorefrontAndSelectCountryStoresIt)
{
    // App 1 has no storefront of its own, while app 2 is bound to "de". The whole test turns on
    // this difference.
    Model::TrackedApp *us = addApp(1, 0);
    Model::TrackedApp *german = addApp(2, 1, QStringLiteral("de"));
    AppStore &store = makeStore();
    ASSERT_EQ(store.selectedApp(), us);
    EXPECT_EQ(store.selectedCountry().code, QStringLiteral("us"));

    store.setSelectedApp(german);
    EXPECT_EQ(store.selectedCountry(), Model::Country::lookup(QStringLiteral("de")));
    EXPECT_EQ(defaults->intValue(AppStore::selectedAppKey), 2);
    // The app without an override keeps the storefront in use.
    store.setSelectedApp(us);
    EXPECT_EQ(store.selectedCountry().code, QStringLiteral("de"));
    EXPECT_EQ(store.country(*us).code, QStringLiteral("de"));
    EXPECT_EQ(store.appKey(*us), QStringLiteral("1-de"));

    // Off the global pages the choice becomes the selected app's override and is saved at once, so
    // the context has no pending changes.
    ASSERT_TRUE(store.selectCountry(Model::Country::lookup(QStringLiteral("fr"))));
    EXPECT_EQ(us->countryOverride(), QStringLiteral("fr"));
    EXPECT_FALSE(context().hasChanges());

    // On a global page the storefront is not carried to the app.
    store.setGlobalPage(AppStore::GlobalPage::trending);
    ASSERT_TRUE(store.selectCountry(Model::Country::lookup(QStringLiteral("jp"))));
    EXPECT_EQ(us->countryOverride(), QStringLiteral("fr"));
    EXPECT_EQ(store.selectedCountry().code, QStringLiteral("jp"));

    store.setGlobalPage(std::nullopt);
    // A code with characters such as "?" is refused, and neither the app's override nor the
    // storefront in use moves.
    EXPECT_FALSE(store.selectCountry({QStringLiteral("us?x=1"), QStringLiteral("Bad"), 1}));
    EXPECT_EQ(us->countryOverride(), QStringLiteral("fr"));
    EXPECT_EQ(store.selectedCountry().code, QStringLiteral("jp"));
}

TEST_F(AppStoreSessionTest, AFailedSaveSetsTheStatusMessageAndIsReported)
{
    addApp(7);
    AppStore &store = makeStore();
    SignalCount revision(&store, &AppStore::keywordsRevisionChanged);
    ASSERT_TRUE(store.save());
    EXPECT_EQ(store.keywordsRevision(), 1);

    // From here saves fail until the returned object is deleted. The revision stays at 1 and its
    // signal at one, so a failed save does not announce new keywords.
    Model::TrackedApp *clash = breakSaves(7);
    EXPECT_FALSE(store.save());
    ASSERT_TRUE(store.statusMessage());
    EXPECT_TRUE(store.statusMessage()->startsWith(QStringLiteral("Save failed: "))) << store.statusMessage()->toStdString();
    EXPECT_EQ(store.keywordsRevision(), 1);
    EXPECT_EQ(revision.count(), 1);

    context().deleteObject(clash);
    EXPECT_TRUE(store.save());
    EXPECT_EQ(store.statusMessage(), std::nullopt) << "the next good save clears what the failed one said";
}
