#pragma once

#include "Listing/ListingCheck.h"

#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Listing {

// The grade of the store page from its checks, 0…100: each assessed check (verdict not unknown)
// weighs 1 for a pass, 0.45 for a warning and 0 for a failure, averaged. None when no check is
// assessed.
std::optional<int> listingScore(const QList<CheckVerdict> &verdicts);
std::optional<int> listingScore(const QList<ListingCheck> &checks);

// The note comparing the page's grade with the overall score, when the two tell different stories.
std::optional<QString> listingBalanceNote(std::optional<int> listingScore, int overallScore);

} // namespace Velmora::Listing
