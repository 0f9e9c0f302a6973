#include "SearchAds/ASASigningKey.h"

#include "Services/DeviceKey.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>

#include <memory>
#include <stdexcept>

namespace Velmora::SearchAds {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using Number = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using Group = std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)>;
using Point = std::unique_ptr<EC_POINT, decltype(&EC_POINT_free)>;
using NumberContext = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;

Number number(BIGNUM *value = BN_new())
{
    return Number(value, BN_clear_free);
}

// Base64 in lines of 64 characters between the header and footer of `label`.
QString pemText(const char *label, const QByteArray &der)
{
    const QByteArray body = der.toBase64();
    QString text = QStringLiteral("-----BEGIN %1-----\n").arg(QLatin1String(label));
    for (qsizetype at = 0; at < body.size(); at += 64)
        text += QString::fromLatin1(body.mid(at, 64)) + u'\n';
    return text + QStringLiteral("-----END %1-----\n").arg(QLatin1String(label));
}

// Both halves of a PEM private key, re-encoded as PKCS#8; none unless it is an unencrypted P-256 key.
std::optional<ASAKeyPair> pairOf(const QByteArray &privatePem)
{
    const std::optional<Services::DeviceKey> key = Services::DeviceKey::fromPem(privatePem);
    if (!key)
        return std::nullopt;
    return ASAKeyPair{QString::fromLatin1(key->toPem()), pemText("PUBLIC KEY", key->publicKeyDer())};
}

std::optional<ASAKeyPair> pairOf(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_secmem()), BIO_free);
    if (!bio || PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return pairOf(QByteArray(data, int(length)));
}

// The P-256 key of private scalar `d`, with its public point computed anew.
Key keyOfScalar(const EC_GROUP *group, const BIGNUM *d)
{
    Key none(nullptr, EVP_PKEY_free);
    NumberContext context(BN_CTX_new(), BN_CTX_free);
    Point point(EC_POINT_new(group), EC_POINT_free);
    if (!context || !point || EC_POINT_mul(group, point.get(), d, nullptr, nullptr, context.get()) != 1)
        return none;
    unsigned char encoded[65];
    const size_t encodedLength = EC_POINT_point2oct(group, point.get(), POINT_CONVERSION_UNCOMPRESSED, encoded,
                                                    sizeof encoded, context.get());
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> builder(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
    if (encodedLength != sizeof encoded || !builder
        || OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1
        || OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, d) != 1
        || OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, encoded, encodedLength) != 1)
        return none;
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(OSSL_PARAM_BLD_to_param(builder.get()),
                                                                  OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> keyContext(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr),
                                                                          EVP_PKEY_CTX_free);
    EVP_PKEY *key = nullptr;
    if (!params || !keyContext || EVP_PKEY_fromdata_init(keyContext.get()) != 1
        || EVP_PKEY_fromdata(keyContext.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        return none;
    return Key(key, EVP_PKEY_free);
}

// The key itself when its y is at most p − y; otherwise the key of n − d, whose point is (x, p − y).
Key compactRepresentable(Key key)
{
    Key none(nullptr, EVP_PKEY_free);
    Group group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1), EC_GROUP_free);
    BIGNUM *rawD = nullptr;
    BIGNUM *rawY = nullptr;
    const bool read = EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &rawD) == 1
                      && EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &rawY) == 1;
    Number d = number(rawD);
    Number y = number(rawY);
    Number p = number();
    Number otherY = number();
    if (!read || !group || !p || !otherY || EC_GROUP_get_curve(group.get(), p.get(), nullptr, nullptr, nullptr) != 1
        || BN_sub(otherY.get(), p.get(), y.get()) != 1)
        return none;
    if (BN_cmp(y.get(), otherY.get()) <= 0)
        return key;
    Number negated = number();
    if (!negated || BN_sub(negated.get(), EC_GROUP_get0_order(group.get()), d.get()) != 1)
        return none;
    return keyOfScalar(group.get(), negated.get());
}

std::optional<ASAKeyPair> fromBase64Body(QString text)
{
    for (const char *marker : {"-----BEGIN PRIVATE KEY-----", "-----END PRIVATE KEY-----",
                               "-----BEGIN EC PRIVATE KEY-----", "-----END EC PRIVATE KEY-----"})
        text.remove(QLatin1String(marker));
    static const QRegularExpression whitespace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QString body = text.split(whitespace, Qt::SkipEmptyParts).join(QString());
    if (body.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(body.toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    // The body of a PKCS#8 or of a SEC 1 key.
    std::optional<ASAKeyPair> pair = pairOf(pemText("PRIVATE KEY", decoded.decoded).toLatin1());
    if (!pair)
        pair = pairOf(pemText("EC PRIVATE KEY", decoded.decoded).toLatin1());
    return pair;
}

} // namespace

ASAKeyPair generateKeyPair()
{
    Key generated(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Key key = generated ? compactRepresentable(std::move(generated)) : std::move(generated);
    std::optional<ASAKeyPair> pair = key ? pairOf(key.get()) : std::nullopt;
    ERR_clear_error();
    if (!pair)
        throw std::runtime_error("could not create a P-256 key pair");
    return *pair;
}

std::optional<ASAKeyPair> importPrivateKey(const QString &text)
{
    std::optional<ASAKeyPair> pair = pairOf(text.toUtf8());
    if (!pair)
        pair = fromBase64Body(text);
    // A refused paste leaves OpenSSL's reasons queued; they say nothing the user is told.
    ERR_clear_error();
    return pair;
}

QString classifyPastedKey(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper.contains(QLatin1String("PUBLIC KEY")))
        return QStringLiteral("That is the public key. Paste the private half instead: the file whose header says "
                              "PRIVATE KEY, or the .p8 Apple gave you. The public key cannot sign, and the private one "
                              "cannot be recovered from it.");
    if (upper.contains(QLatin1String("BEGIN RSA PRIVATE KEY")))
        return QStringLiteral("That is an RSA key. Apple Ads uses an elliptic-curve P-256 key, so this one will not "
                              "work here. Generate a pair instead.");
    if (upper.contains(QLatin1String("BEGIN CERTIFICATE")))
        return QStringLiteral("That is a certificate, not a private key. Paste the key file itself.");
    if (upper.contains(QLatin1String("PRIVATE KEY")))
        return QStringLiteral("That reads as a private key but not a P-256 one, which is the only curve Apple Ads "
                              "accepts. Generate a pair instead.");
    return QStringLiteral("That does not read as a private key. Paste the whole file, including the BEGIN and END "
                          "lines, or generate a pair instead.");
}

} // namespace Velmora::SearchAds
