// Against a real Secret Service: gnome-keyring in a private D-Bus session of its own, with a
// keyring unlocked by an empty password in a temporary home. The program runs itself again inside
// that session; without gnome-keyring or dbus-run-session the test is skipped and says why.

#include "IntelligenceTabFixture.h"

#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsTextField.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

constexpr const char *insideSession = "VELMORA_KEYRING_SESSION";
const QString typedKey = QStringLiteral("sk-ant-api03-keyring-check-Z9y8X7w6V5u4T3s2");

QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

void keepLog(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logLines().append(message);
    fprintf(stderr, "%s\n", qPrintable(message));
}

// Starts the keyring daemon of this session with its login keyring unlocked by an empty password.
bool startKeyring()
{
    QProcess daemon;
    daemon.start(QStringLiteral("gnome-keyring-daemon"),
                 {QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon.waitForStarted(10000))
        return false;
    // A throwaway password for the throwaway keyring; gnome-keyring reads it up to the end of input.
    daemon.write("velmora-test-keyring");
    daemon.closeWriteChannel();
    return daemon.waitForFinished(20000) && daemon.exitCode() == 0;
}

} // namespace

class IntelligenceKeyringTest : public Views::Testing::IntelligenceTabFixture
{
};

TEST_F(IntelligenceKeyringTest, AKeyTypedSavedTestedAndRemovedLeavesNoTraceOutsideTheKeyring)
{
    if (!qEnvironmentVariableIsSet(insideSession)) {
        const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        const QString keyring = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        if (runSession.isEmpty() || keyring.isEmpty())
            GTEST_SKIP() << "No real Secret Service to check against: install the Debian packages gnome-keyring and "
                            "dbus (dbus-run-session) to run this test.";
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString runtime = home.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QString::fromLatin1(insideSession), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(runSession, {QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                                 QStringLiteral("--gtest_filter=IntelligenceKeyringTest.*")});
        ASSERT_TRUE(child.waitForStarted(10000));
        ASSERT_TRUE(child.waitForFinished(240000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_FALSE(output.contains(typedKey.toUtf8())) << "the key reached the program's output";
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    ASSERT_TRUE(startKeyring()) << "gnome-keyring-daemon did not start in the private session";
    Model::Keychain::setStore(nullptr); // the real keyring through libsecret
    const QtMessageHandler previous = qInstallMessageHandler(keepLog);
    modelServer.route("POST", QStringLiteral("/v1/messages"),
                      Support::FakeReply::json(anthropicReply(QStringLiteral("{\"ok\":true}"))));
    defaults->setValue(QStringLiteral("settings.aiEnabled"), true);

    {
        auto tab = makeTab();
        tab->keyField()->beginEditing();
        tab->keyField()->editor()->insertPlainText(typedKey);
        QTest::mouseClick(tab->saveKeyButton(), Qt::LeftButton);
        ASSERT_TRUE(tab->keyStatus().has_value());
        ASSERT_EQ(tab->keyStatus()->first, SettingsStatusNote::Kind::success) << tab->keyStatus()->second.toStdString();
        EXPECT_EQ(Model::Keychain::read(QStringLiteral("anthropic-api-key")), typedKey) << "the key is in the keyring";

        QTest::mouseClick(tab->testButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !tab->isTestingKey(); }, 30000));
        EXPECT_EQ(tab->keyStatus()->first, SettingsStatusNote::Kind::success) << tab->keyStatus()->second.toStdString();
        ASSERT_EQ(modelServer.requests().size(), 1);
        EXPECT_EQ(modelServer.requests()[0].header("x-api-key"), typedKey.toUtf8()) << "the provider got the key";

        QTest::mouseClick(tab->removeButton(), Qt::LeftButton);
        EXPECT_EQ(Model::Keychain::read(QStringLiteral("anthropic-api-key")), std::nullopt);
    }
    qInstallMessageHandler(previous);

    defaults->sync();
    QFile settingsFile(defaults->fileName());
    ASSERT_TRUE(settingsFile.open(QIODevice::ReadOnly));
    const QByteArray stored = settingsFile.readAll();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(typedKey.toUtf8())) << "the key reached the settings file";
    EXPECT_FALSE(logLines().join(QLatin1Char('\n')).contains(typedKey)) << "the key reached the log";
    ASSERT_FALSE(events.isEmpty());
    for (const auto &[name, properties] : events) {
        EXPECT_FALSE(name.contains(typedKey));
        for (const Model::AnalyticsValue &value : properties)
            EXPECT_NE(value, Model::AnalyticsValue(typedKey)) << "the key reached the event " << name.toStdString();
    }
}
