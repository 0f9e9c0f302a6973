// The category tools read and measure categories through the market store, whose measurements the
// derived cache holds (so nothing here reaches the App Store), and the export copies keyword lists
// to a fake clipboard and nowhere else.

#include "AgentToolKitFixture.h"

#include "Assistant/AgentCompactFigures.h"
#include "Model/AppGenre.h"
#include "Research/MarketStore.h"
#include "Research/MarketSummary.h"
#include "Services/CategorySummary.h"
#include "Services/DerivedCache.h"
#include "Store/KeywordClipboard.h"

#include <QDir>

#include <cmath>
#include <limits>

namespace Velmora::Assistant::Testing {
namespace {

using Section = Services::DerivedCache::Section;

// Keeps each text it is given, in order, so a test can check the latest copy and, from the list's
// length, that a refused call copied nothing.
struct FakeClipboard final : Store::KeywordClipboard
{
    void setPlainText(const QString &value) override { texts.append(value); }
    QStringList texts;
};

// Puts the environment variable back as it was when the scope ends.
class ScopedVariable final
{
public:
    // The old value and the was-set flag are read in the initialiser list, before the body
    // overwrites the variable. The name is kept as a bare pointer, so it must outlive the scope; a
    // string literal does.
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable()
    {
        // qgetenv gives an empty array both for an unset variable and for one set to nothing, so
        // the flag decides between restoring and removing it.
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    QByteArray m_old;
    bool m_wasSet;
};

class CategoryToolsTest : public AgentToolKitFixture
{
protected:
    // The base set-up runs first because the clipboard is handed to the kit that the fixture
    // provides.
    void SetUp() override
    {
        AgentToolKitFixture::SetUp();
        kit->setClipboard(clipboard);
    }

    // Looks a genre up by its exact display name. An unknown name marks the test as failed but
    // does not stop it: the caller goes on with a default genre.
    static Model::AppGenre genreNamed(const QString &name)
    {
        for (const Model::AppGenre &genre : Model::AppGenre::all()) {
            if (genre.name == name)
                return genre;
        }
        ADD_FAILURE() << name.toStdString();
        return {};
    }

    // A complete summary of the genre in the selected storefront, kept in the cache and loaded.
    void measure(const QString &name, Services::CategorySummary summary, double share)
    {
        // Overwrites whatever count the caller had, since the summary has to pass as complete.
        summary.appCount = Services::CategorySummary::completeAppCount;
        const Model::AppGenre genre = genreNamed(name);
        QJsonObject json = summary.toJson();
        // The share goes straight into the JSON, so a test can plant NaN or infinity and see how
        // the tools print a share that is not a number.
        json.insert(QStringLiteral("subscriptionShare"), share);
        // The entry must be in the cache before the load below, which is what brings it into the
        // market store. Its key names the "us" storefront, so the measurement does not show up for
        // any other.
        store->derivedCache().setEntry(Section::categorySummary, Research::MarketStore::summaryKey(genre.id, QStringLiteral("us")), json);
        // Waits until the load is done, so that a tool run straight after this call finds the
        // category measured.
        Support::syncWait(stores->market->loadCategorySummary(genre, false, Support::FetchPriority::user));
    }

    // Sets the three figures that each test cares about and leaves the rest at their defaults. In
    // the answers the two estimates then read as null, while the audience still has a figure:
    // 17782 for a demand of 50.
    static Services::CategorySummary summaryOf(int demand, int difficulty, int appsSampled)
    {
        Services::CategorySummary summary;
        summary.demand = demand;
        summary.difficulty = difficulty;
        summary.appsSampled = appsSampled;
        return summary;
    }

    // Shared with the kit, so the test reads the same list that the export tool writes to.
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
};

// Runs the listing with nothing measured, then with two categories measured, then from another
// storefront. The 24 rows run from Games to Weather; Overall, which get_category accepts, is not
// one of them.
TEST_F(CategoryToolsTest, CategoriesListEveryGenreAndWhatOfItWasMeasured)
{
    const Outcome nothing = run(QStringLiteral("get_categories"), {});
    const AgentJSON::Array &rows = nothing.output->json[QStringLiteral("categories")].toArray();
    // Stops the test here if the size is wrong, because first() and last() must not be called on
    // an empty list.
    ASSERT_EQ(rows.size(), 24);
    EXPECT_EQ(rows.first(), json(R"({"category": "Games", "measured": false})"));
    EXPECT_EQ(rows.last(), json(R"({"category": "Weather", "measured": false})"));
    EXPECT_EQ(nothing.output->detail, QStringLiteral("0 of 24 measured"));
    // With nothing measured there is no widget at all, rather than one that reads "0 of 24".
    EXPECT_FALSE(nothing.output->widget);
    EXPECT_EQ(run(QStringLiteral("get_categories"), args(R"({"measuredOnly": true})")).output->json[QStringLiteral("categories")],
              AgentJSON(AgentJSON::Array()));

    Services::CategorySummary games = summaryOf(70, 60, 88);
    // A half, to fix the rounding: 1234.5 must come out as 1235.
    games.audience = 1234.5;
    games.estDailyDownloads = 1200;
    games.estMonthlyRevenue = 45000;
    // The NaN share must reach the answer as null, since JSON has no way to write it. The 0.456 of
    // the next category is rounded to 0.46.
    measure(QStringLiteral("Games"), games, std::numeric_limits<double>::quiet_NaN());
    measure(QStringLiteral("Health & Fitness"), summaryOf(50, 40, 60), 0.456);
    // The flag is given as the text "yes" here and as a real boolean above; both must filter the
    // list.
    const Outcome two = run(QStringLiteral("get_categories"), args(R"({"measuredOnly": "yes"})"));
    EXPECT_EQ(two.output->json[QStringLiteral("categories")],
              json(R"([{"category": "Games", "measured": true, "demand": 70, "difficulty": 60, "audience": 1235,
                        "estDailyDownloads": 1200, "estMonthlyRevenue": 45000, "subscriptionShare": null, "appsSampled": 88},
                       {"category": "Health & Fitness", "measured": true, "demand": 50, "difficulty": 40, "audience": 17782,
                        "estDailyDownloads": null, "estMonthlyRevenue": null, "subscriptionShare": 0.46, "appsSampled": 60}])"));
    EXPECT_EQ(two.output->detail, QStringLiteral("2 of 24 measured"));
    const auto &cells = std::get<QList<AgentMetricCell>>(*two.output->widget);
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells.first().label, QStringLiteral("Measured"));
    EXPECT_EQ(cells.first().value, QStringLiteral("2 of 24"));
    EXPECT_EQ(cells.first().footnote, QStringLiteral("Each from its top 100 grossing apps"));
    // Without the flag the unmeasured categories are listed again beside the two measured ones.
    EXPECT_EQ(run(QStringLiteral("get_categories"), {}).output->json[QStringLiteral("categories")].toArray().size(), 24);

    // Another storefront has measured nothing.
    store->setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    // Both summaries were stored under "us", so after the switch to "gb" the count falls back to
    // 0.
    EXPECT_EQ(run(QStringLiteral("get_categories"), {}).output->detail, QStringLiteral("0 of 24 measured"));
}

// Everything load_category needs is put in the cache first, so the whole answer can be checked
// figure by figure without a request to the server.
TEST_F(CategoryToolsTest, MeasuringACategoryAnswersWithItsSummaryHeadTermsAndMarketRead)
{
    // Measured earlier: the cache holds the summary, the head terms and the market read.
    measure(QStringLiteral("Health & Fitness"), summaryOf(50, 40, 60), 0.456);
    // Makes 35 terms, five more than the answer may carry. Demand falls as difficulty rises, from
    // 90 and 20 for "term 0" to 56 and 54 for "term 34".
    QJsonArray terms;
    for (int i = 0; i < 35; ++i)
        terms.append(Research::ExploredTerm{QStringLiteral("term %1").arg(i), 90 - i, 20 + i}.toJson());
    // The head terms and the market read are kept under the category's name and storefront,
    // whereas the summary's key is made from the genre's id.
    store->derivedCache().setEntry(Section::categoryTerms, QStringLiteral("cat|Health & Fitness|us"), terms);
    // The pulse has more decimals than the answer shows: 12.3456 reviews a day must come out as
    // 12.35.
    Research::MarketSummary read = Research::MarketSummary::of(
        QStringLiteral("Health & Fitness"), {{QStringLiteral("term 0"), 60, 50, 30}, {QStringLiteral("term 1"), 40, 30, 50}},
        Research::MarketPulse{12.3456, 7, {}});
    Research::storeMarket(store->derivedCache(), QStringLiteral("market-cat|Health & Fitness|us"), read);
    // Forgets the requests made so far, so the check below covers load_category alone.
    server.clearRequests();

    // Part of a name is enough when it fits a single category: "fitness" finds Health & Fitness.
    const Outcome measured = run(QStringLiteral("load_category"), args(R"({"category": "fitness"})"));
    ASSERT_TRUE(measured.output) << measured.error.toStdString();
    // Both stages are announced even though the cache already holds their results.
    EXPECT_EQ(measured.progress, (QStringList{QStringLiteral("Reading the top 100 in Health & Fitness\u2026"),
                                              QStringLiteral("Measuring the searches people make in Health & Fitness\u2026")}));
    EXPECT_EQ(measured.output->detail, QStringLiteral("Measured Health & Fitness"));
    EXPECT_TRUE(server.requests().isEmpty());
    const AgentJSON &answer = measured.output->json;
    AgentJSON expected = json(R"({"category": "Health & Fitness", "storefront": "us", "measured": true, "demand": 50,
                                  "difficulty": 40, "audience": 17782, "estDailyDownloads": null, "estMonthlyRevenue": null,
                                  "subscriptionShare": 0.46, "appsSampled": 60})");
    // The two nested parts are copied from the answer itself, so this comparison settles the other
    // fields, including that there are no extra ones. The parts get checks of their own below.
    expected = expected.with(QStringLiteral("headTerms"), answer[QStringLiteral("headTerms")])
                   .with(QStringLiteral("marketRead"), answer[QStringLiteral("marketRead")]);
    EXPECT_EQ(answer, expected);
    const AgentJSON::Array &head = answer[QStringLiteral("headTerms")].toArray();
    // The 35 cached terms are cut to 30, starting with the one in most demand.
    ASSERT_EQ(head.size(), 30);
    EXPECT_EQ(head.first(), json(R"({"term": "term 0", "demand": 90, "difficulty": 20})"));
    // The expected scores are taken from the summary built above, so a change to the scoring
    // formula does not break this test; the names of the fields and the rounding of the pulse are
    // what it holds fast.
    EXPECT_EQ(answer[QStringLiteral("marketRead")],
              AgentJSON::object({{QStringLiteral("demand"), read.demand},
                                 {QStringLiteral("competition"), read.competition},
                                 {QStringLiteral("opportunity"), read.opportunity},
                                 {QStringLiteral("verdict"), read.verdict()},
                                 {QStringLiteral("termsSampled"), read.sampleSize},
                                 {QStringLiteral("reviewsPerDayAcrossLeaders"), 12.35},
                                 {QStringLiteral("appsSampledForPulse"), 7}}));
    const auto &cells = std::get<QList<AgentMetricCell>>(*measured.output->widget);
    ASSERT_EQ(cells.size(), 3); // no download or revenue estimate
    EXPECT_EQ(cells.at(0).label, QStringLiteral("Demand"));
    EXPECT_EQ(cells.at(0).score, 50);
    EXPECT_EQ(cells.at(0).polarity, AgentMetricCell::Polarity::positive);
    // A high difficulty is bad news where a high demand is good, hence the opposite polarity.
    EXPECT_EQ(cells.at(1).polarity, AgentMetricCell::Polarity::inverse);
    EXPECT_EQ(cells.at(1).footnote, QStringLiteral("How entrenched the incumbents are"));
    // The cell's text and its score come from the same share: 0.456 becomes "46%" and 46.
    EXPECT_EQ(cells.at(2).value, QStringLiteral("46%"));
    EXPECT_EQ(cells.at(2).score, 46);
    // The name is matched without regard to case or outer spaces. Reading the category back after
    // the load gives the same answer, head terms and market read included.
    EXPECT_EQ(run(QStringLiteral("get_category"), args(R"({"category": " HEALTH & fitness "})")).output->json, answer);
}

// Covers a category that has only its summary, then one that has nothing. The first leaves out the
// head terms and the market read, and the second is still an answer rather than an error.
TEST_F(CategoryToolsTest, ACategoryShowsItsEstimatesAndWhatWasNeverMeasured)
{
    Services::CategorySummary games = summaryOf(70, 60, 88);
    games.estDailyDownloads = 1200;
    games.estMonthlyRevenue = 45000;
    measure(QStringLiteral("Games"), games, std::numeric_limits<double>::infinity());
    const Outcome read = run(QStringLiteral("get_category"), args(R"({"category": "games"})"));
    EXPECT_EQ(read.output->detail, QStringLiteral("Games"));
    EXPECT_TRUE(read.output->json[QStringLiteral("subscriptionShare")].isNull());
    // The keys are missing altogether, unlike the share above, which is present but null.
    EXPECT_FALSE(read.output->json.contains(QStringLiteral("headTerms")));
    EXPECT_FALSE(read.output->json.contains(QStringLiteral("marketRead")));
    const auto &cells = std::get<QList<AgentMetricCell>>(*read.output->widget);
    // Each estimate that exists adds a cell between difficulty and subscriptions, which moves the
    // subscription cell from index 2 to index 4.
    ASSERT_EQ(cells.size(), 5);
    EXPECT_EQ(cells.at(2).label, QStringLiteral("Est. downloads"));
    // Uses the same formatter as the tool, so the test fixes the tilde and the unit but not how
    // 1200 is shortened.
    EXPECT_EQ(cells.at(2).value, u'~' + compactNumberText(1200) + QStringLiteral("/day"));
    EXPECT_EQ(cells.at(2).footnote, QStringLiteral("Across 88 apps"));
    EXPECT_EQ(cells.at(3).value, u'~' + compactMoneyText(45000) + QStringLiteral("/mo"));
    EXPECT_EQ(cells.at(3).footnote, QStringLiteral("Inferred, not reported"));
    // A share that is not a number reads as a dash, with no score.
    EXPECT_EQ(cells.at(4).label, QStringLiteral("Subscriptions"));
    EXPECT_EQ(cells.at(4).value, QStringLiteral("\u2014"));
    EXPECT_FALSE(cells.at(4).score);

    // Overall has no row in get_categories, yet it can be asked for by name.
    const Outcome overall = run(QStringLiteral("get_category"), args(R"({"category": "Overall"})"));
    // No figures are given, not even as nulls; the message tells the model which tool to run and
    // how long that takes.
    EXPECT_EQ(overall.output->json,
              AgentJSON::object({{QStringLiteral("category"), "Overall"},
                                 {QStringLiteral("storefront"), "us"},
                                 {QStringLiteral("measured"), false},
                                 {QStringLiteral("message"), "Overall has not been measured yet. Run load_category, which "
                                                             "reads its top 100 grossing apps and takes a few minutes."}}));
    EXPECT_EQ(overall.output->detail, QStringLiteral("Overall, not measured yet"));
    EXPECT_FALSE(overall.output->widget);
}

// An unknown, unclear or missing category must end the call at once, with the valid names in the
// error so that the model can correct itself.
TEST_F(CategoryToolsTest, ACategoryThatNamesNoSingleGenreIsRefusedBeforeAnythingIsRead)
{
    // The 24 listed categories with Overall in front, in the order the error gives them.
    const QString names = QStringLiteral(
        "Overall, Games, Entertainment, Photo & Video, Social Networking, Productivity, Finance, Health & Fitness, "
        "Lifestyle, Education, Food & Drink, Shopping, Business, Music, Sports, Travel, News, Utilities, Reference, "
        "Books, Navigation, Medical, Graphics & Design, Developer Tools, Weather");
    const struct
    {
        const char *tool;
        const char *arguments;
        QString error;
    } cases[] = {
        {"get_category", "{}", QStringLiteral("A \"category\" is required.")},
        {"load_category", R"({"category": " "})", QStringLiteral("A \"category\" is required.")},
        {"get_category", R"({"category": " s "})", QStringLiteral("No App Store category called \"s\". The categories are: ") + names},
        {"load_category", R"({"category": "Gaming", "force": true})",
         QStringLiteral("No App Store category called \"Gaming\". The categories are: ") + names},
    };
    // A blank name counts as missing. The lone "s" is trimmed before it is quoted, and it occurs
    // in many names (Games, Sports, News), so it picks none. "Gaming" is part of no name, and
    // "force" does not get it through.
    for (const auto &c : cases) {
        const Outcome outcome = run(QString::fromLatin1(c.tool), args(c.arguments));
        EXPECT_EQ(outcome.error, c.error) << c.tool << c.arguments;
        // No progress line means that the call was turned down before its first stage began.
        EXPECT_TRUE(outcome.progress.isEmpty()) << c.tool << c.arguments;
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// Covers the plain list and the CSV, the ways of choosing keywords, and the promise that nothing
// lands on disk.
TEST_F(CategoryToolsTest, ExportPutsTheListOnTheClipboardAndWritesNoFile)
{
    // Declared before the variable that points to it, so on leaving the test HOME is put back
    // first and the directory is removed after that.
    QTemporaryDir home;
    const ScopedVariable homeVariable("HOME", home.path().toUtf8());
    Model::Keyword *habit = addKeyword(sleepWell, QStringLiteral("habit tracker"));
    addKeyword(sleepWell, QStringLiteral("mood log"));
    addKeyword(sleepWell, QStringLiteral("mood log"), QStringLiteral("gb")); // not in Sleep Well's storefront
    // The comma and the quotes are there to test the CSV escaping further down.
    habit->setNotes(QStringLiteral("core, \"best\""));

    const Outcome terms = run(QStringLiteral("export_keywords"),
                              args(R"({"app": "Sleep Well", "terms": ["Habit Tracker", " sleep sounds "], "termsOnly": "yes"})"));
    ASSERT_TRUE(terms.output) << terms.error.toStdString();
    // The terms were asked for in another order, case and spacing. The text has 26 characters: 12
    // for "sleep sounds", 1 for the line break and 13 for "habit tracker".
    EXPECT_EQ(clipboard->texts, QStringList{QStringLiteral("sleep sounds\nhabit tracker")}); // in the app's order
    EXPECT_EQ(terms.output->json, json(R"({"copied": 2, "format": "terms, one per line", "characterCount": 26})"));
    EXPECT_EQ(terms.output->detail, QStringLiteral("Copied 2 keywords to the clipboard"));
    EXPECT_FALSE(terms.output->widget);

    const Outcome pair = run(QStringLiteral("export_keywords"), args(R"({"app": "Sleep Well", "terms": "habit tracker, mood log", "termsOnly": true})"));
    EXPECT_EQ(pair.output->json, json(R"({"copied": 3, "format": "terms, one per line", "characterCount": 31})"));
    // Without terms: every keyword of the app's storefront, none of another.
    const Outcome storefront = run(QStringLiteral("export_keywords"), args(R"({"app": "Sleep Well", "termsOnly": 1})"));
    // "mood log" appears once, although the app has it in two storefronts.
    EXPECT_EQ(clipboard->texts.last(), QStringLiteral("sleep sounds\nhabit tracker\nmood log"));
    EXPECT_EQ(storefront.output->json[QStringLiteral("copied")], AgentJSON(3));
    run(QStringLiteral("export_keywords"), args(R"({"app": "Sleep Well"})"));
    // Without termsOnly the export is CSV. A field with a comma or quotes is wrapped in quotes and
    // its own quotes are doubled, so core, "best" becomes "core, ""best""". The leading line break
    // shows that the row starts with its keyword.
    EXPECT_TRUE(clipboard->texts.last().contains(QStringLiteral("\nhabit tracker,\"core, \"\"best\"\"\",US,"))) << clipboard->texts.last().toStdString();

    // The whole storefront as CSV with every figure.
    const Outcome csv = run(QStringLiteral("export_keywords"), {});
    ASSERT_TRUE(csv.output) << csv.error.toStdString();
    // With no app named, the selected one is exported. A keyword that was not measured leaves its
    // figures and date empty but has 0 apps in the ranking, and the last row has no line break
    // after it.
    EXPECT_EQ(clipboard->texts.last(),
              QStringLiteral("Keyword,Notes,Country,Popularity,Demand,Difficulty,Opportunity,Position,Apps in Ranking,Last Updated\n"
                             "habit tracker,,US,,42,55,43,4,37,2026-03-01T12:00:00Z\n"
                             "streak app,,US,,,,,,0,"));
    EXPECT_EQ(csv.output->json, json(R"({"copied": 2, "format": "CSV with metrics", "characterCount": 24})"));
    // Hidden and system entries are asked for too, because a settings or cache file would often be
    // one of those.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty());
}

// An approved export must act on the app its card showed, whatever the window has selected by
// then, and a refused one must leave the clipboard as it was.
TEST_F(CategoryToolsTest, ExportActsOnThePinnedAppAndRefusesWhatItCannotCopy)
{
    addKeyword(sleepWell, QStringLiteral("mood log"));
    addKeyword(sleepWell, QStringLiteral("habit tracker"));
    // The card named Sleep Well; the window moved to Habit Loop before the approval.
    const std::optional<AgentApprovalRequest> card = preview(QStringLiteral("export_keywords"), args(R"({"app": "Sleep Well"})"));
    // The target is what ties the later calls to Sleep Well, so the test cannot go on without it.
    ASSERT_TRUE(card && card->target);
    // From here a call without a target would mean Habit Loop.
    store->setSelectedApp(habitLoop);
    const Outcome pinned = run(QStringLiteral("export_keywords"), args(R"({"terms": ["habit tracker", "mood log"], "termsOnly": true})"),
                               card->target);
    ASSERT_TRUE(pinned.output) << pinned.error.toStdString();
    // The order is that in which the keywords were added to Sleep Well, not that of the request,
    // and "sleep sounds" is left out because it was not asked for.
    EXPECT_EQ(clipboard->texts, QStringList{QStringLiteral("mood log\nhabit tracker")});
    // 8 for "mood log", 1 for the line break and 13 for "habit tracker".
    EXPECT_EQ(pinned.output->json[QStringLiteral("characterCount")], AgentJSON(22));

    // Compared again after the refusals below, to show that none of them wrote to the clipboard.
    const qsizetype copies = clipboard->texts.size();
    const struct
    {
        const char *arguments;
        QString error;
    } refusals[] = {
        {R"({"terms": ["yoga"]})", QStringLiteral("Nothing to export: Habit Loop has no matching keywords.")},
        {R"({"app": "333"})", QStringLiteral("No tracked app called \"333\". Tracked apps: Habit Loop, Sleep Well")},
    };
    // These calls carry no target, so the first falls to the selected Habit Loop. The second names
    // an id that is not tracked, and its error lists the apps that are.
    for (const auto &refusal : refusals)
        EXPECT_EQ(run(QStringLiteral("export_keywords"), args(refusal.arguments)).error, refusal.error) << refusal.arguments;
    // An app with no keywords gets the same refusal even when no terms were asked for.
    addApp(444, 2);
    EXPECT_EQ(run(QStringLiteral("export_keywords"), args(R"({"app": "444"})")).error,
              QStringLiteral("Nothing to export: App 444 has no matching keywords."));
    // An app removed since its card was shown is not swapped for another.
    store->deleteApp(sleepWell);
    // The card's target is gone while other apps remain, and the call must fail rather than fall
    // back to one of them.
    EXPECT_EQ(run(QStringLiteral("export_keywords"), {}, card->target).error,
              QStringLiteral("The app or keywords shown for approval have changed since, so nothing was done. Call the tool again."));
    EXPECT_EQ(clipboard->texts.size(), copies);

    // With no clipboard to write to, nothing is copied anywhere.
    kit->setClipboard(nullptr);
    // Having no clipboard is reported as an error, so the model cannot tell the user that the list
    // was copied.
    EXPECT_EQ(run(QStringLiteral("export_keywords"), {}).error,
              QStringLiteral("There is no clipboard to copy to here, so nothing was copied."));
}

} // namespace
} // namespace Velmora::Assistant::Testing
