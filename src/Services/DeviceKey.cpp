/*
 * Holds one OpenSSL key and turns it into stored text, a public key or signatures. Both ways of
 * making a key end in the private constructor, generation with a fresh P-256 key and reading only
 * after the curve has been checked, so the later steps do not test the type again. Copies share
 * the one key, which is freed with the last of them.
 */
#include "Services/DeviceKey.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <stdexcept>

namespace Velmora::Services {

namespace {

// Takes over the caller's reference: EVP_PKEY_free runs when the last copy goes, so the raw
// pointer must not be freed elsewhere.
std::shared_ptr<EVP_PKEY> own(EVP_PKEY *key)
{
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

// A passphrase-protected key is refused instead of OpenSSL asking for the passphrase on the terminal.
int noPassphrase(char *, int, int, void *)
{
    return -1;
}

bool isP256(EVP_PKEY *key)
{
    if (EVP_PKEY_get_base_id(key) != EVP_PKEY_EC)
        return false;
    char group[64] = {};
    size_t length = 0;
    // OpenSSL reports the curve by its own name, so a key generated as "P-256" reads back here as
    // "prime256v1".
    if (EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, group, sizeof group, &length) != 1)
        return false;
    return QByteArray(group, int(length)) == "prime256v1";
}

} // namespace

DeviceKey::DeviceKey(std::shared_ptr<EVP_PKEY> key)
    : m_key(std::move(key))
{
}

DeviceKey DeviceKey::generate()
{
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key)
        throw std::runtime_error("could not create a P-256 key");
    return DeviceKey(own(key));
}

std::optional<DeviceKey> DeviceKey::fromPem(const QByteArray &pem)
{
    // The BIO reads the bytes of `pem` in place without copying them, so `pem` has to stay
    // unchanged until the parse is done.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return std::nullopt;
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
    if (!key)
        return std::nullopt;
    // Ownership comes before the curve check, so that a key of another type is freed on the early
    // return.
    auto owned = own(key);
    if (!isP256(key))
        return std::nullopt;
    return DeviceKey(std::move(owned));
}

QByteArray DeviceKey::toPem() const
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    // The null cipher writes the key unencrypted, the form fromPem() can read back. A failure
    // gives an empty array, not an exception.
    if (!bio || PEM_write_bio_PKCS8PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, so they are copied out before it is freed on return.
    return QByteArray(data, int(length));
}

QByteArray DeviceKey::publicKeyDer() const
{
    // Starting from null makes i2d_PUBKEY allocate the buffer itself, which is then released with
    // OPENSSL_free after the copy.
    unsigned char *der = nullptr;
    const int length = i2d_PUBKEY(m_key.get(), &der);
    if (length <= 0)
        return {};
    QByteArray result(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return result;
}

QByteArray DeviceKey::sign(const QByteArray &message) const
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    // Final with a null buffer only reports the largest size a signature can have.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, m_key.get()) != 1
        || EVP_DigestSignUpdate(context.get(), message.constData(), size_t(message.size())) != 1
        || EVP_DigestSignFinal(context.get(), nullptr, &length) != 1)
        throw std::runtime_error("could not sign with the device key");
    QByteArray signature(qsizetype(length), Qt::Uninitialized);
    if (EVP_DigestSignFinal(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length) != 1)
        throw std::runtime_error("could not sign with the device key");
    // A DER-encoded ECDSA signature varies in length, so the second call may write fewer bytes
    // than were reserved, and the unused tail is cut off.
    signature.resize(qsizetype(length));
    return signature;
}

} // namespace Velmora::Services
