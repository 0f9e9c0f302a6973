#pragma once

#include "Model/AppStoreApp.h"

#include <QJsonObject>
#include <QList>

namespace Velmora::Services {

// One page of search or chart results. Charts are kept with `rankedIDs` empty.
struct RankedPage {
    qint64 total = 0;
    QList<Model::AppStoreApp> apps; // the leading records, in ranking or chart order
    QList<qint64> rankedIDs;        // App Store ids of all results in rank order; may be empty

    // 1-based place of the id in `rankedIDs` when that list is not empty, else
    // in `apps`; 0 when absent.
    qint64 position(qint64 trackId) const;

    bool operator==(const RankedPage &) const = default;
};

// JSON form under the keys "total", "apps" and "rankedIDs".
QJsonObject encodeRankedPage(const RankedPage &page);
// The JSON text of encodeRankedPage(page), written directly (what the derived cache stores of a search).
QByteArray encodeRankedPageText(const RankedPage &page);
// Throws iTunesError (decoding) when the object is not a page.
RankedPage decodeRankedPage(const QJsonObject &object);

} // namespace Velmora::Services
