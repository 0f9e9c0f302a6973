/*
 * Drives the update check against a fake server on a clock moved by hand, and looks at the answers
 * emitted, the requests counted and the settings left behind. Two kinds of time meet here: the
 * schedule sleeps on the manual clock, while requests and replies need the event loop and real
 * time. A test therefore advances the clock, then runs the loop until the effect shows and the
 * schedule sleeps again, before it advances once more. The last two tests need no feed reply: they
 * cover the notice box and the rules for versions and addresses.
 */
#include "App/UpdateController.h"
#include "App/UpdateNotice.h"
#include "Model/UserDefaults.h"
#include "Support/HttpClient.h"
#include "Support/ManualClock.h"
#include "Support/testing/FakeHttpServer.h"

#include <QPushButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Velmora;
using namespace std::chrono_literals;
using App::UpdateAnswer;
using App::UpdateController;

namespace {

// The controller holds a bare pointer to http and its connection captures this fixture, so a
// controller must not outlive it; the tests keep theirs in local variables.
class UpdateControllerTest : public ::testing::Test
{
public:
    UpdateControllerTest()
    {
        // The settings live in a file of the temporary folder, apart from the user's own. The feed
        // address is set from the outset, so a test that wants it unset has to remove it.
        defaults = Model::UserDefaults::fromFile(dir.filePath(QStringLiteral("settings.ini")));
        defaults->setValue(UpdateController::feedUrlKey, server.url(QStringLiteral("/feed.json")).toString());
    }

    // The default is an optional that holds an empty string, not std::nullopt: the controller is
    // handed an environment that names no feed, and the settings decide. Feed versions are
    // measured against the 1.4.0 given here.
    std::unique_ptr<UpdateController> makeController(std::optional<QString> environmentFeed = QString())
    {
        auto controller = std::make_unique<UpdateController>(
            UpdateController::Environment{defaults, clock, &http, QStringLiteral("1.4.0"), std::move(environmentFeed)});
        QObject::connect(controller.get(), &UpdateController::answered,
                         [this](const UpdateAnswer &answer) { answers.append(answer); });
        return controller;
    }

    // A later call takes the place of the earlier reply, which lets a test publish another version
    // midway.
    void serve(const QByteArray &body) { server.route("GET", QStringLiteral("/feed.json"), Support::FakeReply::json(body)); }

    // Runs the event loop until `count` answers came, or two seconds pass.
    bool waitForAnswers(qsizetype count)
    {
        QElapsedTimer timer;
        timer.start();
        while (answers.size() < count && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answers.size() >= count;
    }
    // Runs the event loop until the feed was asked `count` times and the schedule waits again.
    bool waitForChecks(int count)
    {
        QElapsedTimer timer;
        timer.start();
        // Both conditions count: the server records a request before the controller has dealt with
        // the reply, and a clock advanced in that gap would find no sleeper to wake.
        while ((feedRequests() < count || clock->pendingSleepers() == 0) && timer.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return feedRequests() >= count && clock->pendingSleepers() > 0;
    }
    // Gives a check that should say nothing the time to say it anyway.
    void settle()
    {
        // Silence has no event to wait for, so this runs its full 300 ms of real time; the manual
        // clock stands still meanwhile.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Counts from the start of the test, so waitForChecks takes a running total: 2 means the
    // second request, not two more.
    int feedRequests() const { return server.requestCount("GET", QStringLiteral("/feed.json")); }

    QTemporaryDir dir;
    Support::FakeHttpServer server;
    Support::HttpClient http;
    std::shared_ptr<Support::ManualClock> clock = std::make_shared<Support::ManualClock>();
    std::shared_ptr<Model::UserDefaults> defaults;
    QList<UpdateAnswer> answers;
};

const QByteArray newer = R"({"version": "1.5.0", "releasePage": "https://velmora.example/releases/1.5.0"})";

TEST_F(UpdateControllerTest, checksNothingBeforeTheWindowStartsItThenSoonAfterAndOnceADay)
{
    serve(newer);
    auto controller = makeController();
    controller->checkForUpdates();
    // Two days cover both the first delay and the daily interval, so a schedule begun at
    // construction would show itself here.
    clock->advance(48h);
    settle();
    EXPECT_EQ(feedRequests(), 0) << "neither the menu command nor time checks before the first start";

    controller->start();
    clock->advance(UpdateController::firstCheckDelay);
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_TRUE(waitForChecks(1));
    EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::available);
    EXPECT_FALSE(answers[0].userInitiated);
    EXPECT_EQ(answers[0].release->version, QStringLiteral("1.5.0"));

    // Showing the window again resets the schedule to a day after the last check: no second check
    // at once, and no endless postponing either.
    clock->advance(20h);
    // The last check was 20 hours ago, so 4 are left. After 3 more hours the count must still be
    // 1, and the fourth brings the second request. A restart that checked at once would fail the
    // first look, one that began a full new day the second.
    controller->start();
    clock->advance(3h);
    settle();
    EXPECT_EQ(feedRequests(), 1);
    clock->advance(1h);
    ASSERT_TRUE(waitForChecks(2));
    clock->advance(24h);
    ASSERT_TRUE(waitForChecks(3));
    settle();
    EXPECT_EQ(feedRequests(), 3);
    // Three checks found 1.5.0, yet one answer came: the first announcement silences the later
    // ones.
    EXPECT_EQ(answers.size(), 1) << "a version is announced once in the background";

    // The request tells nothing about this computer.
    const Support::RecordedRequest request = server.requests().last();
    EXPECT_TRUE(request.query().isEmpty());
    // A bare program name carries neither version nor platform, and the wildcard below does not
    // give away the user's language.
    EXPECT_EQ(request.header("User-Agent"), QByteArray("Velmora"));
    EXPECT_EQ(request.header("Accept-Language"), QByteArray("*"));
    EXPECT_TRUE(request.header("Cookie").isEmpty());
}

TEST_F(UpdateControllerTest, aVersionAlreadyAnnouncedStaysQuietInTheBackgroundAcrossRunsButAnswersAHandCheck)
{
    serve(newer);
    // Stands for an earlier run that already announced this version.
    defaults->setValue(UpdateController::notifiedVersionKey, QStringLiteral("1.5.0"));
    auto controller = makeController();
    controller->start();
    clock->advance(UpdateController::firstCheckDelay);
    // Proves that the request was made, so the empty list below means silence about a known
    // version and not a check that never ran.
    ASSERT_TRUE(waitForChecks(1));
    settle();
    EXPECT_TRUE(answers.isEmpty());

    controller->checkForUpdates();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::available);
    EXPECT_TRUE(answers[0].userInitiated);

    // A still newer one is news again.
    serve(R"({"version": "1.6", "releasePage": "https://velmora.example/releases/1.6"})");
    clock->advance(24h);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(answers[1].release->version, QStringLiteral("1.6"));
    // The newly announced version replaces 1.5.0 in the settings, so that a later run can keep
    // quiet about it.
    EXPECT_EQ(defaults->stringValue(UpdateController::notifiedVersionKey), QStringLiteral("1.6"));
}

// Runs a table of feeds through one check by hand each. A failure must come back as an answer with
// its reason, and an address that is missing or refused must cause no request.
TEST_F(UpdateControllerTest, aCheckByHandAlwaysAnswersAndSaysWhatWentWrong)
{
    struct Case
    {
        const char *name;
        // Runs after the usual feed address is restored and before the controller is made. The
        // fixture comes in as a parameter, so the lambdas in the table capture nothing.
        std::function<void(UpdateControllerTest &)> arrange;
        UpdateAnswer::Kind kind;
        // Compared in full, and empty for outcomes that are not failures.
        QString detail;
    };
    const QList<Case> cases{
        {"newer", [](UpdateControllerTest &t) { t.serve(newer); }, UpdateAnswer::Kind::available, {}},
        {"same", [](UpdateControllerTest &t) { t.serve(R"({"version": "1.4", "releasePage": "https://v.example/1.4"})"); },
         UpdateAnswer::Kind::upToDate, {}},
        {"older", [](UpdateControllerTest &t) { t.serve(R"({"version": "1.3.9", "releasePage": "https://v.example/"})"); },
         UpdateAnswer::Kind::upToDate, {}},
        {"not JSON", [](UpdateControllerTest &t) { t.serve("<html>maintenance</html>"); }, UpdateAnswer::Kind::failed,
         QStringLiteral("The update feed is not a JSON object.")},
        {"a number for the version",
         [](UpdateControllerTest &t) { t.serve(R"({"version": 2, "releasePage": "https://v.example/"})"); },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed names no valid version.")},
        {"a version with words",
         [](UpdateControllerTest &t) { t.serve(R"({"version": "2.0 beta", "releasePage": "https://v.example/"})"); },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed names no valid version.")},
        {"a plain-http release page",
         [](UpdateControllerTest &t) { t.serve(R"({"version": "2.0", "releasePage": "http://v.example/"})"); },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed names no https release page.")},
        {"a script for a release page",
         [](UpdateControllerTest &t) { t.serve(R"json({"version": "2.0", "releasePage": "javascript:alert(1)"})json"); },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed names no https release page.")},
        {"a release page with user info",
         [](UpdateControllerTest &t) {
             // What stands before the @ is user info, so this address leads to elsewhere.example
             // although it begins with velmora.app.
             t.serve(R"({"version": "2.0", "releasePage": "https://velmora.app@elsewhere.example/"})");
         },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed names no https release page.")},
        {"broken UTF-8",
         [](UpdateControllerTest &t) { t.serve("{\"version\": \"2.0\", \"releasePage\": \"https://v.example/\xff\"}"); },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed is not valid UTF-8.")},
        {"over 64 KB",
         [](UpdateControllerTest &t) {
             // The filler alone exceeds 64 KB (65536 bytes), while the JSON stays well formed and
             // its two fields valid, so size is the one ground for refusal.
             t.serve(R"({"version": "2.0", "releasePage": "https://v.example/", "notes": ")" + QByteArray(70000, 'x') + "\"}");
         },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed is larger than 64 KB.")},
        {"a server error",
         [](UpdateControllerTest &t) {
             // Sets the route directly because serve() takes a body but no status.
             t.server.route("GET", QStringLiteral("/feed.json"), Support::FakeReply::text("down", 503));
         },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed answered with status 503.")},
        {"plain http away from this computer",
         [](UpdateControllerTest &t) {
             // The same scheme passes for the test server, which runs on this computer; on another
             // host it is refused.
             t.defaults->setValue(UpdateController::feedUrlKey, QStringLiteral("http://updates.velmora.example/feed.json"));
         },
         UpdateAnswer::Kind::failed, QStringLiteral("The update feed's address must begin with https://.")},
        {"no feed set", [](UpdateControllerTest &t) { t.defaults->remove(UpdateController::feedUrlKey); },
         UpdateAnswer::Kind::noFeed, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An answer left from the previous row would satisfy waitForAnswers(1) at once.
        answers.clear();
        defaults->setValue(UpdateController::feedUrlKey, server.url(QStringLiteral("/feed.json")).toString());
        c.arrange(*this);
        auto controller = makeController();
        // Needed because a check by hand does nothing before start(). The clock does not move in
        // this loop, so the scheduled check stays asleep and the answer belongs to the call below.
        controller->start();
        // The server's count runs on through the rows, so only the difference tells about this
        // one.
        const int before = feedRequests();
        controller->checkForUpdates();
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(answers[0].kind, c.kind);
        EXPECT_TRUE(answers[0].userInitiated);
        EXPECT_EQ(answers[0].detail, c.detail);
        if (c.kind == UpdateAnswer::Kind::noFeed || c.detail.contains(QStringLiteral("https://."))) {
            EXPECT_EQ(feedRequests(), before) << "nothing is asked of a missing or refused address";
        }
    }
}

TEST_F(UpdateControllerTest, theEnvironmentGivesTheFeedWhenTheSettingIsUnsetAndABackgroundFailureStaysQuiet)
{
    defaults->remove(UpdateController::feedUrlKey);
    serve(newer);
    auto controller = makeController(server.url(QStringLiteral("/feed.json")).toString());
    EXPECT_EQ(controller->feedUrl(), server.url(QStringLiteral("/feed.json")));
    // Comes before start() and so asks nothing; the call after it makes the first request, and the
    // check a day later the second.
    controller->checkForUpdates();
    controller->start();
    controller->checkForUpdates();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(answers[0].kind, UpdateAnswer::Kind::available);

    // A reply that is not JSON: by hand this would answer with a failure, as the table above
    // shows.
    server.route("GET", QStringLiteral("/feed.json"), Support::FakeReply::text("broken"));
    // Drops the answer of the check by hand, so the list speaks for the background check alone.
    answers.clear();
    clock->advance(24h);
    ASSERT_TRUE(waitForChecks(2));
    settle();
    EXPECT_TRUE(answers.isEmpty()) << "background checks speak only of a newer version";
}

TEST_F(UpdateControllerTest, theNoticeOffersTheReleasePageAndNeverBlocks)
{
    UpdateAnswer answer;
    answer.kind = UpdateAnswer::Kind::available;
    answer.currentVersion = QStringLiteral("1.4.0");
    answer.release = App::UpdateRelease{QStringLiteral("1.5.0"), QUrl(QStringLiteral("https://velmora.example/r"))};
    QList<QUrl> opened;
    // The QPointer turns null when the box is destroyed, which is how the test sees it go. The
    // callback records the address in place of opening a browser.
    QPointer<QMessageBox> notice = App::makeUpdateNotice(answer, [&opened](const QUrl &url) { opened.append(url); });
    notice->show();
    EXPECT_FALSE(notice->isModal());
    EXPECT_EQ(notice->defaultButton()->text(), QStringLiteral("Open Release Page"));
    EXPECT_EQ(notice->escapeButton()->text(), QStringLiteral("Later"));
    EXPECT_TRUE(notice->informativeText().contains(QStringLiteral("Velmora 1.5.0 is out; you have 1.4.0")));
    notice->defaultButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{answer.release->releasePage});
    // A deletion asked for with deleteLater waits for an event loop, and none runs here; this
    // delivers it at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(notice.isNull()) << "the notice goes once answered";

    answer.kind = UpdateAnswer::Kind::noFeed;
    // This box is neither shown nor answered, so the test deletes it itself. The empty callback
    // will do because no button is clicked.
    QMessageBox *none = App::makeUpdateNotice(answer, {});
    EXPECT_TRUE(none->informativeText().contains(QStringLiteral("VELMORA_UPDATE_FEED_URL")));
    EXPECT_EQ(none->buttons().size(), 1);
    delete none;
}

TEST(UpdateFeedTest, versionsCompareByTheirNumbers)
{
    // The parts compare as numbers: 10 is above 9, whereas as text "1.10" would sort before
    // "1.9.9".
    EXPECT_GT(App::compareReleaseVersions(QStringLiteral("1.10"), QStringLiteral("1.9.9")), 0);
    EXPECT_EQ(App::compareReleaseVersions(QStringLiteral("2"), QStringLiteral("2.0.0")), 0);
    EXPECT_LT(App::compareReleaseVersions(QStringLiteral("0.1.0"), QStringLiteral("0.1.0.1")), 0);
    // Refused are a leading zero, a fifth part and, below, a number of eleven digits, which is
    // beyond 32 bits.
    EXPECT_FALSE(App::isReleaseVersion(QStringLiteral("01.2")));
    EXPECT_FALSE(App::isReleaseVersion(QStringLiteral("1.2.3.4.5")));
    EXPECT_FALSE(App::isReleaseVersion(QStringLiteral("99999999999")));
    // Plain http is accepted for this computer, whether given as the IPv6 loopback address or as
    // localhost, with or without a port.
    EXPECT_TRUE(App::isAcceptableFeedUrl(QUrl(QStringLiteral("http://[::1]:8080/feed"))));
    EXPECT_TRUE(App::isAcceptableFeedUrl(QUrl(QStringLiteral("http://localhost/feed"))));
    EXPECT_FALSE(App::isAcceptableFeedUrl(QUrl(QStringLiteral("http://127.0.0.1.example.com/feed"))));
    EXPECT_FALSE(App::isAcceptableFeedUrl(QUrl(QStringLiteral("file:///tmp/feed.json"))));
}

} // namespace
