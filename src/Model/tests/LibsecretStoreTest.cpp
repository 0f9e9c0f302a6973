/*
 * Checks how LibsecretStore behaves when no session bus can be reached, and how it turns secret
 * bytes into text. The first test steers the process environment to a dead or absent bus, makes
 * one call of each kind, then puts the bus address back, as later tests in the process share it.
 */
#include "Model/LibsecretStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Velmora::Model::LibsecretStore;

namespace {

// CI and headless sessions have no Secret Service: every call must fail at once, never fall back to a file.
class LibsecretStoreTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(LibsecretStoreTest, WithoutASessionBusReadsGiveNoneAndWritesFail)
{
    // New and empty, so it offers no bus socket, and anything found in it afterwards was written
    // by the store.
    QTemporaryDir runtimeDir;
    const QByteArray savedBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray address = GetParam();
    if (address.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS"); // and no bus socket in the runtime directory
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("XDG_RUNTIME_DIR", runtimeDir.path().toUtf8());

    LibsecretStore store;
    const QString service = QStringLiteral("velmora.tests");
    QString error;
    EXPECT_FALSE(store.write(service, QStringLiteral("openai-api-key"), QStringLiteral("sk-secret-value"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The message carries a status but must not repeat the secret that was passed in.
    EXPECT_TRUE(error.startsWith(QStringLiteral("status ")));
    EXPECT_FALSE(error.contains(QStringLiteral("sk-secret-value")));
    EXPECT_EQ(store.read(service, QStringLiteral("openai-api-key")), std::nullopt);
    store.remove(service, QStringLiteral("openai-api-key"));
    EXPECT_EQ(QDir(runtimeDir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});

    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    // A null array means the variable was not set, which differs from set but empty.
    if (savedBus.isNull())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", savedBus);
}

INSTANTIATE_TEST_SUITE_P(NoBus, LibsecretStoreTest,
                         ::testing::Values("unix:path=/nonexistent/velmora-test/bus", ""));

TEST(LibsecretStoreDecodeTest, OnlyValidUtf8IsText)
{
    EXPECT_EQ(LibsecretStore::decodeSecret(QByteArrayView()), QString());
    // Surrounding spaces and the line break belong to the secret and are not trimmed.
    EXPECT_EQ(LibsecretStore::decodeSecret(QByteArrayView("  sk-key\n")), QStringLiteral("  sk-key\n"));
    EXPECT_EQ(LibsecretStore::decodeSecret(QByteArray("\xd0\xba\xf0\x9f\x94\x91")), QStringLiteral("к🔑"));
    // Bytes that are not valid UTF-8 give none, with no replacement characters put in.
    EXPECT_EQ(LibsecretStore::decodeSecret(QByteArray("abc\xff")), std::nullopt);
    EXPECT_EQ(LibsecretStore::decodeSecret(QByteArray("\xd0")), std::nullopt); // cut in the middle of a character
}

} // namespace
