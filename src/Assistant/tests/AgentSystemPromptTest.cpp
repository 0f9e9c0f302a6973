/*
 * Checks the text the assistant works from: its rules, which change with whether the user confirms
 * changes, followed by a description of what is on screen. Two tests fill an AgentScreen by hand
 * and compare whole strings, so a changed word, line order or blank line fails them. The last test
 * lets AgentScreen::read fill the struct from a store holding saved rows. Dates are written with
 * the default QLocale, on the expected side as well as in the prompt.
 */
#include "Assistant/AgentSystemPrompt.h"

#include "AgentSessionSupport.h"

#include "Model/Country.h"

namespace Velmora::Assistant::Testing {
namespace {

// A fixed day handed to the prompt functions, so the expected text does not depend on the clock.
const QDate today(2026, 12, 13);

QString expectedHead(bool confirmed)
{
    // If the fixture cannot be opened, fixture() records a failure and returns empty bytes, so the
    // test runs on and the comparison fails as well.
    QString head = QString::fromUtf8(fixture(QStringLiteral("system-prompt-head.txt")));
    head.replace(QStringLiteral("@CHANGE@"),
                 confirmed ? QStringLiteral("- Changes are shown to the user to confirm before they happen. If one is "
                                            "declined, accept it and move on.")
                           : QStringLiteral("- Changes apply straight away, except deletions, which are always "
                                            "confirmed first."));
    // Both placeholders follow the same flag, so a prompt that mixes the two variants matches
    // neither expected text.
    head.replace(QStringLiteral("@CAMPAIGN@"),
                 confirmed ? QStringLiteral("- Each change is shown to the user to confirm before it is sent. Until "
                                            "they do, it has not happened.")
                           : QStringLiteral("- A change you were asked for is sent to Apple as soon as you prepare it. "
                                            "Be correspondingly careful that it is the change they asked for."));
    return head;
}

TEST(AgentSystemPromptTest, BothVariantsOfTheRulesAndTheScreenJoinedByEmptyLines)
{
    AgentScreen screen;
    screen.selectedStorefrontName = QStringLiteral("United States");
    screen.tabName = QStringLiteral("Keywords");
    // With no app selected the storefront still gets named. The filter, search and refresh fields
    // are left unset and add no line, while the Apple Search Ads line is written in either state.
    const QString context = QStringLiteral("RIGHT NOW\n\n- No app is selected. Storefront: United States.\n"
                                           "- Open tab: Keywords\n"
                                           "- Apple Search Ads is not connected; campaign tools will say so.\n\n"
                                           "Today is ")
                            + QLocale().toString(today, QLocale::LongFormat) + u'.';
    for (const bool confirmed : {true, false}) {
        EXPECT_EQ(agentSystemPrompt(screen, confirmed, today), expectedHead(confirmed) + QStringLiteral("\n\n") + context)
            << confirmed;
        // The blank line between rules and context comes from the join. A newline at the end of
        // the rules would make it two blank lines.
        EXPECT_FALSE(agentWorkingRules(confirmed).endsWith(u'\n'));
    }
    // English (United States) in the test programs: the long date names the month.
    EXPECT_TRUE(context.contains(QStringLiteral("December 13, 2026")));
}

TEST(AgentSystemPromptTest, EveryContextLineWithItsCondition)
{
    AgentScreen screen;
    // Filled by position, so the order of the members matters: the 42 comes out as the id, the
    // true as "a test app with no live positions", and the 7 as the keyword count.
    screen.app = AgentScreen::SelectedApp{QStringLiteral("Tally"), 42, QStringLiteral("Finance"), true,
                                          QStringLiteral("Germany"), QStringLiteral("de"), 7};
    screen.tabName = QStringLiteral("Search Ads");
    // A filter that is set gets its line even when it holds no text; being set is what counts, not
    // length.
    screen.tagFilter = QString();
    // A single space is quoted as it is, neither trimmed nor taken for an empty search.
    screen.searchText = QStringLiteral(" ");
    screen.isRefreshing = true;
    // Zero does not hide the line: while a refresh runs, the count is stated even when nothing is
    // left to measure.
    screen.keywordsToMeasure = 0;
    screen.monetizationLoadsInFlight = 3;
    screen.appleAdsConnected = true;
    const QString expected = QStringLiteral(
        "RIGHT NOW\n\n"
        "- Selected app: \"Tally\" (id 42, genre: Finance), a test app with no live positions\n"
        "- Storefront: Germany (de), 7 keywords tracked here\n"
        "- Open tab: Search Ads\n"
        "- Keyword table filtered to the tag \"\"\n"
        "- Search box contains \" \"\n"
        "- A refresh is running: 0 keywords still to measure.\n"
        "- Download and revenue estimates are still filling in for 3 keywords, so some will read null.\n"
        "- Apple Search Ads is connected, so campaign tools work.\n\n"
        "Today is ") + QLocale().toString(today, QLocale::LongFormat) + u'.';
    EXPECT_EQ(agentScreenContext(screen, today), expected);
}

class AgentScreenTest : public SessionBench
{
};

TEST_F(AgentScreenTest, ReadsTheStoreAsItIsNow)
{
    Model::TrackedApp *app = addApp(7, QStringLiteral("Tally"));
    // "yoga" is tracked in two storefronts. Only the two "us" rows may count below, so a count
    // over all of the app's keywords would give 3.
    for (const auto &[text, code] : {std::pair{"yoga", "us"}, std::pair{"pilates", "us"}, std::pair{"yoga", "de"}}) {
        auto *keyword = container->mainContext()->insert(
            std::make_unique<Model::Keyword>(QString::fromLatin1(text), QString::fromLatin1(code), QDateTime::currentDateTimeUtc()));
        keyword->setApp(app);
    }
    ASSERT_TRUE(container->mainContext()->save());
    store->setSelectedApp(app);
    store->setViewMode(Store::AppStore::ViewMode::aggregate);
    store->setActiveTagFilter(QStringLiteral("core"));
    AgentScreen screen = AgentScreen::read(*store, false, 0);
    // Stops the test here if no app was read, because the next lines dereference it.
    ASSERT_TRUE(screen.app);
    EXPECT_EQ(screen.app->name, QStringLiteral("Tally"));
    EXPECT_EQ(screen.app->storefrontCode, QStringLiteral("us"));
    EXPECT_EQ(screen.app->storefrontName, Model::Country::lookup(QStringLiteral("us")).name);
    EXPECT_EQ(screen.app->keywordsHere, 2);
    EXPECT_EQ(screen.tabName, QStringLiteral("Your Space"));
    EXPECT_EQ(screen.tagFilter, QStringLiteral("core"));
    EXPECT_FALSE(screen.isRefreshing);

    // A global page wins over the app's view.
    store->setGlobalPage(Store::AppStore::GlobalPage::trending);
    // The view mode is still aggregate, which gave "Your Space" above, so this title can only come
    // from the global page. The screen is read anew after each page change.
    EXPECT_EQ(AgentScreen::read(*store, false, 0).tabName, QStringLiteral("App Store Trending"));
    store->setGlobalPage(Store::AppStore::GlobalPage::categories);
    EXPECT_EQ(AgentScreen::read(*store, false, 0).tabName, QStringLiteral("Categories"));
}

} // namespace
} // namespace Velmora::Assistant::Testing
