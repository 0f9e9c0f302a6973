#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Velmora::Services {

// Failure of an App Store request: the address could not be built, the host
// could not be reached, the service answered with a failing status, or its
// reply could not be read.
struct iTunesError final : std::exception {
    enum class Kind { badURL, transport, http, decoding };

    Kind kind = Kind::decoding;
    QString detail; // transport: what went wrong on the way
    int status = 0; // http: the status the service answered with

    static iTunesError badURL();
    static iTunesError transport(const QString &detail);
    static iTunesError http(int status);
    static iTunesError decoding();

    // The readable text shown to users and written to logs.
    QString description() const;
    const char *what() const noexcept override;

    bool operator==(const iTunesError &other) const
    {
        return kind == other.kind && detail == other.detail && status == other.status;
    }

private:
    static iTunesError make(Kind kind, const QString &detail, int status);
    QByteArray m_what; // description() as UTF-8, kept alive for what()
};

} // namespace Velmora::Services
