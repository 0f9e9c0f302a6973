#include "Model/Keychain.h"

#include "Support/testing/InMemorySecretStore.h"

#include <gtest/gtest.h>

using Velmora::Model::Keychain;
using Velmora::Support::InMemorySecretStore;

namespace {

QStringList capturedWarnings;

void captureMessages(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedWarnings.append(message);
}

class KeychainTest : public ::testing::Test
{
protected:
    void SetUp() override { Keychain::setStore(store); }
    void TearDown() override { Keychain::setStore(nullptr); }

    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
};

TEST_F(KeychainTest, RoundTripKeepsTheTextAsWritten)
{
    const QString secrets[] = {
        QStringLiteral("sk-test-123"),
        QStringLiteral("  padded with spaces\n"),
        QString(),
        QStringLiteral("-----BEGIN PRIVATE KEY-----\nMIGH\n-----END PRIVATE KEY-----\n"),
        QStringLiteral("ключ-🔑"),
    };
    for (const QString &secret : secrets) {
        ASSERT_TRUE(Keychain::write(secret, QStringLiteral("openai-api-key")));
        EXPECT_EQ(Keychain::read(QStringLiteral("openai-api-key")), std::optional<QString>(secret));
    }
    EXPECT_EQ(store->read(QStringLiteral("velmora.mac.secrets"), QStringLiteral("openai-api-key")), secrets[4]);
    EXPECT_EQ(store->count(), 1);
}

TEST_F(KeychainTest, AccountsAreSeparateAndDeleteIsQuiet)
{
    ASSERT_TRUE(Keychain::write(QStringLiteral("a"), QStringLiteral("openai-api-key")));
    ASSERT_TRUE(Keychain::write(QStringLiteral("b"), QStringLiteral("anthropic-api-key")));
    Keychain::deleteItem(QStringLiteral("openai-api-key"));
    Keychain::deleteItem(QStringLiteral("openai-api-key")); // missing: no error
    Keychain::deleteItem(QStringLiteral("asa.privateKey"));
    EXPECT_EQ(Keychain::read(QStringLiteral("openai-api-key")), std::nullopt);
    EXPECT_EQ(Keychain::read(QStringLiteral("anthropic-api-key")), QStringLiteral("b"));
}

TEST_F(KeychainTest, FailedWriteReportsAccountAndStatusButNeverTheSecret)
{
    ASSERT_TRUE(Keychain::write(QStringLiteral("old"), QStringLiteral("asa.privateKey")));
    store->setFailWrites(true, QStringLiteral("status 2: The keyring is locked"));
    capturedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const bool written = Keychain::write(QStringLiteral("hunter2-secret"), QStringLiteral("asa.privateKey"));
    qInstallMessageHandler(previous);

    EXPECT_FALSE(written);
    ASSERT_EQ(capturedWarnings.size(), 1);
    const QString line = capturedWarnings.front();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Keychain write failed for "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("asa.privateKey")));
    EXPECT_TRUE(line.contains(QStringLiteral("status 2: The keyring is locked")));
    EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
    EXPECT_EQ(Keychain::read(QStringLiteral("asa.privateKey")), QStringLiteral("old"));
}

} // namespace
