/*
 * Runs the space analysis from its first search to its stored result, over a real workspace store,
 * a fake App Store server and a fake language-model server. A run searches the app's tracked
 * phrases and those the model draws from the listing, lets the model pick the true rivals, reads
 * their prices, reviews and rating growth, and groups what users ask for. The tests fill the
 * answer tables, wait for loadSpace, and compare the recorded requests and progress lines with the
 * held result. They also cover batch sizes, cache ages, other storefronts, and an app that is
 * deleted during the run.
 */
#include "Research/MonetizationCache.h"
#include "Research/SpaceStore.h"

#include "Model/Currency.h"
#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/AppStoreAppJson.h"
#include "Services/DerivedCache.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Services/OnDeviceModel.h"
#include "Store/tests/StoreFixture.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Support/testing/SyncWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

using namespace Velmora;
using namespace Velmora::Research;
using Support::FakeReply;
using Support::RecordedRequest;
using Support::syncWait;
using Section = Services::DerivedCache::Section;

namespace {

constexpr qint64 ownId = 500;

// The language-model settings of one test: its own settings file and keychain, no provider keys from
// the process or a `.env`, no on-device model (there is none on this platform), and the hosted
// provider's address at the fake server. Put back as they were when it goes.
class ModelSettings final
{
public:
    // setStandard installs the new settings file and hands back the one it replaces, which the
    // destructor needs.
    ModelSettings(const QString &folder, const QUrl &providerUrl)
        : m_previous(Model::UserDefaults::setStandard(Model::UserDefaults::fromFile(folder + QStringLiteral("/llm.ini"))))
    {
        Model::Keychain::setStore(m_secrets);
        Services::LocalEnvironment::setFilePathForTesting(folder + QStringLiteral("/missing.env"));
        for (const char *name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL"}) {
            // The value has to be read before the variable is unset. Whether it was set is kept
            // apart, since an empty value and an unset variable both read as an empty array.
            m_saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        Services::OnDeviceModel::setShared(nullptr);
        Model::UserDefaults::standard()->setValue(QStringLiteral("settings.anthropicBaseURL"), providerUrl.toString());
    }
    ~ModelSettings()
    {
        for (const auto &[name, value, wasSet] : m_saved) {
            // Variables that were unset before are already unset, so there is nothing to do for
            // them.
            if (wasSet)
                qputenv(name, value);
        }
        Services::LocalEnvironment::setFilePathForTesting(QString());
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(m_previous);
    }
    // A copy would put the old settings back a second time when it is destroyed, possibly while
    // the first one is still in use.
    ModelSettings(const ModelSettings &) = delete;
    ModelSettings &operator=(const ModelSettings &) = delete;

    // Anthropic on, with a saved key.
    void enableHosted()
    {
        // Three things are set together: the switch, the choice of provider and a key in the
        // in-memory keychain. Call this before loadSpace. Tests that skip it run without a model.
        auto defaults = Model::UserDefaults::standard();
        defaults->setValue(QStringLiteral("settings.aiEnabled"), true);
        defaults->setValue(QStringLiteral("settings.llmProvider"), QStringLiteral("anthropic"));
        QString error;
        EXPECT_TRUE(m_secrets->write(Model::Keychain::service, QStringLiteral("anthropic-api-key"), QStringLiteral("k"), &error));
    }

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    std::shared_ptr<Model::UserDefaults> m_previous;
    std::shared_ptr<Support::InMemorySecretStore> m_secrets = std::make_shared<Support::InMemorySecretStore>();
    QList<Saved> m_saved;
};

Model::AppStoreApp record(qint64 id, qint64 ratings, const QString &genre = QStringLiteral("Health & Fitness"))
{
    Model::AppStoreApp app = Store::Testing::storeApp(id, {}, ratings);
    app.primaryGenreName = genre;
    app.genres = {genre};
    return app;
}

QByteArray resultsReply(const QList<Model::AppStoreApp> &apps)
{
    // Searches and look-ups are answered in this same shape, so one builder serves both routes.
    QJsonArray results;
    for (const Model::AppStoreApp &app : apps) {
        QJsonObject object = Services::encodeAppStoreApp(app);
        object.insert(QStringLiteral("kind"), QStringLiteral("software"));
        results.append(object);
    }
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson(QJsonDocument::Compact);
}

// A review feed page: (rating, text) per review, each a day older than the one before.
QByteArray reviewFeed(const QList<std::pair<int, QString>> &reviews)
{
    // Each value sits under its own "label" key, as in the App Store's review feed. Dates run
    // backwards from the first entry, in line with the newest-first order in the requested path.
    // With n reviews the span is n - 1 days.
    QJsonArray entries;
    QDateTime date = QDateTime(QDate(2026, 2, 28), QTime(10, 0), Qt::UTC);
    for (const auto &[rating, text] : reviews) {
        entries.append(QJsonObject{{"im:rating", QJsonObject{{"label", QString::number(rating)}}},
                                   {"title", QJsonObject{{"label", "Review"}}},
                                   {"content", QJsonObject{{"label", text}}},
                                   {"updated", QJsonObject{{"label", date.toString(Qt::ISODate)}}}});
        date = date.addDays(-1);
    }
    return QJsonDocument(QJsonObject{{"feed", QJsonObject{{"entry", entries}}}}).toJson(QJsonDocument::Compact);
}

QString purchasesPage(const QString &priceText)
{
    // The price goes in as display text, so a test also covers how the amount and currency are
    // read from it.
    return QStringLiteral(R"(<script>{"title":"In-App Purchases","summary":"Yes","items":[["Pro","%1"]]}</script>)")
        .arg(priceText);
}

// An Anthropic answer whose text is the JSON object.
QByteArray modelAnswer(const QJsonObject &object)
{
    // The object is serialised to a string first and then placed in a text block. The answer is
    // therefore JSON inside JSON, the way a model returns it as plain text.
    const QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    const QJsonObject reply{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}},
                            {"stop_reason", "end_turn"}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// The space store over the workspace store on SQLite, the App Store being a fake server that answers
// searches and look-ups from tables, and the language model a fake Anthropic (off unless enabled).
class SpaceRunTest : public Store::Testing::StoreFixture
{
protected:
    void SetUp() override
    {
        server.respond("GET", QStringLiteral("/search"), [this](const RecordedRequest &request) {
            // The request is noted before it is answered, and the table is read at that moment, so
            // a test may fill searchResults after SetUp. A term without an entry gives an empty
            // result and not an error.
            const QUrlQuery query = request.query();
            searches.append({query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded),
                             query.queryItemValue(QStringLiteral("country"))});
            return FakeReply::json(resultsReply(searchResults.value(query.queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded))));
        });
        server.respond("GET", QStringLiteral("/lookup"), [this](const RecordedRequest &request) {
            const QUrlQuery query = request.query();
            const QStringList ids = query.queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded).split(QLatin1Char(','));
            // The request is appended before its number is checked, which makes the first look-up
            // number 1 in failingLookups.
            lookups.append(ids);
            lookupCountries.append(query.queryItemValue(QStringLiteral("country")));
            if (failingLookups.contains(int(lookups.size())))
                return FakeReply::json("{}", 500);
            QList<Model::AppStoreApp> found;
            // An id without a record is left out of the answer, so the caller gets fewer apps than
            // it asked for.
            for (const QString &id : ids) {
                if (const auto it = lookupRecords.constFind(id.toLongLong()); it != lookupRecords.cend())
                    found.append(*it);
            }
            return FakeReply::json(resultsReply(found));
        });
        makeStores();
        app = addApp(ownId);
        app->setName(QStringLiteral("Calm Habit"));
        app->setAppDescription(QStringLiteral("Tick off a habit in one tap and keep your streak going."));
        // Two phrases belong to the default storefront and one to Germany. A US run must therefore
        // count "1 of 2" and never search the German one.
        addKeyword(app, QStringLiteral("habit tracker"));
        addKeyword(app, QStringLiteral("streaks"));
        addKeyword(app, QStringLiteral("gewohnheit"), QStringLiteral("de"));
    }
    void TearDown() override { space.reset(); }

    // The stores afresh on the same workspace and cache file (as after a restart).
    void makeStores()
    {
        // The space store holds on to *store, so it has to go before makeStore replaces that
        // store.
        space.reset();
        makeStore();
        space = std::make_unique<SpaceStore>(*store, appStoreClient);
        // The space store is also the connection's context object, so the connection ends with it
        // and a restarted store is not recorded twice.
        QObject::connect(space.get(), &SpaceStore::spaceChanged, space.get(), [this](const QString &key) {
            const QString line = space->spaceProgress().value(key);
            // The signal can arrive with an unchanged line, or with none once the run is over.
            // Skipping both leaves one entry for each stage.
            if (!line.isEmpty() && (progress.isEmpty() || progress.last() != line))
                progress.append(line);
        });
    }

    void serveReviews(qint64 id, const QList<std::pair<int, QString>> &first, const QString &cc = QStringLiteral("us"))
    {
        // The first page carries the reviews and the second is empty, so a rival costs two review
        // requests. The numbered places are filled in the order storefront, page, app id.
        const QString path = QStringLiteral("/%1/rss/customerreviews/page=%2/id=%3/sortby=mostrecent/json");
        server.route("GET", path.arg(cc).arg(1).arg(id), FakeReply::json(reviewFeed(first)));
        server.route("GET", path.arg(cc).arg(2).arg(id), FakeReply::json(reviewFeed({})));
    }
    void servePage(qint64 id, const QString &html, const QString &cc = QStringLiteral("us"))
    {
        server.route("GET", QStringLiteral("/%1/app/id%2").arg(cc).arg(id), FakeReply::text(html.toUtf8()));
    }
    // Requests whose path starts with the prefix.
    int requestsUnder(const QString &prefix) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.path().startsWith(prefix) ? 1 : 0;
        return count;
    }
    int pageRequests(const QString &cc = QStringLiteral("us")) const { return requestsUnder(QStringLiteral("/%1/app/").arg(cc)); }
    int reviewRequests(const QString &cc = QStringLiteral("us")) const
    {
        return requestsUnder(QStringLiteral("/%1/rss/customerreviews").arg(cc));
    }

    // The searches of the usual fixture: the app itself ranks for its first phrase.
    void scriptSmallSpace()
    {
        // Duplicates and ties are built in. App 1 comes back twice for "streaks" but must count
        // once for that phrase, otherwise it would lead. With "daily goals" searched, apps 3 and 1
        // both have two hits and 70 ratings beat 50, so the order is 3, 1, 2. Without it app 3 has
        // one hit and the order is 1, 3, 2.
        searchResults.insert(QStringLiteral("habit tracker"), {record(ownId, 900), record(1, 50), record(2, 10)});
        searchResults.insert(QStringLiteral("streaks"), {record(1, 50), record(3, 70), record(1, 50)});
        searchResults.insert(QStringLiteral("daily goals"), {record(3, 70)});
        const QDateTime now = clock->now();
        // The look-up counts differ from those in the searches, so a test can tell which were
        // used. Ratings divided by days since release give the pace: 60 / 30 = 2, 12 / 2 = 6, 80 /
        // 10 = 8, and 950 / 100 = 9.5 for the app itself.
        for (const auto &[id, ratings, days] : {std::tuple{1, 60, 30}, {2, 12, 2}, {3, 80, 10}, {int(ownId), 950, 100}}) {
            Model::AppStoreApp fresh = record(id, ratings);
            fresh.releaseDate = now.addDays(-days);
            lookupRecords.insert(id, fresh);
        }
    }

    std::optional<SpaceIntelligence> held(const QString &key = QStringLiteral("space|500|us")) const
    {
        // The key carries the app id and the storefront, so results for two countries are held
        // side by side.
        const auto it = space->spaceByKey().constFind(key);
        return it != space->spaceByKey().cend() ? std::optional<SpaceIntelligence>(*it) : std::nullopt;
    }
    QStringList searchedTerms() const
    {
        QStringList terms;
        for (const auto &[term, cc] : searches)
            terms.append(term);
        return terms;
    }
    static QList<qint64> idsOf(const QList<SpaceApp> &apps)
    {
        QList<qint64> ids;
        for (const SpaceApp &app : apps)
            ids.append(app.id());
        return ids;
    }

    // Members are built in the order they are declared, and modelSettings needs this server's
    // address, so the server must come first.
    Support::FakeHttpServer model;
    ModelSettings modelSettings{dir.path(), model.baseUrl()};
    std::unique_ptr<SpaceStore> space;
    Model::TrackedApp *app = nullptr;
    QHash<QString, QList<Model::AppStoreApp>> searchResults;
    QHash<qint64, Model::AppStoreApp> lookupRecords;
    QSet<int> failingLookups; // 1-based numbers of look-ups answered with an error
    QList<std::pair<QString, QString>> searches;
    QList<QStringList> lookups;
    QStringList lookupCountries;
    QStringList progress;
};

} // namespace

TEST_F(SpaceRunTest, AJudgedRunShowsEachStageKeepsThePickedRivalsAndLetsGoOfItsKey)
{
    modelSettings.enableHosted();
    scriptSmallSpace();
    // The answers are queued in the order the run asks for them: phrases from the listing, then
    // the rivals, then the themes. Another model call in between would receive the wrong answer.
    model.enqueue("POST", "/v1/messages", FakeReply::json(modelAnswer({{"phrases", QJsonArray{"Habit Tracker", "daily goals"}}})));
    // These are positions in the numbered candidate list, starting at 1, and not app ids. Applied
    // to 3, 1, 2 they pick apps 3 and 2.
    model.enqueue("POST", "/v1/messages", FakeReply::json(modelAnswer({{"rivals", QJsonArray{1, 3}}})));
    model.enqueue("POST", "/v1/messages",
                  FakeReply::json(modelAnswer({{"themes", QJsonArray{QJsonObject{{"title", "Widgets"},
                                                                                 {"requests", QJsonArray{1, 2, 99}},
                                                                                 {"buildable", true}}}}})));
    servePage(3, purchasesPage(QStringLiteral("$4.99")));
    // Three reviews on three successive days span two days, hence the 1.5 reviews a day expected
    // below.
    serveReviews(3, {{4, QStringLiteral("Please add a widget for the home screen of my phone")},
                     {5, QStringLiteral("I wish it had reminders that repeat every other day")},
                     {2, QStringLiteral("Would love a way to export my streaks to a spreadsheet")}});
    serveReviews(2, {});

    auto running = space->loadSpace(*app, false, Support::FetchPriority::user);
    // The key is held as soon as the call returns, before any event is processed, so a second call
    // cannot slip in.
    EXPECT_EQ(space->loadingSpaceKeys(), QSet<QString>{QStringLiteral("space|500|us")});
    EXPECT_TRUE(store->isLoadInFlight(QStringLiteral("space|space|500|us|false")));
    // A second call while the key runs returns at once, forced or not.
    syncWait(space->loadSpace(*app, true, Support::FetchPriority::user));
    // The second call must return without releasing the key, which still belongs to the first.
    EXPECT_EQ(space->loadingSpaceKeys().size(), 1);
    syncWait(std::move(running));

    // The counts show what each stage worked on. Just one phrase is left to search, because "Habit
    // Tracker" is dropped as a repeat before counting, and the later stages see the 2 kept rivals
    // and not the 3 candidates.
    EXPECT_EQ(progress, (QStringList{
                            QStringLiteral("Reading your keyword \"habit tracker\" (1 of 2)…"),
                            QStringLiteral("Reading your keyword \"streaks\" (2 of 2)…"),
                            QStringLiteral("Working out what to search for from your listing…"),
                            QStringLiteral("Searching \"daily goals\" (1 of 1)…"),
                            QStringLiteral("Working out which of 3 apps do what you do…"),
                            QStringLiteral("Reading 2 similar apps' pricing…"),
                            QStringLiteral("Reading what 2 similar apps' users are saying…"),
                            QStringLiteral("Reading growth for 2 apps…"),
                            QStringLiteral("Grouping what 2 apps' users keep asking for…"),
                        }));
    EXPECT_TRUE(space->loadingSpaceKeys().isEmpty());
    EXPECT_TRUE(space->spaceProgress().isEmpty());
    // The German phrase is not searched; "Habit Tracker" from the listing is the tracked phrase again.
    EXPECT_EQ(searchedTerms(), (QStringList{"habit tracker", "streaks", "daily goals"}));

    const auto result = held();
    ASSERT_TRUE(result);
    // Candidates by hits then ratings: 3, 1, 2; the judgement kept the first and the third.
    EXPECT_EQ(idsOf(result->apps), (QList<qint64>{3, 2})); // 8 ratings a day, then 6
    // App 3 was returned by one tracked phrase, "streaks", and one phrase from the listing, "daily
    // goals", and is expected with one appearance.
    EXPECT_EQ(result->apps[0].appearances, 1);
    EXPECT_EQ(result->apps[0].monetization.priceLabel.left(5), QStringLiteral("IAP ~"));
    EXPECT_EQ(result->apps[0].monetization.reviewsPerDay, 1.5);
    // The app itself came back from the search for "habit tracker" but is not a candidate, so 3
    // were considered.
    EXPECT_EQ(result->considered, 3);
    EXPECT_EQ(result->matched, 2);
    EXPECT_EQ(result->purposeJudged, true);
    // Two tracked phrases and one from the listing.
    EXPECT_EQ(result->keywordCount, 3);
    ASSERT_TRUE(result->ownApp);
    EXPECT_EQ(result->ownApp->id(), ownId);
    EXPECT_EQ(result->ownApp->appearances, 1);
    // 950 is the count from the look-up; the search had said 900.
    EXPECT_EQ(result->ownApp->monetization.ratingCount, 950);
    // At 9.5 ratings a day the app is ahead of the fastest rival, which gains 8.
    EXPECT_EQ(result->ownMomentumRank(), 1);
    ASSERT_EQ(result->themes.size(), 1);
    EXPECT_EQ(result->themes[0].title, QStringLiteral("Widgets"));
    EXPECT_EQ(result->themes[0].count, 2);
    EXPECT_EQ(result->requests.size(), 3);
    // The own app joined the last look-up; the rivals were looked up in candidate order.
    EXPECT_EQ(lookups, (QList<QStringList>{{"3", "2", "500"}}));
    // The page of app 2 is asked for as well, although the test serves none; the run must carry on
    // without it.
    EXPECT_EQ(pageRequests(), 2);
    EXPECT_EQ(model.requestCount("POST", "/v1/messages"), 3);

    // After a restart the analysis is read back from the cache file.
    makeStores();
    // Comparing the whole value shows that nothing is lost on the way through the cache file.
    EXPECT_EQ(space->space(*app), result);
}

TEST_F(SpaceRunTest, WithoutAProviderEveryCandidateIsAnUnjudgedRival)
{
    scriptSmallSpace();
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    const auto result = held();
    ASSERT_TRUE(result);
    // Rivals are stored by pace and not in candidate order, which was 1, 3, 2.
    EXPECT_EQ(idsOf(result->apps), (QList<qint64>{3, 2, 1})); // 8, 6 and 2 ratings a day
    EXPECT_EQ(result->considered, 3);
    // Nobody was turned down, so as many match as were considered. The false flag below is what
    // tells this apart from a judgement that kept all of them.
    EXPECT_EQ(result->matched, 3);
    EXPECT_EQ(result->purposeJudged, false);
    EXPECT_TRUE(result->themes.isEmpty());
    EXPECT_TRUE(result->verdict().startsWith(QStringLiteral("3 apps overlap with yours by keywords and listing.")));
    // The listing gives no phrases, so only the tracked phrases are searched.
    EXPECT_EQ(searchedTerms(), (QStringList{"habit tracker", "streaks"}));
    EXPECT_FALSE(progress.join('\n').contains(QStringLiteral("Searching")));
    EXPECT_TRUE(model.requests().isEmpty());

    // Held now: a later unforced load does nothing.
    searches.clear();
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    EXPECT_TRUE(searches.isEmpty());
}

TEST_F(SpaceRunTest, AJudgementThatKeepsNobodyStoresAnEmptySpaceWithoutReadingAnyEvidence)
{
    modelSettings.enableHosted();
    scriptSmallSpace();
    model.enqueue("POST", "/v1/messages", FakeReply::json(modelAnswer({{"phrases", QJsonArray{}}})));
    // An empty pick is a valid answer and not a failed one: the run must not fall back to treating
    // each candidate as a rival.
    model.enqueue("POST", "/v1/messages", FakeReply::json(modelAnswer({{"rivals", QJsonArray{}}})));
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    const auto result = held();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->apps.isEmpty());
    EXPECT_EQ(result->considered, 3);
    // A stored 0 together with a judgement is a finding in its own right, so the space is held and
    // not thrown away.
    EXPECT_EQ(result->matched, 0);
    EXPECT_EQ(result->purposeJudged, true);
    EXPECT_FALSE(result->ownApp);
    // No rival is left to read about, so the run ends before its first look-up, and the app gets
    // no row of its own either.
    EXPECT_TRUE(lookups.isEmpty());
    EXPECT_EQ(pageRequests(), 0);
    EXPECT_EQ(reviewRequests(), 0);
    EXPECT_TRUE(space->loadingSpaceKeys().isEmpty());
}

TEST_F(SpaceRunTest, NothingFoundStoresNothingAndAnEarlierResultStays)
{
    SpaceIntelligence earlier;
    earlier.keywordCount = 1;
    space->setSpaceAnalysis(QStringLiteral("space|500|us"), earlier);
    // The load must be forced, since a held result would stop it at once. No search is scripted,
    // so each one comes back empty.
    syncWait(space->loadSpace(*app, true, Support::FetchPriority::user));
    EXPECT_EQ(held(), earlier);
    EXPECT_TRUE(space->loadingSpaceKeys().isEmpty());
    EXPECT_TRUE(space->spaceProgress().isEmpty());
    // The run got as far as the listing and then stopped: without candidates there is nothing to
    // judge.
    EXPECT_EQ(progress.last(), QStringLiteral("Working out what to search for from your listing…"));
}

TEST_F(SpaceRunTest, SixtyRivalsArePricedFiftyAtATime)
{
    // Each app is found by one phrase, so ratings alone set the candidate order: the forty with
    // 961 to 1000 ratings come before the twenty with 481 to 500.
    QList<Model::AppStoreApp> first, second;
    for (int i = 0; i < 40; ++i)
        first.append(record(1000 + i, 1000 - i));
    for (int i = 0; i < 20; ++i)
        second.append(record(2000 + i, 500 - i));
    searchResults.insert(QStringLiteral("habit tracker"), first);
    searchResults.insert(QStringLiteral("streaks"), second);
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    // The limit of 50 applies to prices. Reviews, growth and grouping still cover all 60 rivals,
    // as the next lines show.
    EXPECT_TRUE(progress.contains(QStringLiteral("Reading 50 similar apps' pricing…")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Reading what 60 similar apps' users are saying…")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Reading growth for 60 apps…")));
    EXPECT_TRUE(progress.contains(QStringLiteral("Grouping what 60 apps' users keep asking for…")));
    EXPECT_EQ(pageRequests(), 50);
    EXPECT_EQ(held()->matched, 60);
    EXPECT_EQ(held()->apps.size(), 50); // the monetization rows stop at 50
}

TEST_F(SpaceRunTest, TwoHundredFiftyRivalsAreLookedUpAHundredAtATimeAndAFailedChunkKeepsTheSweepsCounts)
{
    QList<Model::AppStoreApp> all;
    for (int i = 0; i < 250; ++i) {
        // The ratings fall as the ids rise, which keeps candidates in id order and makes the
        // content of each batch predictable. The look-up count is 5 higher than the search count,
        // so the source of a stored figure can be told.
        all.append(record(1000 + i, 5000 - i));
        Model::AppStoreApp fresh = all.last();
        fresh.userRatingCount += 5;
        lookupRecords.insert(fresh.trackId, fresh);
    }
    // Seven phrases of up to 40 apps cover all 250: six full lists and a last one of 10, because
    // mid() stops at the end. The first phrase is already tracked, so it is not added again.
    for (int term = 0; term < 7; ++term) {
        const QString phrase = term == 0 ? QStringLiteral("habit tracker") : QStringLiteral("term %1").arg(term);
        if (term > 0)
            addKeyword(app, phrase);
        searchResults.insert(phrase, all.mid(term * 40, 40));
    }
    // The second batch, apps 1100 to 1199, is answered with an error. The third must still be
    // sent.
    failingLookups = {2};
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    ASSERT_EQ(lookups.size(), 3);
    EXPECT_EQ(lookups[0].size(), 100);
    EXPECT_EQ(lookups[1].size(), 100);
    // 250 rivals and the app itself make 251 ids: 100, 100 and 51.
    EXPECT_EQ(lookups[2].size(), 51);
    EXPECT_EQ(lookups[0].first(), QStringLiteral("1000"));
    EXPECT_EQ(lookups[1].first(), QStringLiteral("1100"));
    EXPECT_EQ(lookups[2].last(), QStringLiteral("500")); // the tracked app comes last
    Services::DerivedCache &cache = store->derivedCache();
    // App 1000 was looked up: 5000 + 5. App 1150 was in the failed batch and keeps the 5000 - 150
    // from its search. App 1249 was in the third: 5000 - 249 + 5.
    EXPECT_EQ(cache.ratingSample(QStringLiteral("rate|us|1000"))->lastCount, 5005);
    EXPECT_EQ(cache.ratingSample(QStringLiteral("rate|us|1150"))->lastCount, 4850); // as the sweep saw it
    EXPECT_EQ(cache.ratingSample(QStringLiteral("rate|us|1249"))->lastCount, 4756);
    EXPECT_EQ(held()->matched, 250);
}

TEST_F(SpaceRunTest, PurchasesAndReviewsAreReadOnlyWhereTheCacheHasNothingFresh)
{
    searchResults.insert(QStringLiteral("habit tracker"), {record(1, 40), record(2, 30), record(3, 20), record(4, 10)});
    Services::DerivedCache &cache = store->derivedCache();
    const QDateTime now = clock->now();
    // The cached price is 1.99 and the pages served below say 2.99, so the price shows where a
    // value came from.
    const AppIAPInfo old{true, {IAPItem{QStringLiteral("Old"), 1.99}}};
    // The ages lie on both sides of the limits, 6 and 8 days for purchases found and 23 and 25
    // hours for a page where none were found. Both kinds use the same key but live in separate
    // sections.
    cache.setEntry(Section::iap, QStringLiteral("iap|us|1"), Services::DerivedCache::Entry{now.addDays(-6), old.toJson()});
    cache.setEntry(Section::iap, QStringLiteral("iap|us|2"), Services::DerivedCache::Entry{now.addDays(-8), old.toJson()});
    cache.setEntry(Section::iapMiss, QStringLiteral("iap|us|3"), Services::DerivedCache::Entry{now.addSecs(-23 * 3600), true});
    cache.setEntry(Section::iapMiss, QStringLiteral("iap|us|4"), Services::DerivedCache::Entry{now.addSecs(-25 * 3600), true});
    // Each rival has a page to offer, so a page that is not requested was held back by the cache.
    for (qint64 id = 1; id <= 4; ++id) {
        servePage(id, purchasesPage(QStringLiteral("$2.99")));
        serveReviews(id, {{5, QStringLiteral("Please add a widget for the home screen of my phone")}});
    }
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id1")), 0); // 6 days: still fresh
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id2")), 1); // 8 days: read again
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id3")), 0); // a miss 23 hours ago
    EXPECT_EQ(server.requestCount("GET", QStringLiteral("/us/app/id4")), 1); // 25 hours ago
    EXPECT_EQ(MonetizationCache::iap(cache, QStringLiteral("iap|us|1")), old);
    EXPECT_EQ(MonetizationCache::iap(cache, QStringLiteral("iap|us|2"))->items.first().price, 2.99);
    EXPECT_EQ(reviewRequests(), 8); // two pages of each rival

    // A forced run within the week asks the App Store for no page and no review.
    server.clearRequests();
    // Keep this step short. The miss for app 3 is already 23 hours old and one of 25 hours is read
    // again, so a longer wait would cause a page request.
    clock->advance(1800);
    syncWait(space->loadSpace(*app, true, Support::FetchPriority::user));
    EXPECT_EQ(pageRequests(), 0);
    EXPECT_EQ(reviewRequests(), 0);
    // The forced run still has a row for all four rivals, so cached evidence is used and not left
    // out.
    EXPECT_EQ(held()->apps.size(), 4);
}

TEST_F(SpaceRunTest, AnOverrideStorefrontIsUsedThroughoutWithItsCurrency)
{
    // The separators differ on purpose: the comma groups thousands in the Japanese price and marks
    // decimals in the German one, so the text has to be read by the rules of its storefront.
    const struct
    {
        const char *cc;
        const char *price;
        double amount;
    } cases[] = {{"jp", "¥1,200", 1200}, {"de", "4,99 €", 4.99}, {"hk", "HK$38.00", 38}};
    for (const auto &c : cases) {
        const QString cc = QString::fromUtf8(c.cc);
        SCOPED_TRACE(c.cc);
        // The same app and server serve all three rounds, so the records are emptied before each
        // one. The cache is not, and the results stay apart because their keys contain the
        // storefront.
        server.clearRequests();
        searches.clear();
        lookupCountries.clear();
        app->setCountryOverride(cc);
        addKeyword(app, QStringLiteral("tracker ") + cc, cc);
        ASSERT_TRUE(context().save());
        searchResults.insert(QStringLiteral("tracker ") + cc, {record(7, 40)});
        servePage(7, purchasesPage(QString::fromUtf8(c.price)), cc);
        // The Japanese review is 17 characters long, below the 25 a request needs, so one request
        // is expected. The emoji in the other must come through unchanged.
        serveReviews(7, {{5, QStringLiteral("Please add a dark mode 🌙 for reading at night in bed")},
                         {4, QStringLiteral("ダークモードを追加してください 🙏")}}, cc);
        syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));

        const QString key = QStringLiteral("space|500|") + cc;
        const auto result = held(key);
        ASSERT_TRUE(result);
        // The app's phrases of that storefront only (it tracks "gewohnheit" in Germany too).
        QList<std::pair<QString, QString>> expected{{QStringLiteral("tracker ") + cc, cc}};
        // The fixture added "gewohnheit" before this round's phrase, so it is searched first.
        if (cc == QLatin1String("de"))
            expected.prepend({QStringLiteral("gewohnheit"), cc});
        EXPECT_EQ(searches, expected);
        // One entry means one look-up: app 7 and the app itself share a batch, asked in the
        // overridden storefront.
        EXPECT_EQ(lookupCountries, QStringList{cc});
        EXPECT_EQ(pageRequests(cc), 1);
        EXPECT_EQ(reviewRequests(cc), 2);
        const auto purchases = MonetizationCache::iap(store->derivedCache(), QStringLiteral("iap|%1|7").arg(cc));
        ASSERT_TRUE(purchases);
        EXPECT_EQ(purchases->items.first().price, c.amount);
        EXPECT_TRUE(result->apps.first().monetization.priceLabel.contains(Model::Currency::ofStorefront(cc)->symbol));
        EXPECT_TRUE(store->derivedCache().ratingSample(QStringLiteral("rate|%1|7").arg(cc)));
        ASSERT_EQ(result->requests.size(), 1);
        EXPECT_EQ(result->requests.first().text, QStringLiteral("Please add a dark mode 🌙 for reading at night in bed"));
        EXPECT_TRUE(store->derivedCache().entry(Section::appRequests, QStringLiteral("rev|%1|7").arg(cc)));
    }
}

TEST_F(SpaceRunTest, AnAppDeletedDuringTheRunGetsNothingStoredAndItsKeyIsReleased)
{
    scriptSmallSpace();
    // This replaces the fixture's handler. The delay holds back the first answer long enough for
    // the app to be deleted meanwhile, and any term would get results, so an empty outcome cannot
    // come from an empty search.
    server.respond("GET", QStringLiteral("/search"), [this](const RecordedRequest &request) {
        searches.append({request.query().queryItemValue(QStringLiteral("term"), QUrl::FullyDecoded), {}});
        FakeReply reply = FakeReply::json(resultsReply(searchResults.value(QStringLiteral("habit tracker"))));
        reply.delay = std::chrono::milliseconds(300);
        return reply;
    });
    auto running = space->loadSpace(*app, false, Support::FetchPriority::user);
    QElapsedTimer timer;
    timer.start();
    // Waits until the server has the first search, so the run is truly in the middle of a request.
    // The time limit keeps a run that never searches from hanging the test.
    while (searches.isEmpty() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // From here on the test reads just the stores and its own records, not the deleted app.
    ASSERT_TRUE(store->deleteApp(app));
    syncWait(std::move(running));
    EXPECT_TRUE(space->spaceByKey().isEmpty());
    // The cache file is checked as well as memory, since a leftover entry would come back after a
    // restart.
    EXPECT_TRUE(store->derivedCache().keys(Section::space).isEmpty());
    EXPECT_TRUE(space->loadingSpaceKeys().isEmpty());
    EXPECT_TRUE(space->spaceProgress().isEmpty());
    EXPECT_EQ(searches.size(), 1); // the second phrase was never searched
    // The progress ends at the first phrase, so the run noticed the deletion before it announced
    // the second.
    EXPECT_EQ(progress, QStringList{QStringLiteral("Reading your keyword \"habit tracker\" (1 of 2)…")});
}

TEST_F(SpaceRunTest, ATestAppHasNoRowOfItsOwnAndIsNotLookedUp)
{
    app->setIsTest(true);
    ASSERT_TRUE(context().save());
    scriptSmallSpace();
    syncWait(space->loadSpace(*app, false, Support::FetchPriority::user));
    const auto result = held();
    ASSERT_TRUE(result);
    // The app did turn up in the search for "habit tracker", so its absence comes from the test
    // flag and not from missing data.
    EXPECT_FALSE(result->ownApp);
    // App 1 leads with hits from two phrases; apps 3 and 2 have one each and follow by ratings, 70
    // before 10.
    EXPECT_EQ(lookups, (QList<QStringList>{{"1", "3", "2"}})); // candidate order, without the app itself
    EXPECT_EQ(result->matched, 3);
}
