#include "AppleAdsTesting.h"

#include "SearchAds/ASASigningKey.h"

#include <QStringList>

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

using namespace Velmora::SearchAds;
using namespace Velmora::SearchAds::Testing;

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

const QString publicKeyMessage =
    QStringLiteral("That is the public key. Paste the private half instead: the file whose header says PRIVATE KEY, or "
                   "the .p8 Apple gave you. The public key cannot sign, and the private one cannot be recovered from it.");
const QString rsaMessage = QStringLiteral("That is an RSA key. Apple Ads uses an elliptic-curve P-256 key, so this one "
                                          "will not work here. Generate a pair instead.");
const QString certificateMessage =
    QStringLiteral("That is a certificate, not a private key. Paste the key file itself.");
const QString notP256Message = QStringLiteral("That reads as a private key but not a P-256 one, which is the only curve "
                                              "Apple Ads accepts. Generate a pair instead.");
const QString unreadableMessage = QStringLiteral("That does not read as a private key. Paste the whole file, including "
                                                 "the BEGIN and END lines, or generate a pair instead.");

QString drained(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QString::fromLatin1(data, int(length));
}

Key readPrivate(const QString &pem)
{
    const QByteArray bytes = pem.toLatin1();
    Bio bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

Key readPublic(const QString &pem)
{
    const QByteArray bytes = pem.toLatin1();
    Bio bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())), BIO_free);
    return Key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr), EVP_PKEY_free);
}

QString publicPemOf(EVP_PKEY *key)
{
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PUBKEY(bio.get(), key);
    return drained(bio.get());
}

// The PEM body alone, joined on one line.
QString bodyOf(const QString &pem)
{
    QStringList body;
    for (const QString &line : pem.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("-----")))
            body.append(line);
    }
    return body.join(QString());
}

QString rsaPem(bool pkcs8)
{
    Key key(EVP_RSA_gen(1024), EVP_PKEY_free);
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    if (pkcs8)
        PEM_write_bio_PKCS8PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    else
        PEM_write_bio_PrivateKey_traditional(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return drained(bio.get());
}

QString certificatePem()
{
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> certificate(X509_new(), X509_free);
    X509_set_version(certificate.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Velmora test"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), X509_get_subject_name(certificate.get()));
    X509_set_pubkey(certificate.get(), key.get());
    X509_sign(certificate.get(), key.get(), EVP_sha256());
    Bio bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(bio.get(), certificate.get());
    return drained(bio.get());
}

// y ≤ p − y for the public point of `publicPem`.
bool hasSmallerY(const QString &publicPem)
{
    Key key = readPublic(publicPem);
    BIGNUM *y = nullptr;
    EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_EC_PUB_Y, &y);
    std::unique_ptr<EC_GROUP, decltype(&EC_GROUP_free)> group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1),
                                                              EC_GROUP_free);
    BIGNUM *p = BN_new();
    BIGNUM *otherY = BN_new();
    EC_GROUP_get_curve(group.get(), p, nullptr, nullptr, nullptr);
    BN_sub(otherY, p, y);
    const bool smaller = BN_cmp(y, otherY) <= 0;
    BN_free(y);
    BN_free(p);
    BN_free(otherY);
    return smaller;
}

void expectPairOf(const ASAKeyPair &pair, const QString &sourcePem)
{
    EXPECT_TRUE(pair.privateKeyPEM.startsWith(QLatin1String("-----BEGIN PRIVATE KEY-----\n")));
    EXPECT_TRUE(pair.publicKeyPEM.startsWith(QLatin1String("-----BEGIN PUBLIC KEY-----\n")));
    EXPECT_TRUE(pair.publicKeyPEM.endsWith(QLatin1String("-----END PUBLIC KEY-----\n")));
    Key stored = readPrivate(pair.privateKeyPEM);
    Key source = readPrivate(sourcePem);
    ASSERT_TRUE(stored && source);
    EXPECT_EQ(EVP_PKEY_eq(stored.get(), source.get()), 1) << "the same key, re-encoded";
    EXPECT_EQ(publicPemOf(source.get()), pair.publicKeyPEM);
}

} // namespace

TEST(ASASigningKeyTest, GeneratedPairsAreCompactRepresentableAndMatchTheirPublicHalf)
{
    bool sawBothHalves = false;
    for (int i = 0; i < 16; ++i) {
        const ASAKeyPair pair = generateKeyPair();
        rememberSecret(pair.privateKeyPEM.trimmed());
        EXPECT_TRUE(hasSmallerY(pair.publicKeyPEM));
        Key key = readPrivate(pair.privateKeyPEM);
        ASSERT_TRUE(key);
        EXPECT_EQ(publicPemOf(key.get()), pair.publicKeyPEM) << "the stored key derives the public key shown";
        const auto again = importPrivateKey(pair.privateKeyPEM);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->publicKeyPEM, pair.publicKeyPEM);
        sawBothHalves = sawBothHalves || pair.publicKeyPEM != generateKeyPair().publicKeyPEM;
    }
    EXPECT_TRUE(sawBothHalves) << "every pair is new";
    // The public PEM is Base64 in lines of 64 characters.
    const QStringList lines = generateKeyPair().publicKeyPEM.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(1).size(), 64);
}

TEST(ASASigningKeyTest, EveryUsableFormOfAP256PrivateKeyIsImported)
{
    const QString pkcs8 = makePrivateKeyPem(KeyForm::pkcs8);
    const QString sec1 = makePrivateKeyPem(KeyForm::sec1);
    ASSERT_TRUE(sec1.startsWith(QLatin1String("-----BEGIN EC PRIVATE KEY-----")));
    const auto scattered = [](const QString &pem) {
        // The body broken into lines of another width, indented, with stray spaces.
        const QString body = bodyOf(pem);
        QString text;
        for (qsizetype at = 0; at < body.size(); at += 40)
            text += QStringLiteral("   ") + body.mid(at, 40) + QStringLiteral(" \n");
        return text;
    };
    const struct {
        const char *name;
        QString text;
        QString source;
    } cases[] = {
        {"PKCS#8 PEM", pkcs8, pkcs8},
        {"SEC 1 PEM", sec1, sec1},
        {"PKCS#8 PEM with text around it", QStringLiteral("my key:\n") + pkcs8 + QStringLiteral("\nthanks"), pkcs8},
        {"PKCS#8 body without markers", bodyOf(pkcs8), pkcs8},
        {"SEC 1 body without markers", bodyOf(sec1), sec1},
        {"PKCS#8 body scattered over lines", scattered(pkcs8), pkcs8},
        {"SEC 1 body scattered, with its markers on the same line",
         QStringLiteral("-----BEGIN EC PRIVATE KEY-----") + scattered(sec1) + QStringLiteral("-----END EC PRIVATE KEY-----"),
         sec1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto pair = importPrivateKey(c.text);
        ASSERT_TRUE(pair);
        rememberSecret(pair->privateKeyPEM.trimmed());
        expectPairOf(*pair, c.source);
    }
}

TEST(ASASigningKeyTest, RefusedPastesAreNamedWithoutAskingForAPassPhrase)
{
    const QString p256 = makePrivateKeyPem();
    const QString rsaPkcs1 = rsaPem(false);
    ASSERT_TRUE(rsaPkcs1.startsWith(QLatin1String("-----BEGIN RSA PRIVATE KEY-----")));
    const QString encrypted = makeEncryptedPrivateKeyPem();
    ASSERT_TRUE(encrypted.startsWith(QLatin1String("-----BEGIN ENCRYPTED PRIVATE KEY-----")));
    const struct {
        const char *name;
        QString text;
        QString message;
    } cases[] = {
        {"the public half", publicPemOf(readPrivate(p256).get()), publicKeyMessage},
        {"an RSA key in PKCS#1", rsaPkcs1, rsaMessage},
        {"an RSA key in PKCS#8", rsaPem(true), notP256Message},
        {"a P-384 key in PKCS#8", makePrivateKeyPem(KeyForm::pkcs8, "P-384"), notP256Message},
        {"a P-384 key in SEC 1", makePrivateKeyPem(KeyForm::sec1, "P-384"), notP256Message},
        {"the body of a P-384 key", bodyOf(makePrivateKeyPem(KeyForm::pkcs8, "P-384")), unreadableMessage},
        {"an encrypted PKCS#8 key", encrypted, notP256Message},
        {"a certificate", certificatePem(), certificateMessage},
        {"prose", QStringLiteral("I think my key is in the downloads folder"), unreadableMessage},
        {"a cut-off PEM", p256.left(p256.size() / 2), notP256Message},
        {"markers alone", QStringLiteral("-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----"), notP256Message},
        {"empty", QString(), unreadableMessage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(importPrivateKey(c.text));
        EXPECT_EQ(classifyPastedKey(c.text), c.message);
    }
    // The labels are matched whatever their case.
    EXPECT_EQ(classifyPastedKey(QStringLiteral("begin rsa private key")), rsaMessage);
}
