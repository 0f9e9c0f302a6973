#pragma once

#include "Model/AppStoreApp.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Services {

// Formulas over a term's search results. `total` is the number of apps the
// search reported; without it the number of results given counts. A negative
// total or rating count counts as 0.

// How crowded the term is, 0…1: 0 without results; else
// 0.3·min(N/200, 1) + 0.5·min(log10(1 + Σ rating counts of the first 10)/7, 1)
// + 0.2·clamp(1 − 0.25·(words − 1), 0, 1).
double competitionScore(const QString &term, const QList<Model::AppStoreApp> &results,
                        std::optional<qint64> total = std::nullopt);

// How hard ranking for the term is, 0…100: 0 without results; else
// round(100·(0.15·min(N/200, 1) + 0.5·min(log10(median rating count of the
// first 10 + 1)/6, 1) + 0.35·min(0.6·name share + 0.15·seller share
// + 0.25·description share, 1))), the shares taken over the first 20 results
// whose name, seller or description holds the term (case-insensitive).
inline constexpr int difficultySampleSize = 20;
int keywordDifficulty(const QString &term, const QList<Model::AppStoreApp> &results,
                      std::optional<qint64> total = std::nullopt);

// Demand guessed from the number of competing apps alone: 0 for a count of 0
// or less, else round(1 + 13·min(count/200, 1)).
int competitionProxyDemand(qint64 count);

} // namespace Velmora::Services
