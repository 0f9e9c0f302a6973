#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace Velmora::Model {

// An App Store storefront. Identity is the code; two values are equal when all
// three fields are.
struct Country
{
    QString code; // two letters, lower case in the table
    QString name; // English display name
    qint64 storefrontId = 0;

    bool operator==(const Country &) const = default;

    // The fixed table of 51 storefronts, "us" first and "nz" last.
    static const QList<Country> &all();

    // The table entry whose code equals the given code lower-cased; for an
    // unknown code a Country with the code unchanged, the code upper-cased as
    // name and the US storefront id. Never fails.
    static Country lookup(const QString &code);

    // The flag emoji of a code: each letter A-Z of the upper-cased code becomes
    // its regional-indicator symbol, other characters are skipped; the white
    // flag when no letter remains. Never fails.
    static QString flag(const QString &code);

    // True for exactly two ASCII letters. Codes end up in request paths and
    // cache keys, so anything else must be refused where a code enters.
    static bool isWellFormedCode(const QString &code);
};

inline size_t qHash(const Country &country, size_t seed = 0)
{
    return qHashMulti(seed, country.code, country.name, country.storefrontId);
}

} // namespace Velmora::Model
