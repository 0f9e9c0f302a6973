#pragma once

#include "App/UpdateFeed.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>

namespace Velmora::Model {
class UserDefaults;
}
namespace Velmora::Support {
class Clock;
class HttpClient;
}

namespace Velmora::App {

// What a check found, for the one who tells the user.
struct UpdateAnswer
{
    enum class Kind {
        available, // a newer version than this one
        upToDate,  // the feed names this version or an older one
        noFeed,    // no feed address is set, so nothing was asked
        failed     // the feed could not be read or made no sense
    };

    Kind kind = Kind::upToDate;
    // The user chose "Check for Updates…" (a background check tells only of a newer version).
    bool userInitiated = false;
    QString currentVersion;
    // The feed's version and release page (available, upToDate).
    std::optional<UpdateRelease> release;
    // Why the check failed.
    QString detail;
};

// Tells the user of newer versions; never downloads or runs anything. The feed is read from the
// setting "settings.updateFeedURL", else the environment variable VELMORA_UPDATE_FEED_URL; there is
// no built-in address. Nothing is checked until the workspace window first starts the controller:
// a background check follows shortly, then one a day. Each newer version is announced once in the
// background; a check by hand always answers.
class UpdateController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateController)

public:
    struct Environment
    {
        std::shared_ptr<Model::UserDefaults> defaults;
        // Default: the system clock.
        std::shared_ptr<Support::Clock> clock;
        // Default: the main thread's shared client.
        Support::HttpClient *http = nullptr;
        // Default: the application's version.
        QString currentVersion;
        // Default: VELMORA_UPDATE_FEED_URL as the process started with it.
        std::optional<QString> environmentFeedUrl;
    };

    static inline const QString feedUrlKey = QStringLiteral("settings.updateFeedURL");
    // The newest version already announced in the background.
    static inline const QString notifiedVersionKey = QStringLiteral("updates.notifiedVersion");
    static constexpr std::chrono::milliseconds firstCheckDelay{std::chrono::seconds(10)};
    static constexpr std::chrono::milliseconds checkInterval{std::chrono::hours(24)};

    explicit UpdateController(Environment environment, QObject *parent = nullptr);
    ~UpdateController() override;

    // Each time the workspace window is shown. The first call starts the schedule; later ones
    // reset it: the next background check comes a day after the last one (soon, when that is past).
    void start();
    // "Check for Updates…": does nothing before start(); afterwards checks at once and always
    // answers.
    void checkForUpdates();

    bool isStarted() const { return m_started; }
    // The address checks use; empty when none is set.
    QUrl feedUrl() const;
    std::optional<QDateTime> lastCheck() const { return m_lastCheck; }

signals:
    // A check's result, when the user should hear it.
    void answered(const UpdateAnswer &answer);

private:
    void schedule();
    QCoro::Task<> waitAndCheck(std::chrono::milliseconds wait, Support::CancelToken cancel);
    QCoro::Task<> check(bool userInitiated);
    QCoro::Task<UpdateAnswer> fetch();
    void deliver(UpdateAnswer answer);

    Environment m_environment;
    bool m_started = false;
    bool m_checking = false;
    std::optional<QDateTime> m_lastCheck;
    std::unique_ptr<Support::CancelSource> m_schedule;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Velmora::App
