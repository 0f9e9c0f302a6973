#pragma once

#include "Model/AppKeywordRank.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Research {

// Where a sweep's missed terms are cached beside its found ones.
QString missedKey(const QString &sweepKey);
// The workspace store's per-app key of an app in a given storefront ("<trackId>-<code>"), for a
// sweep that stays in the storefront it began in whatever is selected meanwhile.
QString appKeyIn(qint64 trackId, const QString &countryCode);
// The cache key of an app's subtitle in a storefront: "sub|<code>|<trackId>".
QString subtitleKey(qint64 trackId, const QString &countryCode);

QJsonValue encodeRanks(const QList<Model::AppKeywordRank> &ranks);
// None for no value or one that is not a list of standings.
std::optional<QList<Model::AppKeywordRank>> decodeRanks(const std::optional<QJsonValue> &value);

} // namespace Velmora::Research
