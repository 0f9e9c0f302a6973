#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace Velmora::Model {

// An App Store genre. Id 0 ("Overall") stands for the whole store. The symbol
// is a system symbol name; the views map it to their own icons.
struct AppGenre
{
    int id = 0;
    QString name;
    QString symbol;

    bool operator==(const AppGenre &) const = default;

    // The 25 genres the market screens offer, in display order, "Overall" first.
    static const QList<AppGenre> &all();
};

inline size_t qHash(const AppGenre &genre, size_t seed = 0)
{
    return qHashMulti(seed, genre.id, genre.name, genre.symbol);
}

} // namespace Velmora::Model
