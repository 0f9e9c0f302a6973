/*
 * Finds an app's place in a page of results and turns pages into JSON and back. There are two
 * writers, one building a JSON object and one appending text directly, and a single reader for
 * both forms. A key or field changed in one of the three has to change in the others. Writing does
 * no checks; reading throws a decoding error on a malformed page.
 */
#include "Services/RankedPage.h"

#include "Services/AppStoreAppJson.h"
#include "Services/iTunesError.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace Velmora::Services {

qint64 RankedPage::position(qint64 trackId) const
{
    // A filled id list decides alone: with ids 7 and 9, position(9) is 2, and an id missing from
    // it gives 0 even if its record is in apps.
    if (!rankedIDs.isEmpty()) {
        const qsizetype index = rankedIDs.indexOf(trackId);
        return index < 0 ? 0 : index + 1;
    }
    for (qsizetype index = 0; index < apps.size(); ++index) {
        if (apps[index].trackId == trackId)
            return index + 1;
    }
    return 0;
}

QJsonObject encodeRankedPage(const RankedPage &page)
{
    QJsonArray apps;
    for (const Model::AppStoreApp &app : page.apps)
        apps.append(encodeAppStoreApp(app));
    QJsonArray ids;
    for (qint64 id : page.rankedIDs)
        ids.append(id);
    return QJsonObject{{QStringLiteral("total"), page.total},
                       {QStringLiteral("apps"), apps},
                       {QStringLiteral("rankedIDs"), ids}};
}

QByteArray encodeRankedPageText(const RankedPage &page)
{
    QByteArray out;
    // Only an estimate to spare repeated growth. Text sizes count UTF-16 units, not bytes, so the
    // output may exceed it and the array then grows as usual.
    qsizetype expected = 64 + 24 * page.rankedIDs.size();
    for (const Model::AppStoreApp &app : page.apps)
        expected += 640 + app.description.size() + app.releaseNotes.size();
    out.reserve(expected);
    // Keys appear in this order, while QJsonObject sorts its own, so the two forms match as JSON
    // but not byte for byte.
    out += "{\"total\":" + QByteArray::number(page.total) + ",\"apps\":[";
    for (qsizetype i = 0; i < page.apps.size(); ++i) {
        if (i > 0)
            out += ',';
        appendAppStoreAppJson(out, page.apps[i]);
    }
    out += "],\"rankedIDs\":[";
    for (qsizetype i = 0; i < page.rankedIDs.size(); ++i) {
        if (i > 0)
            out += ',';
        out += QByteArray::number(page.rankedIDs[i]);
    }
    out += "]}";
    return out;
}

RankedPage decodeRankedPage(const QJsonObject &object)
{
    const QJsonValue total = object.value(QLatin1String("total"));
    const QJsonValue apps = object.value(QLatin1String("apps"));
    const QJsonValue ids = object.value(QLatin1String("rankedIDs"));
    if (!total.isDouble() || !std::isfinite(total.toDouble()) || !apps.isArray())
        throw iTunesError::decoding();
    // The id list may be missing or null; toArray then gives an empty array and the loop below
    // adds nothing.
    if (!ids.isUndefined() && !ids.isNull() && !ids.isArray())
        throw iTunesError::decoding();

    RankedPage page;
    // Clamped before rounding, because llround has no defined result beyond its range and qint64
    // ends near 9.22e18. A total of -5 becomes 0 and 12.6 becomes 13.
    page.total = static_cast<qint64>(std::llround(std::clamp(total.toDouble(), 0.0, 9.0e18)));
    for (const QJsonValue &app : apps.toArray()) {
        if (!app.isObject())
            throw iTunesError::decoding();
        page.apps.append(decodeAppStoreApp(app.toObject()));
    }
    for (const QJsonValue &id : ids.toArray()) {
        if (!id.isDouble() || !std::isfinite(id.toDouble()))
            throw iTunesError::decoding();
        // The same clamp, but open to negative ids, which are kept and not raised to 0.
        page.rankedIDs.append(static_cast<qint64>(std::llround(std::clamp(id.toDouble(), -9.0e18, 9.0e18))));
    }
    return page;
}

} // namespace Velmora::Services
