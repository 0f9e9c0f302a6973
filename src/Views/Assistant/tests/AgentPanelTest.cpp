/*
 * Checks the panel's size and scroll rules as plain functions, then a whole panel against a real
 * session fed by queued provider replies. The usual path is to queue replies, make the session,
 * build the panel on it, send a message and wait until the turn has finished. Replies are used up
 * in order, so they must be queued before the turn that needs them. Rows are looked up by entry
 * id, which shows whether a widget was kept, replaced or removed. Slow replies hold a turn open
 * for the checks that need it running.
 */
#include "AssistantViewsBench.h"

#include "Views/Assistant/AgentComposer.h"
#include "Views/Assistant/AgentComposerField.h"
#include "Views/Assistant/AgentEmptyState.h"
#include "Views/Assistant/AgentEntryView.h"
#include "Views/Assistant/AgentMarks.h"
#include "Views/Assistant/AgentPanelParts.h"

#include <QLabel>

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Assistant;
using namespace Velmora::Assistant::Testing;

TEST(AgentPanelSizeTest, StoredSizePlusDragIsHeldBetweenTheMinimumAndWhatTheAreaLeaves)
{
    // Stored size plus drag is limited to the area less 40 across and 108 down, then raised to at
    // least 360 by 380. An area of 600 by 500 allows 560 by 392, and 460 by 668 allows exactly 420
    // by 560. In the 300 by 200 area the two limits conflict and the minimum wins, so the panel is
    // larger than its area.
    const struct
    {
        const char *name;
        QSizeF stored, drag, bounds;
        QSize shown;
    } cases[] = {
        {"first opening", {420, 560}, {0, 0}, {1400, 900}, {420, 560}},
        {"area just large enough", {420, 560}, {0, 0}, {460, 668}, {420, 560}},
        {"area of 600 by 500 caps", {900, 900}, {0, 0}, {600, 500}, {560, 392}},
        {"area of 600 by 500 floors", {100, 100}, {0, 0}, {600, 500}, {360, 380}},
        {"tiny area keeps the minimum", {420, 560}, {0, 0}, {300, 200}, {360, 380}},
        {"drag left 50 and up 30", {420, 560}, {50, 30}, {1400, 900}, {470, 590}},
        {"drag that would shrink below", {420, 560}, {-200, -300}, {1400, 900}, {360, 380}},
        {"halves round away from zero", {420.5, 560.4}, {0, 0}, {1400, 900}, {421, 560}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AgentPanelSize::shown(c.stored, c.drag, c.bounds), c.shown) << c.name;
}

TEST(AgentPanelSizeTest, OnlyAMoveOfTheOffsetAloneDecidesWhetherTheTranscriptFollowsItsEnd)
{
    // The three numbers are offset, content height and viewport height: 600 + 400 = 1000, so this
    // sample lies exactly at the end. Offset 576 is 24 away and still pinned, while 575 is 25 away
    // and lets go. When the content or viewport height changes as well, the old answer stands even
    // if the offset moved, because such a move need not come from the user.
    const ScrollSample atEnd{600, 1000, 400};
    const struct
    {
        const char *name;
        ScrollSample next;
        bool pinnedBefore;
        bool pinnedAfter;
    } cases[] = {
        {"scrolled up by 24 stays pinned", {576, 1000, 400}, true, true},
        {"scrolled up by 25 lets go", {575, 1000, 400}, true, false},
        {"scrolled back within 24 pins again", {590, 1000, 400}, false, true},
        {"content grew: unchanged (pinned)", {600, 1400, 400}, true, true},
        {"content grew: unchanged (let go)", {100, 1400, 400}, false, false},
        {"panel resized: unchanged", {100, 1000, 300}, true, true},
        {"same sample: unchanged", atEnd, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pinnedToBottom(atEnd, c.next, c.pinnedBefore), c.pinnedAfter) << c.name;
}

TEST(AgentPanelPartsTest, GripIsTwoNestedCornersPointingToTheTopLeft)
{
    const QPainterPath path = resizeGripPath(QRectF(0, 0, 100, 100));
    // A wrong count must stop the test here, before the loop reads elements by index.
    ASSERT_EQ(path.elementCount(), 6);
    // The first three points draw the outer corner, with arms 55 long from the top left. The other
    // three draw the inner corner at 34, 34, with arms reaching the right and bottom edges.
    const QList<QPointF> points{{0, 55}, {0, 0}, {55, 0}, {34, 100}, {34, 34}, {100, 34}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(QPointF(path.elementAt(i)), points.at(i)) << i;
}

class AgentPanelTest : public Views::Testing::AssistantViewsBench
{
};

TEST_F(AgentPanelTest, RowsAreMadeOncePerEntryAndKeptAcrossRevisions)
{
    serveProvider(QStringLiteral("anthropic"));
    reply(QStringLiteral("# Plan\n\nFirst answer."));
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    // The panel is not shown in this test, so isVisible would be false for its children.
    // isVisibleTo asks whether a child would appear if the panel did.
    EXPECT_TRUE(panel.emptyState()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.newConversationButton()->isVisibleTo(&panel));

    session.send(QStringLiteral("What now?"));
    ASSERT_TRUE(finished());
    ASSERT_EQ(session.entries().size(), 2);
    const QUuid userId = entryId(session.entries().at(0));
    const QUuid replyId = entryId(session.entries().at(1));
    AgentEntryView *userRow = panel.row(userId);
    AgentEntryView *replyRow = panel.row(replyId);
    ASSERT_TRUE(userRow && replyRow);
    // One row for the user's message and one for the reply. A row rebuilt while the text streamed
    // in would push this count higher.
    EXPECT_EQ(panel.rowsBuilt(), 2) << "every revision of the streamed reply reused its row";
    EXPECT_FALSE(panel.emptyState()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.newConversationButton()->isVisibleTo(&panel));
    EXPECT_FALSE(replyRow->typingDots()->isVisibleTo(replyRow));

    reply(QStringLiteral("Second answer."));
    session.send(QStringLiteral("And then?"));
    ASSERT_TRUE(finished());
    // The same pointers after a second turn prove that the old rows were kept, and the count of 4
    // adds just the two new entries.
    EXPECT_EQ(panel.row(userId), userRow);
    EXPECT_EQ(panel.row(replyId), replyRow);
    EXPECT_EQ(panel.rowsBuilt(), 4);

    panel.startNewConversation();
    EXPECT_TRUE(session.entries().isEmpty());
    // Emptying the conversation also removes its rows, so the pointers taken above must not be
    // used from here on.
    EXPECT_EQ(panel.row(userId), nullptr);
    EXPECT_TRUE(panel.emptyState()->isVisibleTo(&panel));
    EXPECT_FALSE(panel.newConversationButton()->isVisibleTo(&panel));
}

TEST_F(AgentPanelTest, ThinkingRowShowsOnlyUnderAUserMessageWhileTheTurnWaits)
{
    serveProvider(QStringLiteral("anthropic"));
    // The reply comes in slow pieces, so the turn is caught before its first word.
    replies.push_back(sseReply(events(QStringLiteral("Done.")), Cut::wholeEvents, 150ms));
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    EXPECT_FALSE(panel.thinkingRow()->isVisibleTo(&panel));
    session.send(QStringLiteral("Hi"));
    // No event has been processed since the send, so the row must appear as a direct result of the
    // session's change.
    EXPECT_TRUE(session.isThinking());
    EXPECT_TRUE(panel.thinkingRow()->isVisibleTo(&panel));
    ASSERT_TRUE(finished());
    EXPECT_FALSE(panel.thinkingRow()->isVisibleTo(&panel));
}

TEST_F(AgentPanelTest, OnlyTheLatestFailureOffersTryAgainAndOnlyWhileNothingRuns)
{
    serveProvider(QStringLiteral("anthropic"));
    // Two failing replies followed by a good one: each of the first two turns ends in a notice,
    // and the third reply is left for the retry.
    replies.push_back(Support::FakeReply::json("{}", 503));
    replies.push_back(Support::FakeReply::json("{}", 503));
    reply(QStringLiteral("Fine now."));
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    // The row must exist, since its pointer is used unchecked; visibility is asked relative to the
    // row because the panel is not on screen.
    const auto retryShown = [&](const QUuid &notice) {
        return panel.row(notice)->retryButton()->isVisibleTo(panel.row(notice));
    };
    session.send(QStringLiteral("First"));
    ASSERT_TRUE(finished());
    const QUuid first = entryId(session.entries().last());
    EXPECT_TRUE(retryShown(first));
    session.send(QStringLiteral("Second"));
    EXPECT_FALSE(retryShown(first)); // a turn runs
    ASSERT_TRUE(finished());
    const QUuid second = entryId(session.entries().last());
    // The first notice stays hidden although the session is idle again, because a later failure
    // has taken over the offer.
    EXPECT_FALSE(retryShown(first));
    EXPECT_TRUE(retryShown(second));

    // Trying again removes the notice it started from and puts the new reply at the end. The older
    // notice stays in the transcript without regaining its button.
    panel.row(second)->retryButton()->click();
    ASSERT_TRUE(finished());
    EXPECT_FALSE(retryShown(first));
    EXPECT_EQ(panel.row(second), nullptr);
    EXPECT_EQ(std::get<AgentReplyEntry>(session.entries().last()).markdown, QStringLiteral("Fine now."));
}

TEST_F(AgentPanelTest, AChipSendsItsTextAsTheUsersMessage)
{
    serveProvider(QStringLiteral("anthropic"));
    reply(QStringLiteral("Here."));
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    const QList<PromptChip *> chips = panel.emptyState()->chips();
    // The count is checked first because the test goes on to use the third chip.
    ASSERT_EQ(chips.size(), 3);
    EXPECT_EQ(panel.emptyState()->titleLabel()->text(), QStringLiteral("Ask about any app or market"));
    chips.at(2)->click();
    // The user's entry is there as soon as the click returns, before the provider has answered.
    ASSERT_FALSE(session.entries().isEmpty());
    const auto *user = std::get_if<AgentUserEntry>(&session.entries().first());
    ASSERT_TRUE(user);
    EXPECT_EQ(user->text, QStringLiteral("What should I look at first?"));
    // The turn is run to its end so that it is not still waiting for its reply when the panel and
    // session go away.
    ASSERT_TRUE(finished());
}

TEST_F(AgentPanelTest, EmptyStateFollowsTheSelectedApp)
{
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    // The app is added and selected after the panel was built, so the title and chips have to be
    // refreshed in place. Nothing is sent, which is why no provider is set up.
    Model::TrackedApp *app = addApp(42, QStringLiteral("Tally"));
    store->setSelectedApp(app);
    EXPECT_EQ(panel.emptyState()->titleLabel()->text(), QStringLiteral("Ask about Tally"));
    ASSERT_EQ(panel.emptyState()->chips().size(), 3);
    EXPECT_EQ(panel.emptyState()->chips().first()->text(), QStringLiteral("Find keywords worth tracking for Tally"));
}

TEST_F(AgentPanelTest, GripDragShowsTheNewSizeAndStoresItOnlyAtTheEnd)
{
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    panel.setBounds(QSizeF(1400, 900));
    EXPECT_EQ(panel.size(), QSize(420, 560));

    // A move shorter than 10 does not start resizing.
    QTest::mousePress(panel.grip(), Qt::LeftButton, {}, QPoint(10, 10));
    // From the press at 10, 10 this is 6 across and 4 up, a distance of about 7.2 and so under the
    // threshold.
    QMouseEvent shortMove(QEvent::MouseMove, QPointF(4, 6), panel.grip()->mapToGlobal(QPointF(4, 6)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.grip(), &shortMove);
    EXPECT_EQ(panel.size(), QSize(420, 560));

    // The drag is measured from the press point, with no deduction for the threshold: 50 to the
    // left and 30 up turn 420 by 560 into 470 by 590. Left and up enlarge the panel because its
    // bottom right corner is the fixed one.
    QMouseEvent longMove(QEvent::MouseMove, QPointF(-40, -20), panel.grip()->mapToGlobal(QPointF(-40, -20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel.grip(), &longMove);
    EXPECT_EQ(panel.size(), QSize(470, 590));
    EXPECT_FALSE(defaults()->doubleValue(AgentPanel::widthKey).has_value()) << "nothing stored while dragging";
    // Releasing the button commits the size, and the committed numbers equal those already on
    // screen, so the panel does not jump.
    QTest::mouseRelease(panel.grip(), Qt::LeftButton, {}, QPoint(-40, -20));
    EXPECT_EQ(defaults()->doubleValue(AgentPanel::widthKey), 470);
    EXPECT_EQ(defaults()->doubleValue(AgentPanel::heightKey), 590);
    EXPECT_EQ(panel.size(), QSize(470, 590));

    // The sum would be -30 by 90. What gets stored is the limited size, 360 by 380, not the raw
    // sum, so a later drag starts from a size that was really shown.
    panel.trackResize(QSizeF(-500, -500));
    panel.commitResize();
    EXPECT_EQ(defaults()->doubleValue(AgentPanel::widthKey), 360);
    EXPECT_EQ(defaults()->doubleValue(AgentPanel::heightKey), 380);
}

TEST_F(AgentPanelTest, EscapeStopsARunningTurnFirstAndOtherwiseClosesThePanel)
{
    serveProvider(QStringLiteral("anthropic"));
    // Half a second between pieces keeps the turn running when the first Escape arrives.
    replies.push_back(sseReply(events(QStringLiteral("Slow.")), Cut::wholeEvents, 500ms));
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    QSignalSpy closes(&panel, &AgentPanel::closeRequested);
    session.send(QStringLiteral("Hi"));
    ASSERT_TRUE(session.isRunning());
    // The key goes to the text field, which leaves Escape unaccepted, so it travels up to the
    // panel. The first press is spent on stopping the turn and must not close the panel too.
    QTest::keyClick(panel.composer()->field(), Qt::Key_Escape);
    EXPECT_FALSE(session.isRunning());
    EXPECT_EQ(closes.count(), 0);
    QTest::keyClick(panel.composer()->field(), Qt::Key_Escape);
    EXPECT_EQ(closes.count(), 1);
}

TEST_F(AgentPanelTest, TranscriptFollowsItsEndUntilTheUserScrollsAwayAndANewMessageBringsItBack)
{
    serveProvider(QStringLiteral("anthropic"));
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("Paragraph %1 of a long answer.\n\n").arg(i);
    reply(longText);
    AgentSession &session = makeSession();
    AgentPanel panel(session, sources());
    panel.setBounds(QSizeF(1400, 900));
    // The scroll range comes from real layouts, so here the panel has to be shown.
    panel.show();
    session.send(QStringLiteral("Tell me everything"));
    ASSERT_TRUE(finished());
    QScrollBar *bar = panel.transcript()->verticalScrollBar();
    // Layout and scrolling follow in later events, so they are processed on every try. A maximum
    // above zero rules out the trivial case where value and maximum are both 0.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }));
    EXPECT_TRUE(panel.isPinnedToBottom());

    // 200 is well past the 24 within which the transcript stays pinned, so this counts as the user
    // reading further up.
    bar->setValue(bar->maximum() - 200);
    EXPECT_FALSE(panel.isPinnedToBottom());
    const int readingAt = bar->value();
    reply(longText);
    session.send(QStringLiteral("More"));
    EXPECT_TRUE(panel.isPinnedToBottom()) << "a message of the user's pins the transcript again";
    ASSERT_TRUE(finished());
    // readingAt + 200 is the old maximum. Requiring a larger one means the wait cannot succeed by
    // returning to the old end; the transcript must have grown and been followed.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return bar->value() == bar->maximum() && bar->maximum() > readingAt + 200;
    }));
}
