#pragma once

#include <QString>

#include <optional>

namespace Velmora::SearchAds {

// The P-256 pair that signs Apple Ads requests, as text: the private half as PKCS#8 PEM (for the
// keyring only) and the public half as SubjectPublicKeyInfo PEM (for the user to hand to Apple).
struct ASAKeyPair
{
    QString privateKeyPEM;
    QString publicKeyPEM;
};

// A new pair whose public point has the smaller of the two possible y coordinates, so that it can
// be sent as its x coordinate alone. Throws std::runtime_error when OpenSSL cannot make one.
ASAKeyPair generateKeyPair();

// A pasted private key: a PKCS#8 or SEC 1 PEM block, else the bare Base64 body of one (lines of
// any width, indented, marker lines optional). None unless it is an unencrypted P-256 key; a
// pass phrase is never asked for.
std::optional<ASAKeyPair> importPrivateKey(const QString &text);

// Why a paste that importPrivateKey() refused is not a usable key, for the user.
QString classifyPastedKey(const QString &text);

} // namespace Velmora::SearchAds
