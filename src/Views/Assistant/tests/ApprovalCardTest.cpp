/*
 * Drives the approval card and the send and discard buttons with synthetic mouse events and counts
 * the signals they emit, to show that an answer is given at most once. The helpers build on each
 * other: a double click is a click plus a second press, and both go through one function that
 * delivers events synchronously. The wording and the length of the detail list are read back from
 * the button and label texts.
 */
#include "Views/Assistant/ApprovalCard.h"

#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace Velmora::Views;
using Velmora::Assistant::AgentApprovalRequest;

namespace {

// The point lies inside the button, since a release outside it would not count as a click. The
// buttons argument is the state after the event, so a release passes NoButton.
void send(QWidget *widget, QEvent::Type type, Qt::MouseButtons buttons)
{
    const QPointF at(5, 5);
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void click(QWidget *widget)
{
    send(widget, QEvent::MouseButtonPress, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, Qt::NoButton);
}

// What the window system delivers for a double click: two presses, the second a double click.
void doubleClick(QWidget *widget)
{
    click(widget);
    send(widget, QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, Qt::NoButton);
}

} // namespace

TEST(ApprovalCardTest, TheFirstPressActsOnceAndDisablesBothButtons)
{
    // Each answer gets a new card, because a card that has been answered stays disabled.
    for (const bool approve : {true, false}) {
        ApprovalCard card(AgentApprovalRequest{"Track 3 keywords", {"focus", "timer"}, false, std::nullopt});
        card.show();
        int approved = 0;
    QObject::connect(&card, &ApprovalCard::approved, [&] { ++approved; });
        int declined = 0;
    QObject::connect(&card, &ApprovalCard::declined, [&] { ++declined; });
        QPushButton *pressed = approve ? card.approveButton() : card.declineButton();
        click(pressed);
        // Everything from here on must find the buttons disabled: more mouse input, a click from
        // code, and then the opposite button, which must not add a second, contrary answer.
        doubleClick(pressed);
        pressed->click();
        click(approve ? card.declineButton() : card.approveButton());
        EXPECT_EQ(approved, approve ? 1 : 0);
        EXPECT_EQ(declined, approve ? 0 : 1);
        EXPECT_FALSE(card.approveButton()->isEnabled());
        EXPECT_FALSE(card.declineButton()->isEnabled());
    }
}

TEST(ApprovalCardTest, ADestructiveChangeReadsDeleteAndLongDetailListsEndInACount)
{
    QStringList details;
    // One detail more than the card lists: ten are shown and the eleventh becomes "and 1 more".
    for (int n = 1; n <= 11; ++n)
        details << QString("keyword %1").arg(n);
    ApprovalCard card(AgentApprovalRequest{"Remove 11 keywords", details, true, std::nullopt});
    EXPECT_EQ(card.approveButton()->text(), QString("Delete"));
    EXPECT_EQ(card.declineButton()->text(), QString("Not now"));
    QStringList texts;
    for (const QLabel *label : card.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("keyword 10"));
    EXPECT_FALSE(texts.contains("keyword 11"));
    EXPECT_TRUE(texts.contains("and 1 more"));

    ApprovalCard plain(AgentApprovalRequest{"Track it", {}, false, std::nullopt});
    EXPECT_EQ(plain.approveButton()->text(), QString("Do it"));
    // With no details there is neither an empty row nor a count line, so the summary is the only
    // label.
    EXPECT_EQ(plain.findChildren<QLabel *>().size(), 1) << "only the summary";
}

TEST(ApprovalCardTest, SendToAppleSendsOnceOnADoubleClick)
{
    AdsChangeButtons buttons;
    buttons.show();
    int sent = 0;
    QObject::connect(&buttons, &AdsChangeButtons::sendRequested, [&] { ++sent; });
    int discarded = 0;
    QObject::connect(&buttons, &AdsChangeButtons::discardRequested, [&] { ++discarded; });
    // The double click's first half sends, and its second half must find the button disabled.
    // Discarding after sending must do nothing either, so that count stays at 0.
    doubleClick(buttons.sendButton());
    click(buttons.sendButton());
    click(buttons.discardButton());
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(discarded, 0);
}
