/*
 * Checks an in-memory secret store through its general interface: values are kept by service and
 * account, a later write replaces an earlier one, and writes can be made to fail.
 */
#include "Support/testing/InMemorySecretStore.h"

#include <gtest/gtest.h>

using namespace Velmora::Support;

TEST(InMemorySecretStore, KeepsItemsPerServiceAndAccountAndCanFailWrites)
{
    InMemorySecretStore store;
    SecretStore &secrets = store;
    QString error;
    EXPECT_EQ(secrets.read("svc", "token"), std::nullopt);
    EXPECT_TRUE(secrets.write("svc", "token", "one", &error));
    EXPECT_TRUE(secrets.write("svc", "token", "two", &error));
    EXPECT_TRUE(secrets.write("other", "token", "three", &error));
    EXPECT_EQ(secrets.read("svc", "token"), QStringLiteral("two"));
    EXPECT_EQ(secrets.read("other", "token"), QStringLiteral("three"));
    EXPECT_EQ(store.count(), 2);

    store.setFailWrites(true, "keyring locked");
    EXPECT_FALSE(secrets.write("svc", "token", "lost", &error));
    EXPECT_EQ(error, QStringLiteral("keyring locked"));
    EXPECT_EQ(secrets.read("svc", "token"), QStringLiteral("two"));
    store.setFailWrites(false);

    secrets.remove("svc", "token");
    // Removing an account that was never stored changes nothing: two items less "token" leave one.
    secrets.remove("svc", "never-stored");
    EXPECT_EQ(secrets.read("svc", "token"), std::nullopt);
    EXPECT_EQ(store.count(), 1);
    // Counts calls, not items: three writes that stored a value and one that was refused.
    EXPECT_EQ(store.writeCount(), 4);
}
