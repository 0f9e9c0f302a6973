#pragma once

#include <QString>

#include <exception>
#include <string>

namespace Velmora::Services {

// Why a request to the shared cache service did not succeed. The detail never holds a token or key.
struct CacheServiceError : std::exception {
    enum class Kind {
        notConfigured, // no usable base URL
        unauthorized,  // no device registration, key or nonce could be had
        transport,     // network failure or time-out
        http,          // an answer outside 200-299
    };

    CacheServiceError(Kind kind, QString detail, int status = 0)
        : kind(kind), detail(std::move(detail)), status(status), m_what(this->detail.toStdString())
    {
    }

    Kind kind;
    QString detail;
    int status = 0;

    const char *what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

} // namespace Velmora::Services
