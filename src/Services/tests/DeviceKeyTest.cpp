#include "Services/DeviceKey.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>

using Velmora::Services::DeviceKey;

namespace {

QByteArray pemOf(EVP_PKEY *key)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(length));
}

TEST(DeviceKeyTest, PemRoundTripKeepsTheKey)
{
    const DeviceKey key = DeviceKey::generate();
    const QByteArray pem = key.toPem();
    EXPECT_TRUE(pem.startsWith("-----BEGIN PRIVATE KEY-----"));
    const auto restored = DeviceKey::fromPem(pem);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->publicKeyDer(), key.publicKeyDer());
    EXPECT_NE(DeviceKey::generate().publicKeyDer(), key.publicKeyDer());
}

TEST(DeviceKeyTest, OnlyAP256KeyIsAccepted)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> p384(EVP_EC_gen("P-384"), EVP_PKEY_free);
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"),
                                                                 EVP_PKEY_free);
    ASSERT_TRUE(p384 && ed25519);
    const struct {
        const char *name;
        QByteArray pem;
    } refused[] = {
        {"P-384", pemOf(p384.get())},
        {"Ed25519", pemOf(ed25519.get())},
        {"not PEM", "hello"},
        {"empty", ""},
        {"truncated", DeviceKey::generate().toPem().left(60)},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(DeviceKey::fromPem(c.pem));
    }
}

} // namespace
