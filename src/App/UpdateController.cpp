/*
 * Checks an update feed in the background and on request, and reports the outcome through
 * answered. start launches a loop in waitAndCheck that sleeps, checks and sleeps again, while
 * checkForUpdates runs a single check beside it. Both go through check, which awaits fetch for an
 * answer and passes it to deliver, where the background and requested cases part. m_schedule
 * cancels the running loop, and the shared m_alive flag tells waitAndCheck and check, after an
 * await, whether the controller still exists.
 */
#include "App/UpdateController.h"

#include "Model/UserDefaults.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"

#include <QCoreApplication>

namespace Velmora::App {

namespace {

QString describe(const Support::HttpError &error)
{
    switch (error.kind) {
    case Support::HttpError::Kind::tooLarge:
        return QStringLiteral("The update feed is larger than 64 KB.");
    case Support::HttpError::Kind::timeout:
        return QStringLiteral("The update feed did not answer in time.");
    default:
        return QStringLiteral("The update feed could not be reached: %1").arg(error.detail);
    }
}

} // namespace

UpdateController::UpdateController(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    if (!m_environment.clock)
        m_environment.clock = Support::Clock::system();
    if (!m_environment.http)
        m_environment.http = &Support::HttpClient::shared();
    if (m_environment.currentVersion.isEmpty())
        m_environment.currentVersion = QCoreApplication::applicationVersion();
    // Only an unset value falls back to the variable; an empty string given by the caller stays
    // and means no feed from the environment.
    if (!m_environment.environmentFeedUrl)
        m_environment.environmentFeedUrl = qEnvironmentVariable("VELMORA_UPDATE_FEED_URL");
}

UpdateController::~UpdateController()
{
    *m_alive = false;
    if (m_schedule)
        m_schedule->cancel();
}

// The stored setting wins over the environment's address, and a blank or whitespace-only setting
// counts as none. An empty result makes fetch answer noFeed.
QUrl UpdateController::feedUrl() const
{
    QString text = m_environment.defaults ? m_environment.defaults->stringValue(feedUrlKey).value_or(QString()) : QString();
    if (text.trimmed().isEmpty())
        text = m_environment.environmentFeedUrl.value_or(QString());
    text = text.trimmed();
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}

void UpdateController::start()
{
    m_started = true;
    schedule();
}

void UpdateController::schedule()
{
    // Cancelling the earlier loop first keeps a repeated start from leaving two loops running.
    if (m_schedule)
        m_schedule->cancel();
    m_schedule = std::make_unique<Support::CancelSource>();
    std::chrono::milliseconds wait = firstCheckDelay;
    if (m_lastCheck) {
        // A day after the last check, whenever the window was shown since; soon when that is past.
        const qint64 due = m_environment.clock->now().msecsTo(m_lastCheck->addMSecs(checkInterval.count()));
        // With a last check 20 hours ago the wait is 4 hours. At 26 hours the due time is 2 hours
        // past and the difference negative, so firstCheckDelay is used.
        wait = std::max(firstCheckDelay, std::chrono::milliseconds(due));
    }
    [[maybe_unused]] auto running = waitAndCheck(wait, m_schedule->token());
}

QCoro::Task<> UpdateController::waitAndCheck(std::chrono::milliseconds wait, Support::CancelToken cancel)
{
    // Copies in the coroutine's own frame remain valid when the controller goes during the sleep;
    // members may be read only after the flag is tested.
    const std::shared_ptr<bool> alive = m_alive;
    const std::shared_ptr<Support::Clock> clock = m_environment.clock;
    for (;;) {
        try {
            auto waiting = clock->sleepContinuous(wait, cancel);
            co_await waiting;
        } catch (const Support::CancelledError &) {
            co_return;
        }
        if (!*alive || cancel.isCancelled())
            co_return;
        auto checking = check(false);
        co_await checking;
        // A restart during the check cancels this token, so the old loop ends here and the new one
        // carries on.
        if (!*alive || cancel.isCancelled())
            co_return;
        wait = checkInterval;
    }
}

void UpdateController::checkForUpdates()
{
    // Requests before start are dropped without an answer.
    if (!m_started)
        return;
    [[maybe_unused]] auto running = check(true);
}

QCoro::Task<> UpdateController::check(bool userInitiated)
{
    const std::shared_ptr<bool> alive = m_alive;
    auto fetching = fetch();
    UpdateAnswer answer = co_await fetching;
    if (!*alive)
        co_return;
    // fetch does not know who asked; the mark is set here because deliver chooses by it.
    answer.userInitiated = userInitiated;
    deliver(std::move(answer));
}

QCoro::Task<UpdateAnswer> UpdateController::fetch()
{
    UpdateAnswer answer;
    answer.currentVersion = m_environment.currentVersion;
    const QUrl url = feedUrl();
    if (url.isEmpty()) {
        answer.kind = UpdateAnswer::Kind::noFeed;
        co_return answer;
    }
    // Noted before the request, so a failed attempt also counts as a check and pushes the next one
    // back. Without a feed nothing is noted.
    m_lastCheck = m_environment.clock->now();
    // Set ahead so that the early returns below need only fill in the detail; a decoded release
    // replaces it at the end.
    answer.kind = UpdateAnswer::Kind::failed;
    if (!isAcceptableFeedUrl(url)) {
        answer.detail = QStringLiteral("The update feed's address must begin with https://.");
        co_return answer;
    }
    // Nothing about this computer goes with the request: no query, no profile, no language list.
    Support::HttpRequest request;
    request.url = url;
    request.headers = {{"User-Agent", "Velmora"}, {"Accept", "application/json"}, {"Accept-Language", "*"}};
    request.maxBodyBytes = maxUpdateFeedBytes;
    request.timeout = std::chrono::seconds(15);
    Support::HttpResponse response;
    try {
        auto sending = m_environment.http->send(request);
        response = co_await sending;
    } catch (const Support::HttpError &error) {
        answer.detail = describe(error);
        co_return answer;
    }
    if (response.status != 200) {
        answer.detail = QStringLiteral("The update feed answered with status %1.").arg(response.status);
        co_return answer;
    }
    QString error;
    answer.release = decodeUpdateFeed(response.body, &error);
    if (!answer.release) {
        answer.detail = error;
        co_return answer;
    }
    // A running version that is not in release form is compared as "0", so a feed's release
    // ranking above that is offered.
    const QString current = isReleaseVersion(m_environment.currentVersion) ? m_environment.currentVersion : QStringLiteral("0");
    answer.kind = compareReleaseVersions(answer.release->version, current) > 0 ? UpdateAnswer::Kind::available
                                                                                 : UpdateAnswer::Kind::upToDate;
    co_return answer;
}

void UpdateController::deliver(UpdateAnswer answer)
{
    // A requested check gets its answer whatever the kind, even noFeed or a version already
    // announced, and leaves the remembered version alone.
    if (answer.userInitiated) {
        emit answered(answer);
        return;
    }
    // In the background only a newer version is worth a word, and each one only once.
    if (answer.kind == UpdateAnswer::Kind::failed)
        qWarning("Velmora could not check for updates: %s", qPrintable(answer.detail));
    if (answer.kind != UpdateAnswer::Kind::available)
        return;
    if (m_environment.defaults) {
        // If 1.4 was announced in the background, later background checks finding 1.4 stay silent
        // until the feed names another version. Without defaults there is no such memory, and each
        // background find is emitted.
        if (m_environment.defaults->stringValue(notifiedVersionKey) == answer.release->version)
            return;
        m_environment.defaults->setValue(notifiedVersionKey, answer.release->version);
    }
    emit answered(answer);
}

} // namespace Velmora::App
