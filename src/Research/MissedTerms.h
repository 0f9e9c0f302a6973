#pragma once

#include "Model/AppKeywordRank.h"
#include "Model/AppStoreApp.h"

#include <QList>
#include <QSet>
#include <QString>

namespace Velmora::Research {

// Most terms a sweep keeps among those the app does not rank for.
inline constexpr int maxMissedTerms = 15;

// Whether one app owns the term's results: at least 3 results, the first one's name contains the
// term (case aside) and it has at least 20 times the median rating count of the first ten.
bool isDominatedTerm(const QString &term, const QList<Model::AppStoreApp> &results);

// Whether at least 4 in 10 of the first ten results are of the genre (exact name); no results or no
// genre fit.
bool fitsAppCategory(const QList<Model::AppStoreApp> &results, const QString &genre);

// The room a missed term leaves: round(√(popularity × (100 − difficulty))), −1 when either figure
// is unknown (negative).
int missedTermOpportunity(const Model::AppKeywordRank &entry);

// True when missed entry `a` is listed before `b`: ordinary gaps, then hard ones (difficulty 70 or
// more), then dominated terms, then off-category ones, each group by opportunity, highest first.
bool missedTermOrder(const Model::AppKeywordRank &a, const Model::AppKeywordRank &b, const QSet<QString> &dominated,
                     const QSet<QString> &offCategory);

// Adds a missed entry, puts the list in that order (equal entries keep their order) and drops the
// weakest past the most kept.
void insertMissedTerm(QList<Model::AppKeywordRank> &missed, Model::AppKeywordRank entry,
                      const QSet<QString> &dominated, const QSet<QString> &offCategory);

} // namespace Velmora::Research
