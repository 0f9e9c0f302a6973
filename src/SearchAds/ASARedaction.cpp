/*
 * Replaces registered secrets in text with a fixed marker. Secrets are collected first through the
 * chainable add calls, and apply then works on a copy of the list, leaving the object unchanged
 * and reusable. The byte version goes through decoded text.
 */
#include "SearchAds/ASARedaction.h"

#include <QStringDecoder>

#include <algorithm>

namespace Velmora::SearchAds {

namespace {

const QString marker = QStringLiteral("[redacted]");
// Shorter pieces could be ordinary words of an answer.
constexpr qsizetype shortestSecret = 12;

} // namespace

ASARedaction &ASARedaction::add(const QString &secret)
{
    const QString trimmed = secret.trimmed();
    // Length is measured after trimming, and a secret already listed is skipped together with its
    // escaped form.
    if (trimmed.size() >= shortestSecret && !m_secrets.contains(trimmed)) {
        m_secrets.append(trimmed);
        // JSON may write "/" as "\/".
        if (trimmed.contains(u'/'))
            m_secrets.append(QString(trimmed).replace(u'/', QStringLiteral("\\/")));
    }
    return *this;
}

ASARedaction &ASARedaction::addPem(const QString &pem)
{
    add(pem);
    // Lines are added singly too, so a part of the key quoted alone is still matched. The dashed
    // header and footer are left out because they hold no key material.
    for (const QString &line : pem.split(u'\n')) {
        if (!line.trimmed().startsWith(QLatin1String("-----")))
            add(line);
    }
    return *this;
}

QString ASARedaction::apply(QString text) const
{
    // Longest first, so a whole key goes before one of its lines.
    QStringList secrets = m_secrets;
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(secrets))
        text.replace(secret, marker);
    return text;
}

QByteArray ASARedaction::apply(const QByteArray &body) const
{
    if (m_secrets.isEmpty())
        return body;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(body);
    if (decoder.hasError())
        return body;
    return apply(text).toUtf8();
}

} // namespace Velmora::SearchAds
