#pragma once

#include "Research/RankingScanStore.h"

namespace Velmora::Research {

class MonetizationStore;

// The monetization store as the money a sweep follows: a term counts as held when the store has its
// summary, and loading it reads the summary (joining a read already under way). The store must
// outlive the sweep store.
RankingScanMoney rankingScanMoney(MonetizationStore &monetization);

} // namespace Velmora::Research
