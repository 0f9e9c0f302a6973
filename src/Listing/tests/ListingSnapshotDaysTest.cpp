#include "ListingFixture.h"

#include <ctime>

using namespace Velmora;
using namespace Velmora::Listing;
using namespace Velmora::Listing::Testing;

namespace {

// The whole program lives 13 hours east of UTC, set before anything reads the time zone, so a
// calendar day there and a day in UTC part at 11:00 UTC.
const bool farFromUtc = [] {
    qputenv("TZ", "<+13>-13");
    tzset();
    return true;
}();

class ListingSnapshotDaysTest : public ListingFixture
{
protected:
    void buildAt(const QDate &day, const QTime &localTime)
    {
        const QDateTime target(day, localTime, Qt::LocalTime);
        ASSERT_GE(clock->now().secsTo(target), 0);
        clock->advance(clock->now().secsTo(target));
        ASSERT_TRUE(build(true));
    }
};

TEST_F(ListingSnapshotDaysTest, DaysAreTheUsersCalendarDays)
{
    ASSERT_TRUE(farFromUtc);
    ASSERT_EQ(clock->now().toLocalTime().offsetFromUtc(), 13 * 3600);
    // 23:30 and 00:30 local time fall on one UTC day but on two of the user's days.
    buildAt(QDate(2026, 3, 2), QTime(23, 30));
    buildAt(QDate(2026, 3, 3), QTime(0, 30));
    // 00:10 and 23:50 local time fall on two UTC days but on one of the user's.
    buildAt(QDate(2026, 3, 4), QTime(0, 10));
    const QDateTime lastBuild(QDate(2026, 3, 4), QTime(23, 50), Qt::LocalTime);
    buildAt(QDate(2026, 3, 4), QTime(23, 50));

    reopenWorkspace();
    const auto rows = listing->ratingSnapshots(trackedId, QStringLiteral("us"));
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0)->date().toLocalTime().date(), QDate(2026, 3, 2));
    EXPECT_EQ(rows.at(1)->date().toLocalTime().date(), QDate(2026, 3, 3));
    // The day's row carries the later build (the clock moves on while a build waits its turn).
    EXPECT_EQ(rows.at(2)->date().toLocalTime().date(), QDate(2026, 3, 4));
    EXPECT_GE(rows.at(2)->date(), lastBuild);
}

} // namespace
