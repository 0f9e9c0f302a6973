/*
 * Checks the functions that turn an activity entry into what its row shows: title, detail line,
 * duration, kind of controls, and the shortened detail list of an approval card. They are called
 * directly with entries built by one helper, so no widget, session or event loop is involved. Most
 * expectations sit in tables, where the state decides which of the entry's texts wins.
 */
#include "Views/Assistant/AgentActivityText.h"

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Velmora::Assistant::AgentActivityEntry;
using Velmora::Assistant::AgentApprovalRequest;
using State = AgentActivityEntry::State;

namespace {

// The default detail is present and the default progress absent, so a case without a detail must
// pass nullopt itself. The fixed start time lets the duration test set an end by adding
// milliseconds.
AgentActivityEntry activity(State state, std::optional<QString> detail = QString("detail"),
                            std::optional<QString> progress = std::nullopt)
{
    AgentActivityEntry entry;
    entry.title = "Measure keywords";
    entry.state = state;
    entry.detail = detail;
    entry.progress = progress;
    entry.startedAt = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    return entry;
}

} // namespace

TEST(AgentActivityTextTest, TitleAndDetailLineFollowTheState)
{
    // Progress counts only while running, and the detail stands in when there is none. A failure's
    // own message replaces both, which is why that case carries a detail and a progress that must
    // not appear. Declined changes the title but keeps the detail.
    const struct
    {
        const char *name;
        AgentActivityEntry entry;
        const char *title;
        std::optional<QString> detail;
    } cases[] = {
        {"running shows progress", activity(State::running(), "detail", "3 of 9"), "Measure keywords", "3 of 9"},
        {"running without progress shows detail", activity(State::running()), "Measure keywords", "detail"},
        {"running with neither", activity(State::running(), std::nullopt), "Measure keywords", std::nullopt},
        {"failed shows its message", activity(State::failed("No network."), "detail", "1 of 2"), "Measure keywords",
         "No network."},
        {"declined keeps the detail", activity(State::declined(), "detail", "1 of 2"), "Declined", "detail"},
        {"done shows detail not progress", activity(State::done(), "detail", "1 of 2"), "Measure keywords", "detail"},
        {"awaiting shows detail", activity(State::awaitingApproval()), "Measure keywords", "detail"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(activityTitle(c.entry), QString(c.title)) << c.name;
        EXPECT_EQ(activityDetailLine(c.entry), c.detail) << c.name;
    }
}

TEST(AgentActivityTextTest, DurationShowsWholeSecondsFromOneAndAHalf)
{
    // Seconds are cut, not rounded: 1500 ms gives 1s and 12900 ms gives 12s. Below 1500 ms there
    // is no text, and 60000 ms stays 60s rather than turning into minutes.
    const struct
    {
        std::optional<qint64> millis;
        std::optional<QString> text;
    } cases[] = {{std::nullopt, std::nullopt}, {1400, std::nullopt}, {1499, std::nullopt},
                 {1500, "1s"}, {12900, "12s"}, {60000, "60s"}};
    for (const auto &c : cases) {
        AgentActivityEntry entry = activity(State::done());
        // Without a value the entry keeps no finish time, which must give no text even though its
        // state is done.
        if (c.millis)
            entry.finishedAt = entry.startedAt.addMSecs(*c.millis);
        EXPECT_EQ(activityDurationText(entry), c.text) << c.millis.value_or(-1);
    }
}

TEST(AgentActivityTextTest, ControlsUnderTheHeaderFollowStateToolKindAndRequest)
{
    // An entry waiting for approval but holding no request has nothing to show for an ordinary
    // tool, while an ads tool gets its buttons regardless.
    AgentActivityEntry waiting = activity(State::awaitingApproval());
    EXPECT_EQ(activityControls(waiting, false), ActivityControls::none);
    EXPECT_EQ(activityControls(waiting, true), ActivityControls::adsButtons);
    // With a request present the ordinary tool gets the card, but the ads kind still takes
    // precedence over it.
    waiting.approval = AgentApprovalRequest{"Delete 3 keywords", {}, true, std::nullopt};
    EXPECT_EQ(activityControls(waiting, false), ActivityControls::approvalCard);
    EXPECT_EQ(activityControls(waiting, true), ActivityControls::adsButtons);

    for (State state : {State::running(), State::done(), State::declined(), State::failed("x")}) {
        // The copy keeps its approval request, so this shows that a leftover request brings up no
        // controls once the state has moved on.
        AgentActivityEntry other = waiting;
        other.state = state;
        EXPECT_EQ(activityControls(other, false), ActivityControls::none);
        EXPECT_EQ(activityControls(other, true), ActivityControls::none);
    }
}

TEST(AgentActivityTextTest, ApprovalCardShowsTenDetailsThenACount)
{
    QStringList eleven;
    for (int n = 1; n <= 11; ++n)
        eleven << QString("detail %1").arg(n);
    // Exactly ten details fit without a count line; the eleventh is replaced by "and 1 more"
    // instead of being shown.
    const ApprovalDetailLines ten = approvalDetailLines(eleven.mid(0, 10));
    EXPECT_EQ(ten.shown, eleven.mid(0, 10));
    EXPECT_FALSE(ten.more);
    const ApprovalDetailLines more = approvalDetailLines(eleven);
    EXPECT_EQ(more.shown, eleven.mid(0, 10));
    EXPECT_EQ(more.more, QString("and 1 more"));
    EXPECT_TRUE(approvalDetailLines({}).shown.isEmpty());
}
