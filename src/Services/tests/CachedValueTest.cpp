#include "Services/CachedValue.h"

#include <gtest/gtest.h>

using Velmora::Services::CachedValue;
using Velmora::Services::freshCachedValue;

namespace {

struct FreshnessCase {
    const char *name;
    qint64 ageMs; // now − date
    bool fresh;
};

TEST(CachedValueTest, FreshOnlyWhileYoungerThanTheMaximumAge)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    const double maxAge = 3600;
    const FreshnessCase cases[] = {
        {"just stored", 0, true},
        {"one millisecond short of the maximum", 3'599'999, true},
        {"exactly the maximum", 3'600'000, false},
        {"past the maximum", 3'600'001, false},
        {"dated in the future", -86'400'000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<CachedValue<int>> entry = CachedValue<int>{now.addMSecs(-c.ageMs), 7};
        const auto value = freshCachedValue(entry, maxAge, now);
        EXPECT_EQ(value.has_value(), c.fresh);
        if (value) {
            EXPECT_EQ(*value, 7);
        }
    }
}

TEST(CachedValueTest, NoEntryOrNoDateIsNeverFresh)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    EXPECT_FALSE(freshCachedValue(std::optional<CachedValue<int>>{}, 3600, now));
    EXPECT_FALSE(freshCachedValue(std::optional<CachedValue<int>>(CachedValue<int>{QDateTime(), 1}), 3600, now));
}

} // namespace
