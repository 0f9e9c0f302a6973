// The idea, extraction and test-app tools on the real stores: the App Store is the invented one of
// the demo (search, hints, look-ups), the hosted model a fake server scripted per test.

#include "AgentToolKitFixture.h"

#include "Assistant/AgentToolArguments.h"
#include "FakeAppStoreRoutes.h"
#include "Services/tests/LLMTestFixture.h"

#include <QUrlQuery>

namespace Velmora::Assistant::Testing {
namespace {

// The language-model settings, keychain and fake provider of the model tests, beside the workspace.
struct ScriptedModel final : Services::Testing::LLMTestBase
{
    using LLMTestBase::answerAnthropic;
    using LLMTestBase::enableHosted;
    using LLMTestBase::SetUp;
    using LLMTestBase::TearDown;
    // A test fixture is abstract until it has a body. The empty one lets this be an ordinary
    // member of another fixture; the test runner does not drive it, so its SetUp and TearDown must
    // be called by hand.
    void TestBody() override {}
};

// Joins two fixtures, the tool kit's workspace and the scripted model, and routes the App Store's
// paths to the demo's catalog. The tools run their real path from the arguments to the HTTP
// requests, and each test decides what the model says and whether searches fail.
class IdeaToolsTest : public AgentToolKitFixture
{
protected:
    void SetUp() override
    {
        // The model is set up before the workspace, and TearDown takes the two down in the reverse
        // order.
        model.SetUp();
        AgentToolKitFixture::SetUp();
        for (const char *path : {"/search", "/WebObjects/MZSearchHints.woa/wa/hints"}) {
            // The flag is read at each request, not when the route is added, so a test can make
            // searches and hints fail halfway through. Look-ups have their own route below and
            // keep working.
            server.respond("GET", QString::fromLatin1(path), [this](const Support::RecordedRequest &request) {
                return failing ? FakeReply::json("{}", 503) : demo(request);
            });
        }
        // Tracked apps' records first, then the demo's catalog.
        server.respond("GET", QStringLiteral("/lookup"), [this](const Support::RecordedRequest &request) {
            // A missing id, or several joined by commas, does not parse and gives 0, which then
            // goes to the demo unless a record has that number.
            const qint64 id = request.query().queryItemValue(QStringLiteral("id")).toLongLong();
            // A tracked app's record is wrapped in the same envelope as a real look-up reply: a
            // count and a list of results.
            if (const auto it = records.constFind(id); it != records.constEnd())
                return FakeReply::json(QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{*it}}}).toJson());
            return demo(request);
        });
        // Gives Sleep Well a description with phrases in it, so that mining its listing as a rival
        // has something to find.
        QJsonObject sleep = appRecord(222, QStringLiteral("Sleep Well"));
        sleep.insert("description", QStringLiteral("Sleep sounds and white noise for a calm night. Rain sounds, sleep timer."));
        records.insert(222, sleep);
    }

    void TearDown() override
    {
        AgentToolKitFixture::TearDown();
        model.TearDown();
    }

    // Asks the demo's routes and copies the status, body and content type into the form the fake
    // server sends.
    FakeReply demo(const Support::RecordedRequest &request)
    {
        const Demo::FakeAppStoreReply reply = routes.answer(request.method, request.pathAndQuery);
        FakeReply fake;
        fake.status = reply.status;
        fake.body = reply.body;
        fake.headers = {{"Content-Type", reply.contentType}};
        return fake;
    }

    // Counts the requests to one path since the list was last cleared. The query is ignored, so
    // look-ups of different ids add up.
    int requestsTo(const QString &path) const
    {
        int count = 0;
        for (const Support::RecordedRequest &request : server.requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    ScriptedModel model;
    // Needs the server's address at construction, which works because the base fixture's members
    // are built before this class's.
    Demo::FakeAppStoreRoutes routes{server.baseUrl()};
    bool failing = false;
};

// Follows two creations, the refusals for a missing name, and a save that fails. Each new app
// becomes the selected one, which is why scan_ranking without an app then speaks of Quest.
TEST_F(IdeaToolsTest, TestAppsTakeTheNextSyntheticIdAndAFailedSaveIsSaid)
{
    const Outcome first = run(QStringLiteral("create_test_app"),
                              args(R"({"name": "  Lab  ", "description": "A calm timer for deep work sessions."})"));
    ASSERT_TRUE(first.output) << first.error.toStdString();
    // The name is trimmed, and the id is negative so that it cannot be taken for a real App Store
    // id.
    EXPECT_EQ(first.output->json,
              json(R"({"name": "Lab", "appId": -1, "message": "Created and selected. It has a synthetic negative id and appears )"
                   R"(in no live search, so it has no rank positions; keyword suggestions are already being mined from the )"
                   R"(description."})"));
    EXPECT_EQ(first.output->detail, QStringLiteral("Created Lab"));
    EXPECT_FALSE(first.output->widget);
    // Must hold before the pointer is used below.
    ASSERT_TRUE(store->selectedApp());
    EXPECT_EQ(store->selectedApp()->trackId(), -1);
    // No category was given, so this is the default; the second app shows that a given one
    // replaces it.
    EXPECT_EQ(store->selectedApp()->genre(), QStringLiteral("Utilities"));
    EXPECT_TRUE(store->selectedApp()->isTest());

    const Outcome second = run(QStringLiteral("create_test_app"), args(R"({"name": "Quest", "category": "Games"})"));
    // Ids count downwards, so the second test app gets -2.
    EXPECT_EQ(second.output->json[QStringLiteral("appId")], AgentJSON(-2));
    EXPECT_EQ(store->selectedApp()->genre(), QStringLiteral("Games"));
    // A test app is refused with a pointer to the tool that does work for it, rather than an empty
    // ranking that would look like a bad result.
    EXPECT_EQ(run(QStringLiteral("scan_ranking"), {}).error,
              QStringLiteral("Quest is a test app with a synthetic id, so it appears in no live search and cannot rank for "
                             "anything. Use measure_terms instead."));

    // An array is not taken for text, so a name inside one counts as missing, as blanks do.
    for (const char *missing : {"{}", R"({"name": "   "})", R"({"name": ["Lab"]})"})
        EXPECT_EQ(run(QStringLiteral("create_test_app"), args(missing)).error, QStringLiteral("A \"name\" is required.")) << missing;

    // A workspace that cannot be written keeps nothing and says so.
    settle();
    // Taken once the earlier work has settled, so that a late change is not mistaken for a trace
    // of the refused call.
    const QStringList before = snapshot();
    // Makes the next save fail and returns the object that causes it, which has to be deleted
    // again before the workspace is compared.
    Model::TrackedApp *clash = breakSaves(111);
    const Outcome refused = run(QStringLiteral("create_test_app"), args(R"({"name": "Ghost"})"));
    // Only the start and the end are checked, because the store's own error text stands between
    // them.
    EXPECT_TRUE(refused.error.startsWith(QStringLiteral("The change could not be saved: "))) << refused.error.toStdString();
    EXPECT_TRUE(refused.error.endsWith(QStringLiteral(". Tell the user rather than repeating it."))) << refused.error.toStdString();
    EXPECT_FALSE(refused.output);
    // Once the planted object is gone, any remaining difference would have been left by the
    // refused creation.
    context().deleteObject(clash);
    // The "Ghost" app must not linger in memory after its save failed.
    EXPECT_EQ(snapshot(), before);
}

// The tool wants a name and a description of at least twelve characters. The cases sit on both
// sides of that limit: "Eleven char" has 11 and is refused, "Twelve chars" has 12 and is accepted.
TEST_F(IdeaToolsTest, AnIdeaNeedsANameAndASentenceCountedAsAReaderCountsIt)
{
    const QString descriptionText = QStringLiteral("A \"description\" of at least a sentence is required: the analysis splits "
                                                   "the idea into component markets by reading it.");
    const struct
    {
        QString arguments;
        QString error;
    } refusals[] = {
        {QStringLiteral(R"({"description": "Trivia meets dungeon crawling."})"), QStringLiteral("An \"idea\" name is required.")},
        {QStringLiteral(R"({"idea": " ", "description": "Trivia meets dungeon crawling."})"),
         QStringLiteral("An \"idea\" name is required.")},
        {QStringLiteral(R"({"idea": "Quiz RPG"})"), descriptionText},
        {QStringLiteral(R"({"idea": "Quiz RPG", "description": "Eleven char"})"), descriptionText},
        // Twelve code units, eleven characters: the accent is part of its letter.
        {QStringLiteral("{\"idea\": \"Quiz RPG\", \"description\": \"Sleep cafe\u0301!\"}"), descriptionText},
    };
    for (const auto &refusal : refusals) {
        // Passed on as UTF-8, since the accent of the last case would be lost in Latin-1.
        const Outcome outcome = run(QStringLiteral("analyze_idea"), args(refusal.arguments.toUtf8().constData()));
        EXPECT_EQ(outcome.error, refusal.error) << refusal.arguments.toStdString();
        EXPECT_TRUE(outcome.progress.isEmpty());
    }
    // None of the refusals got as far as asking the App Store.
    EXPECT_TRUE(server.requests().isEmpty());

    // Twelve characters are enough; with no model to split the idea the evidence is thin.
    const Outcome thin = run(QStringLiteral("analyze_idea"), args(R"({"idea": "Quiz RPG", "description": "Twelve chars"})"));
    ASSERT_TRUE(thin.output) << thin.error.toStdString();
    // This test does not turn the hosted model on, so there is no split. The analysis still
    // succeeds, with an empty list and its flags false, instead of failing.
    EXPECT_EQ(thin.output->json[QStringLiteral("components")], AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(thin.output->json[QStringLiteral("componentsProven")], AgentJSON(false));
    EXPECT_EQ(thin.output->json[QStringLiteral("hasCrossover")], AgentJSON(false));
    EXPECT_EQ(thin.output->detail, QStringLiteral("the component markets are thin, little evidence people pay in them, but no "
                                                  "crossover demand for the combination yet"));
    const auto &cells = std::get<QList<AgentMetricCell>>(*thin.output->widget);
    // All four cells are there even without evidence, each with a word for the empty case.
    ASSERT_EQ(cells.size(), 4);
    const QStringList values{cells.at(0).value, cells.at(1).value, cells.at(2).value, cells.at(3).value};
    EXPECT_EQ(values, (QStringList{QStringLiteral("Thin"), QStringLiteral("Unproven"), QStringLiteral("None yet"), QStringLiteral("0 apps")}));
    EXPECT_EQ(cells.at(0).footnote, QStringLiteral("0 markets validated live"));
}

// The model only proposes the markets and phrases; the demand, the charging apps and the
// competition come from the demo's store. That makes the exact figures below repeatable.
TEST_F(IdeaToolsTest, AnIdeaIsJudgedOnTheModelsSplitAndTheStoresDemand)
{
    model.enableHosted();
    // The form the analysis expects from the model: named components with their search phrases,
    // and apart from them the phrases for the combined idea.
    const QJsonObject reply{
        {"components", QJsonArray{QJsonObject{{"name", "Habits"}, {"phrases", QJsonArray{"habit tracker", "daily habits"}}},
                                  QJsonObject{{"name", "Sleep"}, {"phrases", QJsonArray{"sleep sounds"}}}}},
        {"compound_phrases", QJsonArray{"habit sleep tracker"}}};
    // The split is sent as the text of the model's message, so the tool has to parse the JSON out
    // of it.
    model.answerAnthropic(QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)));

    const Outcome judged = run(QStringLiteral("analyze_idea"),
                               args(R"({"idea": "Rest Streaks", "description": "Build habits that help you sleep"})"));
    ASSERT_TRUE(judged.output) << judged.error.toStdString();
    // The first check is only that stages are reported; their wording belongs to the analysis.
    EXPECT_FALSE(judged.progress.isEmpty()) << "the Idea Lab's own stages show on the call";
    const AgentJSON &answer = judged.output->json;
    EXPECT_EQ(answer[QStringLiteral("idea")], AgentJSON("Rest Streaks"));
    const AgentJSON::Array &components = answer[QStringLiteral("components")].toArray();
    ASSERT_EQ(components.size(), 2);
    EXPECT_EQ(components.at(0)[QStringLiteral("market")], AgentJSON("Habits"));
    const AgentJSON::Array &phrases = components.at(0)[QStringLiteral("phrases")].toArray();
    ASSERT_FALSE(phrases.isEmpty());
    // A market carries at most eight phrases, however many were measured.
    EXPECT_LE(phrases.size(), 8);
    // The top demand is read off the first phrase, so the phrases must be sorted with the
    // strongest first.
    EXPECT_EQ(components.at(0)[QStringLiteral("topDemand")], phrases.first()[QStringLiteral("demand")]);
    EXPECT_GT(components.at(0)[QStringLiteral("topDemand")].toDouble(), 0);
    EXPECT_TRUE(components.at(0)[QStringLiteral("appsThatCharge")].isNumber());

    // On the demo's store both niches are searched and paid for; nobody searches the combination.
    // Each market is the top 50 apps of its search (8 of those for "sleep sounds" charge).
    EXPECT_EQ(answer[QStringLiteral("components")],
              json(R"([{"market": "Habits", "topDemand": 100, "appsThatCharge": 7,
                        "phrases": [{"term": "habit tracker", "demand": 100}, {"term": "daily habits", "demand": 100}]},
                       {"market": "Sleep", "topDemand": 87, "appsThatCharge": 8,
                        "phrases": [{"term": "sleep sounds", "demand": 87}]}])"));
    EXPECT_EQ(answer[QStringLiteral("componentsProven")], AgentJSON(true));
    EXPECT_EQ(answer[QStringLiteral("marketPays")], AgentJSON(true));
    // The model did suggest "habit sleep tracker", but a suggestion is not demand, so the flag
    // stays false.
    EXPECT_EQ(answer[QStringLiteral("hasCrossover")], AgentJSON(false));
    EXPECT_EQ(answer[QStringLiteral("appsCompetingForTheCombination")], AgentJSON(80));
    // The flags, the detail and the widget tell one story.
    const bool proven = answer[QStringLiteral("componentsProven")].toBool();
    const bool pays = answer[QStringLiteral("marketPays")].toBool();
    const bool crossover = answer[QStringLiteral("hasCrossover")].toBool();
    EXPECT_EQ(judged.output->detail,
              (proven ? QStringLiteral("the component markets are proven") : QStringLiteral("the component markets are thin")) +
                  QStringLiteral(", ") +
                  (pays ? QStringLiteral("people pay in them") : QStringLiteral("little evidence people pay in them")) +
                  QStringLiteral(", ") +
                  (crossover ? QStringLiteral("and there is crossover demand for the combination")
                             : QStringLiteral("but no crossover demand for the combination yet")));
    const auto &cells = std::get<QList<AgentMetricCell>>(*judged.output->widget);
    ASSERT_EQ(cells.size(), 4);
    EXPECT_EQ(cells.at(0).label, QStringLiteral("Components proven"));
    EXPECT_EQ(cells.at(0).value, proven ? QStringLiteral("Yes") : QStringLiteral("Thin"));
    EXPECT_EQ(cells.at(0).footnote, QStringLiteral("2 markets validated live"));
    EXPECT_EQ(cells.at(1).value, pays ? QStringLiteral("Yes") : QStringLiteral("Unproven"));
    EXPECT_EQ(cells.at(2).label, QStringLiteral("Crossover demand"));
    // With crossover demand the cell would give the number of phrases; here it takes the other
    // branch, "None yet".
    EXPECT_EQ(cells.at(2).value, crossover ? QString::number(answer[QStringLiteral("crossoverPhrases")].toArray().size()) +
                                                 QStringLiteral(" phrases")
                                           : QStringLiteral("None yet"));
    EXPECT_EQ(cells.at(2).footnote, QStringLiteral("People searching for the combination itself"));
    EXPECT_EQ(cells.at(3).value,
              QString::number(qint64(answer[QStringLiteral("appsCompetingForTheCombination")].toDouble())) + QStringLiteral(" apps"));
    // The cells hold words and counts rather than points on a scale, so none has a score or a good
    // or bad side.
    for (const AgentMetricCell &cell : cells) {
        EXPECT_FALSE(cell.score);
        EXPECT_EQ(cell.polarity, AgentMetricCell::Polarity::neutral);
    }
}

// Goes through both sources of phrases, the apps that rank for a term and one rival's listing, and
// then the ways each can come up empty.
TEST_F(IdeaToolsTest, PhrasesAreMinedFromATermsAppsOrOneRivalsListing)
{
    // Both sources are given at once, to show which one is used.
    const Outcome term = run(QStringLiteral("extract_keywords"), args(R"({"term": "habit tracker", "rival": "Sleep Well"})"));
    ASSERT_TRUE(term.output) << term.error.toStdString();
    EXPECT_EQ(term.progress, QStringList{QStringLiteral("Reading the apps ranking for \u201Chabit tracker\u201D\u2026")});
    // Reading the rival would have needed a look-up, so a count of 0 shows that it was left alone.
    EXPECT_EQ(requestsTo(QStringLiteral("/lookup")), 0) << "the term wins over the rival";
    const AgentJSON::Array &rows = term.output->json.toArray();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(term.output->detail,
              countedText(rows.size(), QStringLiteral("phrase")) + QStringLiteral(" from the apps ranking for \u201Chabit tracker\u201D"));
    for (const AgentJSON &row : rows) {
        // The exact size catches a field added to the rows by accident.
        EXPECT_EQ(row.toObject().size(), 3);
        EXPECT_TRUE(row[QStringLiteral("strength")].isNumber());
        EXPECT_EQ(row[QStringLiteral("alreadyTracked")], AgentJSON(false)) << "the store leaves out what the app tracks";
    }
    const auto &table = std::get<AgentTermTable>(*term.output->widget);
    EXPECT_EQ(table.title, QStringLiteral("Mined from the apps ranking for \u201Chabit tracker\u201D"));
    // The table belongs to the app the phrases are for, not to an app they were mined from; no app
    // was named, so it is the selected one.
    EXPECT_EQ(table.appId, 111);
    // The widget stops at 20 rows, while the answer to the model keeps them all.
    EXPECT_EQ(table.rows.size(), std::min<qsizetype>(rows.size(), 20));
    // Table and answer share their order, so the first note must quote the strength of the first
    // row.
    EXPECT_EQ(table.rows.first().note,
              QString::number(qint64(rows.first()[QStringLiteral("strength")].toDouble())) + QStringLiteral(" apps use it"));

    // A rival tracked here is read from its listing without a search for its name.
    server.clearRequests();
    // The name is given in lower case and still finds the tracked app, whose id is then known
    // without a search.
    const Outcome rival = run(QStringLiteral("extract_keywords"), args(R"({"app": "Habit Loop", "rival": "sleep well"})"));
    ASSERT_TRUE(rival.output) << rival.error.toStdString();
    EXPECT_EQ(rival.progress.first(), QStringLiteral("Reading Sleep Well's listing\u2026"));
    // Guards the first() on the next line.
    ASSERT_FALSE(server.requests().isEmpty());
    // Had the tool searched for the name, that request would have come first.
    EXPECT_EQ(server.requests().first().path(), QStringLiteral("/lookup"));
    EXPECT_TRUE(rival.output->detail.endsWith(QStringLiteral(" from Sleep Well"))) << rival.output->detail.toStdString();
    ASSERT_TRUE(rival.output->widget);
    EXPECT_EQ(std::get<AgentTermTable>(*rival.output->widget).title, QStringLiteral("Mined from Sleep Well"));

    // A rival made of digits is taken as an id. There is no listing to read for this one, so the
    // error calls it by its number.
    EXPECT_EQ(run(QStringLiteral("extract_keywords"), args(R"({"rival": "456"})")).error,
              QStringLiteral("Could not read App 456 from the App Store."));
    // Blank text counts as not given, for the term and the rival alike.
    EXPECT_EQ(run(QStringLiteral("extract_keywords"), args(R"({"term": " ", "rival": ""})")).error,
              QStringLiteral("Give either a \"term\" or a \"rival\" to mine."));
    // From here searches and hints answer 503. An untracked name needs a search, so it cannot be
    // found.
    failing = true;
    EXPECT_EQ(run(QStringLiteral("extract_keywords"), args(R"({"rival": "Nowhere"})")).error,
              QStringLiteral("Could not find an App Store app called \"Nowhere\"."));
    // For a term the same failure is not an error: the answer is an empty list with "0 phrases"
    // and no table.
    const Outcome unanswered = run(QStringLiteral("extract_keywords"), args(R"({"term": "sleep sounds"})"));
    EXPECT_EQ(unanswered.output->json, AgentJSON(AgentJSON::Array()));
    EXPECT_EQ(unanswered.output->detail, QStringLiteral("0 phrases from the apps ranking for \u201Csleep sounds\u201D"));
    EXPECT_FALSE(unanswered.output->widget);
    // With no app selected and none named there is nothing to compare the phrases with, so the
    // tool asks which app is meant and lists the choices, although the term itself is valid.
    store->setSelectedApp(nullptr);
    EXPECT_EQ(run(QStringLiteral("extract_keywords"), args(R"({"term": "habit"})")).error,
              QStringLiteral("Which app? Tracked apps: Habit Loop, Sleep Well"));
}

} // namespace
} // namespace Velmora::Assistant::Testing
