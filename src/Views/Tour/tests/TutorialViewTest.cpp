/*
 * Drives the tour dialog through its buttons and keys and checks what the user sees and what gets
 * reported. makeView opens a view whose capture appends to the fixture's events list, and goTo
 * pages forward to the step a test needs. The step count, captions on the buttons and number of
 * tips are written out here, so adding or removing a step means updating these expectations.
 */
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Tour/StepCapsules.h"
#include "Views/Tour/TutorialView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>

#include "TourTestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::press;
using Velmora::Views::Testing::tabChain;

namespace {

class TutorialViewTest : public ::testing::Test
{
protected:
    // Without motion no fade is put on a page, and no animation is left running between checks.
    TutorialViewTest() { Motion::setEnabled(false); }

    std::unique_ptr<TutorialView> makeView()
    {
        auto view = std::make_unique<TutorialView>(
            [this](const QString &event, const Model::AnalyticsProperties &properties) {
                // The list belongs to the fixture and outlives a single view, so a test that opens
                // several clears it in between.
                events.append({event, properties});
            });
        // Visibility checks need a shown window, and QDialog passes Return on only to a default
        // button that is visible.
        view->show();
        return view;
    }
    // Moves forward only, and the index must be one the tour has: Next on the last step stops
    // raising it, so a higher target would never be reached.
    static void goTo(TutorialView &view, int index)
    {
        while (view.index() < index)
            view.nextButton()->click();
    }

    QList<std::pair<QString, Model::AnalyticsProperties>> events;
};

TEST_F(TutorialViewTest, firstAndLastStepsShowTheirHeaderAndButtons)
{
    auto view = makeView();
    EXPECT_EQ(view->size(), QSize(720, 560));
    EXPECT_EQ(view->stepCount(), 9);
    EXPECT_EQ(view->stepLine(), QStringLiteral("Step 1 of 9"));
    EXPECT_FALSE(view->backButton()->isVisible());
    EXPECT_EQ(view->nextButton()->text(), QStringLiteral("Next"));
    EXPECT_TRUE(view->nextButton()->isDefault());

    goTo(*view, 8);
    EXPECT_EQ(view->stepLine(), QStringLiteral("Step 9 of 9"));
    EXPECT_TRUE(view->backButton()->isVisible());
    EXPECT_EQ(view->nextButton()->text(), QStringLiteral("Done"));
    // Arriving at the last step reports nothing; that takes one more press, on Done.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(view->isVisible());
}

// The reported number counts from one, so skipping at index 3 reports step 4.
TEST_F(TutorialViewTest, skippingOrFinishingReportsTheStepShownOnce)
{
    struct Row
    {
        const char *name;
        int index;
        bool skip;
        int reported;
    };
    const QList<Row> rows{
        {"skip on the first step", 0, true, 1},
        {"skip midway", 3, true, 4},
        {"skip on the last step", 8, true, 9},
        {"done on the last step", 8, false, 9},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        events.clear();
        auto view = makeView();
        goTo(*view, row.index);
        QPushButton *button = row.skip ? view->skipButton() : view->nextButton();
        button->click();
        // The second click reaches a dialog that has already closed, since click works on hidden
        // buttons too; it must not report again.
        button->click();
        ASSERT_EQ(events.size(), 1);
        EXPECT_EQ(events[0].first, QStringLiteral("tutorial_finished"));
        EXPECT_EQ(events[0].second, (Model::AnalyticsProperties{{QStringLiteral("step"), row.reported}}));
        // Skipping counts as accepted just like finishing, while Escape leaves the dialog
        // rejected.
        EXPECT_EQ(view->result(), QDialog::Accepted);
        EXPECT_FALSE(view->isVisible());
    }
}

TEST_F(TutorialViewTest, returnPagesAndFinishesEscapeClosesWithoutReport)
{
    auto view = makeView();
    // Eight presses lead from index 0 to 8, and the ninth below finishes the tour.
    for (int i = 1; i < 9; ++i) {
        press(view.get(), Qt::Key_Return);
        EXPECT_EQ(view->index(), i);
    }
    press(view.get(), Qt::Key_Return);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].second.value(QStringLiteral("step")), Model::AnalyticsValue(qint64(9)));

    events.clear();
    auto other = makeView();
    other->nextButton()->click();
    press(other.get(), Qt::Key_Escape);
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(other->result(), QDialog::Rejected);
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TutorialViewTest, eachVisitOfAStepGetsAFreshPageAtTheTop)
{
    auto view = makeView();
    goTo(*view, 2);
    QScrollArea *first = view->page();
    // Scrolled to the end first, so that a page reused on return would give itself away by its
    // position.
    first->verticalScrollBar()->setValue(first->verticalScrollBar()->maximum());
    view->nextButton()->click();
    view->backButton()->click();
    EXPECT_EQ(view->index(), 2);
    // The old page is deleted later, once an event loop runs, so its address cannot have been
    // reused yet and differing pointers mean differing pages.
    EXPECT_NE(view->page(), first);
    EXPECT_EQ(view->page()->verticalScrollBar()->value(), 0);
    EXPECT_LE(view->visual()->width(), TutorialView::visualMaximumWidth);
}

TEST_F(TutorialViewTest, marksShowTheCurrentStepWideAndTheOthersByTheirPlace)
{
    auto view = makeView();
    // The middle step has marks on both sides: 0 to 3 are passed at 0.28, and 5 to 8 lie ahead at
    // 0.12.
    goTo(*view, 4);
    const StepCapsules *marks = view->marks();
    const QColor accent = Palette::accent(view->palette());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        if (i == 4) {
            EXPECT_EQ(marks->capsuleWidth(i), 18);
            EXPECT_EQ(marks->capsuleColour(i), accent);
        } else {
            EXPECT_EQ(marks->capsuleWidth(i), 6);
            EXPECT_NEAR(marks->capsuleColour(i).alphaF(), i < 4 ? 0.28 : 0.12, 0.01);
        }
    }
}

TEST_F(TutorialViewTest, tipsShowEmphasisWithoutAsterisks)
{
    auto view = makeView();
    const QList<int> tipCounts{3, 3, 5, 3, 2, 2, 2, 2, 3};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        goTo(*view, i);
        const QList<QLabel *> tips = view->tipLabels();
        EXPECT_EQ(tips.size(), tipCounts[i]);
        for (QLabel *tip : tips) {
            QTextDocument shown;
            // Parsing the label's HTML gives the text as the user reads it, where an asterisk left
            // over would be emphasis that was not converted.
            shown.setHtml(tip->text());
            EXPECT_FALSE(shown.toPlainText().contains(QLatin1Char('*'))) << shown.toPlainText().toStdString();
        }
    }
    goTo(*view, 8);
    QTextDocument first;
    first.setHtml(view->tipLabels().at(0)->text());
    EXPECT_EQ(first.toPlainText(), QStringLiteral("Intelligence: switch on AI to use your own Claude or OpenAI key. "
                                                  "Left off, Velmora runs without a language model."));
}

TEST_F(TutorialViewTest, tabReachesEveryButton)
{
    auto view = makeView();
    // Back is hidden on the first step and tabChain skips hidden widgets, so the tour moves on by
    // one first.
    view->nextButton()->click();
    const QList<QWidget *> reached = tabChain(*view);
    for (QWidget *button : {static_cast<QWidget *>(view->skipButton()), static_cast<QWidget *>(view->backButton()),
                            static_cast<QWidget *>(view->nextButton())})
        EXPECT_TRUE(reached.contains(button)) << button->objectName().toStdString();
}

} // namespace
