#pragma once

#include <QString>

#include <exception>
#include <string>

namespace Velmora::SearchAds {

// The failures of the Apple Ads client, each with the text the user sees.
class ASAError final : public std::exception
{
public:
    enum class Kind { auth, http, invalidKey, decoding, notConfigured };

    // The token request was refused or its answer held no token.
    static ASAError auth(QString message);
    // A request URL could not be formed (status 0, "bad url"), or Apple Ads answered outside 200…299.
    static ASAError http(int status, QString body);
    // The private key could not be read from its PEM text.
    static ASAError invalidKey();
    // An answer could not be decoded.
    static ASAError decoding();
    // A read found no ad account to act for.
    static ASAError notConfigured();

    Kind kind() const { return m_kind; }
    // The message of `auth`.
    QString message() const { return m_text; }
    // The status and body of `http`.
    int status() const { return m_status; }
    QString body() const { return m_text; }

    QString errorDescription() const;
    const char *what() const noexcept override;

    bool operator==(const ASAError &other) const
    {
        return m_kind == other.m_kind && m_status == other.m_status && m_text == other.m_text;
    }

private:
    ASAError(Kind kind, int status, QString text);

    Kind m_kind;
    int m_status = 0;
    QString m_text;
    mutable std::string m_what;
};

// The user-facing text of any failure of an Apple Ads call: an ASAError's description, a transport
// failure's detail, else what() of the exception.
QString describeFailure(const std::exception &error);

} // namespace Velmora::SearchAds
