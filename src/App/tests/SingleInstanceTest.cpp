#include "App/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <vector>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using Velmora::App::SingleInstance;

namespace {

// Runs the event loop until the future is ready (the first instance answers on this thread).
template<class T>
T await(std::future<T> &future)
{
    QElapsedTimer timer;
    timer.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

TEST(SingleInstanceTest, aSecondLaunchHandsOverToTheFirstWhichIsAskedToShowItself)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    SingleInstance first(path);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // The second launch is another process in life; here it runs its blocking start on its own thread.
    std::future<SingleInstance::Role> second = std::async(std::launch::async, [path] {
        SingleInstance other(path);
        return other.start();
    });
    EXPECT_EQ(await(second), SingleInstance::Role::handedOver);
    EXPECT_EQ(activations, 1);

    std::future<bool> again = std::async(std::launch::async, [path] { return SingleInstance::handOver(path); });
    EXPECT_TRUE(await(again));
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstanceTest, aSecondLaunchWhileTheFirstIsStillBusyLeavesTheFirstInCharge)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    SingleInstance first(path);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary);
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    // The first copy runs no event loop meanwhile (it is still opening its workspace, say), so the
    // second launch gets no answer in time.
    std::future<SingleInstance::Role> second = std::async(std::launch::async, [path] {
        SingleInstance other(path);
        return other.start(nullptr, 200);
    });
    EXPECT_EQ(second.get(), SingleInstance::Role::handedOver);
    EXPECT_TRUE(QFileInfo::exists(path));

    // Once free, the first copy reads the request it was sent and still answers at its path.
    std::future<bool> again = std::async(std::launch::async, [path] { return SingleInstance::handOver(path); });
    EXPECT_TRUE(await(again));
    EXPECT_EQ(activations, 2);
}

TEST(SingleInstanceTest, theSocketIsPrivateToTheUser)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    SingleInstance first(path);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary);
    const QFileInfo info(path);
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
}

TEST(SingleInstanceTest, aSocketLeftByACrashedCopyIsReplaced)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    // A bound socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance instance(path);
    EXPECT_EQ(instance.start(), SingleInstance::Role::primary);
    std::future<bool> handOver = std::async(std::launch::async, [path] { return SingleInstance::handOver(path); });
    EXPECT_TRUE(await(handOver));
}

TEST(SingleInstanceTest, aListenerThatGivesTheWrongAnswerIsNotTakenForTheProgram)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    QLocalServer stranger;
    ASSERT_TRUE(stranger.listen(path));
    QObject::connect(&stranger, &QLocalServer::newConnection, [&stranger] {
        QLocalSocket *socket = stranger.nextPendingConnection();
        socket->write("no\n");
        socket->flush();
    });
    std::future<bool> handOver = std::async(std::launch::async, [path] { return SingleInstance::handOver(path, 500); });
    EXPECT_FALSE(await(handOver));
}

// Launches at the same moment (a double click that starts two, a login item beside a click) agree
// on one running copy: the others hand over, none takes the socket of another.
TEST(SingleInstanceTest, twentyLaunchesAtTheSameMomentLeaveOneRunningCopy)
{
    for (int round = 0; round < 3; ++round) {
        QTemporaryDir runtime;
        const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
        // Held until every probe waits for it: they then start their guards at the same moment.
        QFile barrier(runtime.filePath(QStringLiteral("barrier")));
        ASSERT_TRUE(barrier.open(QIODevice::WriteOnly));
        ASSERT_EQ(::flock(barrier.handle(), LOCK_EX), 0);
        std::vector<std::unique_ptr<QProcess>> launches;
        for (int i = 0; i < 20; ++i) {
            launches.push_back(std::make_unique<QProcess>());
            launches.back()->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            launches.back()->start(QStringLiteral(VELMORA_INSTANCE_PROBE_BIN), {path, barrier.fileName()});
        }
        for (auto &launch : launches) {
            ASSERT_TRUE(launch->waitForStarted(10000));
            while (!launch->canReadLine() && launch->waitForReadyRead(30000)) {
            }
            ASSERT_EQ(launch->readLine(), "waiting\n");
        }
        ASSERT_EQ(::flock(barrier.handle(), LOCK_UN), 0);
        QStringList roles;
        for (auto &launch : launches) {
            while (!launch->canReadLine() && launch->waitForReadyRead(30000)) {
            }
            roles.append(QString::fromLatin1(launch->readLine()).trimmed());
        }
        EXPECT_EQ(roles.count(QStringLiteral("primary")), 1) << "round " << round << ": " << qPrintable(roles.join(u' '));
        EXPECT_EQ(roles.count(QStringLiteral("handedOver")), 19) << qPrintable(roles.join(u' '));
        for (auto &launch : launches) {
            launch->closeWriteChannel();
            EXPECT_TRUE(launch->waitForFinished(30000));
            EXPECT_EQ(launch->exitCode(), 0);
        }
        // The running copy has ended: the next launch becomes the running copy.
        SingleInstance next(path);
        EXPECT_EQ(next.start(), SingleInstance::Role::primary);
    }
}

TEST(SingleInstanceTest, theLockGoesWithTheRunningCopy)
{
    QTemporaryDir runtime;
    const QString path = runtime.filePath(QStringLiteral("velmora.sock"));
    SingleInstance first(path);
    ASSERT_EQ(first.start(), SingleInstance::Role::primary);
    first.release();
    EXPECT_FALSE(QFileInfo::exists(path));
    SingleInstance second(path);
    EXPECT_EQ(second.start(nullptr, 200), SingleInstance::Role::primary);
}

} // namespace
