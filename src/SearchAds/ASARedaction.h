#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Velmora::SearchAds {

// The secrets of one Apple Ads exchange (client secret, access token, private key). An answer that
// echoes one of them is shown with "[redacted]" in its place, so no error text or log line
// carries a secret.
class ASARedaction final
{
public:
    ASARedaction &add(const QString &secret);
    // The key's PEM text whole, and each of its lines long enough to be key material.
    ASARedaction &addPem(const QString &pem);

    QString apply(QString text) const;
    // The body with every secret replaced when it is UTF-8 text; other bytes are left as they are.
    QByteArray apply(const QByteArray &body) const;

private:
    QStringList m_secrets;
};

} // namespace Velmora::SearchAds
