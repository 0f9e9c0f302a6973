#pragma once

#include <QByteArray>

#include <memory>
#include <optional>

typedef struct evp_pkey_st EVP_PKEY;

namespace Velmora::Services {

// The installation's P-256 signing key for the shared cache service. Kept as PKCS#8 PEM in the keyring
// only (on Linux it cannot be hardware-backed); never logged.
class DeviceKey final
{
public:
    // A new random key. Throws std::runtime_error when OpenSSL cannot make one.
    static DeviceKey generate();
    // Reads a PEM private key (PKCS#8 or SEC 1, unencrypted); none unless it is a P-256 key.
    static std::optional<DeviceKey> fromPem(const QByteArray &pem);

    QByteArray toPem() const;
    // The public key as DER SubjectPublicKeyInfo.
    QByteArray publicKeyDer() const;
    // ECDSA over SHA-256 of `message`, DER-encoded. Throws std::runtime_error on failure.
    QByteArray sign(const QByteArray &message) const;

private:
    explicit DeviceKey(std::shared_ptr<EVP_PKEY> key);

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace Velmora::Services
