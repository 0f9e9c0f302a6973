/*
 * Drives two rows of the real panel whose proposals look the same, and checks that a click acts on
 * the clicked row's own change. The tests propose two changes in one turn, build the panel on the
 * session, and find a row's buttons by way of its call id. The campaigns object holds one pending
 * change at a time, here the later one, so sending from the earlier row must fail while the later
 * row still works. Outcomes are read from the activity's state, from the pending change and from
 * the PUT requests that the fake server recorded.
 */
#include "Assistant/tests/AgentAdsBench.h"

#include "Views/Assistant/ActivityRow.h"
#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/AgentPanel.h"
#include "Views/Assistant/ApprovalCard.h"
#include "Views/Kit/testing/TestWorkspace.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Assistant;
using namespace Velmora::Assistant::Testing;
using State = AgentActivityEntry::State;

// Two proposals for campaign "Brand" that read alike ("Update campaign Brand": its status, then
// its daily cap), each on its own row of the panel, against the fake Apple Ads server.
class AdsChangeRowsTest : public AgentAdsBench
{
protected:
    // Widgets queued with deleteLater are destroyed first, because plain event processing may
    // leave them waiting. The workspace follows while the bench objects it was built on still
    // stand, and the base class is torn down last.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        testWorkspace.reset();
        AgentAdsBench::TearDown();
    }
    AgentPanelSources panelSources()
    {
        // The workspace is made on the first call and reused afterwards. It gets raw pointers to
        // the bench's objects, so it must be dropped before they are.
        if (!testWorkspace)
            testWorkspace = std::make_unique<Velmora::Views::Testing::TestWorkspace>(
                *store, Velmora::Views::Testing::TestWorkspace::Parts{nullptr, nullptr, asa.get(), campaigns.get(),
                                                                      defaults()});
        // The panel learns through this callback whether a tool name belongs to the ads kind; an
        // unknown name gives false.
        return {testWorkspace->workspace(), defaults(), [this](const QString &name) {
                    const std::optional<AgentTool> tool = tools.tool(name);
                    return tool && tool->kind == AgentTool::Kind::ads;
                }};
    }
    AdsChangeButtons *buttonsOf(AgentPanel &panel, const QString &callId)
    {
        // The activity for the call id must exist, but a null result is a normal answer when the
        // row, its activity part or its buttons are absent.
        AgentEntryView *row = panel.row(activity(callId)->id);
        return row && row->activityRow() ? row->activityRow()->adsButtons() : nullptr;
    }

    std::unique_ptr<Velmora::Views::Testing::TestWorkspace> testWorkspace;
};

TEST_F(AdsChangeRowsTest, TheEarlierRowSendsNothingAndTheLaterSendsItsChangeOnceOnADoubleClick)
{
    AgentSession &agent = proposeInOneTurn(2);
    AgentPanel panel(agent, panelSources());
    // Equal summaries are the premise of the test: the text alone cannot tell which change a row
    // would send.
    ASSERT_EQ(proposed.at(0).summary, proposed.at(1).summary);
    AdsChangeButtons *first = buttonsOf(panel, QStringLiteral("p1"));
    AdsChangeButtons *second = buttonsOf(panel, QStringLiteral("p2"));
    ASSERT_TRUE(first && second);

    QTest::mouseClick(first->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("p1"))->state.kind == State::Kind::failed; }));
    EXPECT_EQ(puts(), 0);
    AgentEntryView *firstRow = panel.row(activity(QStringLiteral("p1"))->id);
    EXPECT_EQ(firstRow->activityRow()->detailLabel()->toolTip(),
              QStringLiteral("Superseded by a later change, so it was not sent"));
    EXPECT_EQ(firstRow->activityRow()->adsButtons(), nullptr) << "the row no longer waits";

    // A double click followed by one more click gives the button several chances to send again.
    // Waiting for both the done state and the end of sending lets a started request finish before
    // the PUTs are counted.
    QTest::mouseDClick(second->sendButton(), Qt::LeftButton);
    QTest::mouseClick(second->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return activity(QStringLiteral("p2"))->state == State::done(); }));
    ASSERT_TRUE(waitUntil([&] { return !campaigns->isSending(); }));
    EXPECT_EQ(puts(), 1);
    const QList<Support::RecordedRequest> requests = fake.apiRequests();
    const auto put = std::find_if(requests.cbegin(), requests.cend(),
                                  [](const Support::RecordedRequest &request) { return request.method == "PUT"; });
    ASSERT_NE(put, requests.cend());
    EXPECT_EQ(SearchAds::Testing::parsedBody(*put), proposed.at(1).request.body) << "the change the row shows";
}

TEST_F(AdsChangeRowsTest, DiscardOnAnEarlierRowLeavesTheLaterChangePending)
{
    AgentSession &agent = proposeInOneTurn(2);
    AgentPanel panel(agent, panelSources());
    QTest::mouseClick(buttonsOf(panel, QStringLiteral("p1"))->discardButton(), Qt::LeftButton);
    // Declining takes effect within the click, so no wait is needed here.
    EXPECT_EQ(activity(QStringLiteral("p1"))->state, State::declined());
    ASSERT_TRUE(campaigns->pending());
    EXPECT_EQ(campaigns->pending()->id, proposed.at(1).id);
    QTest::mouseClick(buttonsOf(panel, QStringLiteral("p2"))->discardButton(), Qt::LeftButton);
    EXPECT_FALSE(campaigns->pending());
    EXPECT_EQ(puts(), 0);
}
