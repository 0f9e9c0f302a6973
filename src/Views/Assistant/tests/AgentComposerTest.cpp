/*
 * Tests the message field and the suggested prompts without a panel around them. Synthetic key and
 * input method events go straight to the field, and the results are read from its signals, its
 * text and whether it accepted the event. The height tests first check the static arithmetic, then
 * that a live field reports along the same limits. The prompt tests compare whole lists for
 * combinations of selected app and two flags.
 */
#include "Views/Assistant/AgentComposerField.h"
#include "Views/Assistant/AgentPrompts.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// Delivery is synchronous, so the field has handled the key when this returns. A new key event
// starts out accepted; false therefore means that the receiver explicitly ignored it.
bool press(QWidget &widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

} // namespace

TEST(AgentComposerTest, ReturnSubmitsWhileShiftOrAltReturnBreakTheLineInPlaceOfTheSelection)
{
    // With positions 5 to 10 of "hello world" selected, a line break replaces " worl" and leaves
    // "hello", the break and "d". A submitting key must leave both text and selection's content as
    // they were, since the field does not clear itself.
    const struct
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int submits;
        const char *text;
    } cases[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, "hello world"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1, "hello world"},
        {"Ctrl-Return", Qt::Key_Return, Qt::ControlModifier, 1, "hello world"},
        {"Shift-Return", Qt::Key_Return, Qt::ShiftModifier, 0, "hello\nd"},
        {"Alt-Return", Qt::Key_Return, Qt::AltModifier, 0, "hello\nd"},
    };
    for (const auto &c : cases) {
        AgentComposerField field;
        field.setPlainText("hello world");
        QTextCursor cursor = field.textCursor();
        // The first call sets both anchor and position; the second moves the position alone, which
        // makes the selection.
        cursor.setPosition(5);
        cursor.setPosition(10, QTextCursor::KeepAnchor); // " worl"
        field.setTextCursor(cursor);
        int submitted = 0;
    QObject::connect(&field, &AgentComposerField::submitted, [&] { ++submitted; });
        EXPECT_TRUE(press(field, c.key, c.modifiers, "\r")) << c.name;
        EXPECT_EQ(submitted, c.submits) << c.name;
        EXPECT_EQ(field.toPlainText(), QString(c.text)) << c.name;
    }
}

TEST(AgentComposerTest, ReturnDuringAnInputMethodCompositionNeverSubmits)
{
    AgentComposerField field;
    int submitted = 0;
    QObject::connect(&field, &AgentComposerField::submitted, [&] { ++submitted; });
    // The letters being composed are preedit text and not yet part of the document. Return at this
    // point belongs to the input method, so it must not send a half-written message.
    QInputMethodEvent composing(QStringLiteral("nih"), {});
    QCoreApplication::sendEvent(&field, &composing);
    ASSERT_TRUE(field.isComposing());
    press(field, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(submitted, 0);

    // An event with a commit string and no preedit text ends the composition, after which the same
    // key submits again.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u4F60"));
    QCoreApplication::sendEvent(&field, &commit);
    EXPECT_FALSE(field.isComposing());
    press(field, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(field.toPlainText(), QString("\u4F60"));
}

TEST(AgentComposerTest, EscapeIsLeftToThePanel)
{
    AgentComposerField field;
    // Leaving the event unaccepted lets Qt pass it on to the parent widget, where the panel can
    // act on it.
    EXPECT_FALSE(press(field, Qt::Key_Escape));
}

TEST(AgentComposerTest, HeightIsTheTextPlusSixWithinEighteenAndTheLimit)
{
    // The height is the text height plus 6, held between 18 and a limit that is 118 by default: 12
    // gives 18, 13 gives 19, 112 gives 118, and 500 is cut to 118 or to the limit passed in.
    EXPECT_EQ(AgentComposerField::heightFor(0), 18);
    EXPECT_EQ(AgentComposerField::heightFor(12), 18);
    EXPECT_EQ(AgentComposerField::heightFor(13), 19);
    EXPECT_EQ(AgentComposerField::heightFor(112), 118);
    EXPECT_EQ(AgentComposerField::heightFor(500), 118);
    EXPECT_EQ(AgentComposerField::heightFor(500, 60), 60);

    // A new height is worth reporting when it differs by more than half a point in either
    // direction; exactly 0.5 is ignored.
    EXPECT_FALSE(AgentComposerField::isReportable(18.5, 18));
    EXPECT_FALSE(AgentComposerField::isReportable(17.5, 18));
    EXPECT_TRUE(AgentComposerField::isReportable(18.51, 18));
    EXPECT_TRUE(AgentComposerField::isReportable(17.49, 18));
}

TEST(AgentComposerTest, TheFieldGrowsLineByLineAndStopsAtTheLimit)
{
    AgentComposerField field;
    field.resize(240, 18);
    int reported = 0;
    QObject::connect(&field, &AgentComposerField::heightReported, [&] { ++reported; });
    field.setPlainText("one");
    // The one-line height depends on the font, so it is compared with the minimum and with the
    // two-line height instead of a fixed number.
    const qreal oneLine = field.lastReported();
    EXPECT_GE(oneLine, 18);
    field.setPlainText("one\ntwo");
    EXPECT_GT(field.lastReported(), oneLine);
    field.setPlainText(QString("line\n").repeated(40));
    EXPECT_EQ(field.lastReported(), 118);
    // One more line changes the text but not the capped height, so the count must stay where it
    // is.
    const qsizetype reports = reported;
    field.setPlainText(QString("line\n").repeated(41));
    EXPECT_EQ(reported, reports) << "no report while the height stays at the limit";
}

TEST(AgentComposerTest, PromptsFollowTheSelectedAppItsStorefrontAndAppleAds)
{
    const QStringList general{"Which App Store categories have the most demand right now?",
                              "Find apps for \u201Chabit tracker\u201D and tell me who is winning",
                              "What should I look at first?"};
    const QStringList newApp{"Find keywords worth tracking for Focus", "Who else is doing what Focus does?",
                             "What do users of apps like this keep asking for?"};
    const QStringList tracked{"Which of my keywords should I target next, and why?",
                              "Find three terms I am missing and measure them",
                              "What are rivals' users complaining about that I could fix?"};
    // Without an app both flags are ignored. With an app the first flag chooses between the
    // newcomer's prompts and those for tracked keywords, and the second adds the ads question at
    // the end, but only when the first is set too.
    const struct
    {
        AgentPromptContext context;
        const char *title;
        QStringList prompts;
    } cases[] = {
        {{std::nullopt, false, false}, "Ask about any app or market", general},
        {{std::nullopt, true, true}, "Ask about any app or market", general},
        {{QString("Focus"), false, false}, "Ask about Focus", newApp},
        {{QString("Focus"), false, true}, "Ask about Focus", newApp},
        {{QString("Focus"), true, false}, "Ask about Focus", tracked},
        {{QString("Focus"), true, true}, "Ask about Focus", tracked + QStringList{"Which ad keywords are wasting money?"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(agentEmptyTitle(c.context), QString::fromUtf8(c.title));
        EXPECT_EQ(agentPrompts(c.context), c.prompts) << c.title;
    }
}
