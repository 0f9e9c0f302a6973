/*
 * Tests the three-step setup view: what each step shows, when the chosen storefront is written and
 * how the keyboard drives it. makeView builds the view on the fixture's store and passes a
 * callback that counts hand-overs and records what the defaults and the store hold at that moment.
 * Tests pick a storefront by emitting the grid's selectionChanged signal, then move with advance
 * and back or through the main button.
 */
#include "Model/AppSettings.h"
#include "Model/Country.h"
#include "Model/UserDefaults.h"
#include "Store/AppStore.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/StorefrontCell.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Tour/GuidedSetupView.h"
#include "Views/Tour/StepCapsules.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include "TourTestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Views;
using Velmora::Views::Testing::press;
using Velmora::Views::Testing::tabChain;

namespace {

const QString defaultCodeKey = QStringLiteral("settings.defaultCountryCode");

// Motion is switched off in the constructor, before a view exists, so widths and colours can be
// read straight after a step change.
class GuidedSetupViewTest : public Testing::StoreWorkspaceFixture
{
protected:
    GuidedSetupViewTest() { Motion::setEnabled(false); }

    // The callback captures the fixture, so a view must not outlive the test that made it. The
    // starting country comes from the same lookup the tests compare against.
    std::unique_ptr<GuidedSetupView> makeView(const QString &defaultCode)
    {
        Store::AppStore &made = makeStore();
        return std::make_unique<GuidedSetupView>(made, Model::Country::lookup(defaultCode), [this] {
            ++finished;
            // By the hand-over both writes have happened.
            savedAtFinish = defaults->stringValue(defaultCodeKey).value_or(QString());
            storeAtFinish = store->selectedCountry().code;
        });
    }

    // A count rather than a flag, so that a second hand-over would show up as well as a missing
    // one.
    int finished = 0;
    QString savedAtFinish;
    QString storeAtFinish;
};

TEST_F(GuidedSetupViewTest, headerFooterAndIndicatorFollowTheStep)
{
    struct Row
    {
        int step;
        const char *line;
        bool backEnabled;
        const char *primary;
        QList<qreal> widths;
        // Steps already passed keep the accent while only the current capsule is wide: on the
        // second step the widths are 10, 28, 10 and the first two are coloured.
        QList<bool> accent;
    };
    const QList<Row> rows{
        {0, "Step 1 of 3", false, "Continue", {28, 10, 10}, {true, false, false}},
        {1, "Step 2 of 3", true, "Continue", {10, 28, 10}, {true, true, false}},
        {2, "Step 3 of 3", true, "Add My App", {10, 10, 28}, {true, true, true}},
    };
    auto view = makeView(QStringLiteral("us"));
    EXPECT_EQ(view->size(), QSize(660, 520));
    const QColor accent = Palette::accent(view->palette());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        // Stops the test at once, since the other checks of a row mean nothing on the wrong step.
        ASSERT_EQ(view->step(), row.step);
        EXPECT_EQ(view->stepLine(), QString::fromUtf8(row.line));
        EXPECT_EQ(view->backButton()->isEnabled(), row.backEnabled);
        EXPECT_EQ(view->primaryButton()->text(), QString::fromUtf8(row.primary));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(view->indicator()->capsuleWidth(i), row.widths[i]) << i;
            const QColor colour = view->indicator()->capsuleColour(i);
            if (row.accent[i])
                EXPECT_EQ(colour, accent) << i;
            else
                EXPECT_NEAR(colour.alphaF(), 0.12, 0.01) << i;
        }
        // Advancing from the last step would complete the setup rather than show another page.
        if (row.step < 2)
            view->advance();
    }
}

// Picks France, goes back and changes to Germany, so the test tells the last choice from the first
// one as well as from the starting country.
TEST_F(GuidedSetupViewTest, nothingIsWrittenBeforeAddMyAppAndTheLastChoiceIsSaved)
{
    auto view = makeView(QStringLiteral("us"));
    const Model::Country before = store->selectedCountry();
    view->advance();
    emit view->storefrontGrid()->selectionChanged(Model::Country::lookup(QStringLiteral("fr")));
    view->advance();
    view->back();
    // Going back keeps the choice made so far; only a new selection replaces it.
    EXPECT_EQ(view->step(), 1);
    EXPECT_EQ(view->country().code, QStringLiteral("fr"));
    emit view->storefrontGrid()->selectionChanged(Model::Country::lookup(QStringLiteral("de")));
    view->advance();
    EXPECT_EQ(view->primaryButton()->text(), QStringLiteral("Add My App"));

    // Checked on the last step, just before the click, to show that neither selecting nor paging
    // has written anything.
    EXPECT_FALSE(defaults->contains(defaultCodeKey));
    EXPECT_EQ(store->selectedCountry(), before);
    EXPECT_EQ(finished, 0);

    view->primaryButton()->click();
    EXPECT_EQ(finished, 1);
    // The values seen inside the callback show that the writes came before the hand-over, which
    // checking after the click alone could not.
    EXPECT_EQ(savedAtFinish, QStringLiteral("de"));
    EXPECT_EQ(storeAtFinish, QStringLiteral("de"));
    EXPECT_EQ(store->selectedCountry(), Model::Country::lookup(QStringLiteral("de")));
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(GuidedSetupViewTest, theUntouchedStorefrontIsSavedEvenWhenItIsAlreadyTheDefault)
{
    settings->setDefaultCountryCode(QStringLiteral("gb"));
    // Removing the key again means that a value found at the end was written by the view and not
    // by this preparation.
    defaults->remove(defaultCodeKey);
    auto view = makeView(QStringLiteral("gb"));
    view->advance();
    view->advance();
    // The third advance leaves the last step and so completes the setup without a click.
    view->advance();
    EXPECT_EQ(defaults->stringValue(defaultCodeKey), QStringLiteral("gb"));
    EXPECT_EQ(store->selectedCountry().code, QStringLiteral("gb"));
    EXPECT_EQ(finished, 1);
}

// Escape is pressed on the last step with a changed selection, the point where the most could have
// been written by mistake.
TEST_F(GuidedSetupViewTest, closingAnyOtherWayLeavesSettingsAndStoreAlone)
{
    auto view = makeView(QStringLiteral("us"));
    // Shown first, so that being hidden after Escape says something.
    view->show();
    view->advance();
    emit view->storefrontGrid()->selectionChanged(Model::Country::lookup(QStringLiteral("jp")));
    view->advance();
    press(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_FALSE(defaults->contains(defaultCodeKey));
    EXPECT_NE(store->selectedCountry().code, QStringLiteral("jp"));
    EXPECT_EQ(finished, 0);
}

TEST_F(GuidedSetupViewTest, returnPressesTheMainButtonThroughToTheEnd)
{
    auto view = makeView(QStringLiteral("it"));
    view->show();
    for (int expected = 1; expected <= 2; ++expected) {
        // The key goes to the view itself rather than to a button, so the view has to route it to
        // its main button.
        press(view.get(), Qt::Key_Return);
        EXPECT_EQ(view->step(), expected);
    }
    press(view.get(), Qt::Key_Return);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(store->selectedCountry().code, QStringLiteral("it"));
}

TEST_F(GuidedSetupViewTest, trackingLineNamesTheChosenStorefrontInBold)
{
    auto view = makeView(QStringLiteral("ca"));
    view->advance();
    const Model::Country japan = Model::Country::lookup(QStringLiteral("jp"));
    emit view->storefrontGrid()->selectionChanged(japan);
    EXPECT_EQ(view->trackingText(), QStringLiteral("Tracking <b>%1</b> to start").arg(japan.name));
    QTextDocument shown;
    // Parsing the HTML as a label would checks that the tags vanish and the sentence reads whole.
    shown.setHtml(view->trackingText());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("Tracking %1 to start").arg(japan.name));
    // A code outside the table starts on the lookup's own fallback storefront.
    auto unknown = makeView(QStringLiteral("zz"));
    EXPECT_EQ(unknown->country(), Model::Country::lookup(QStringLiteral("zz")));
}

TEST_F(GuidedSetupViewTest, tabReachesEveryControl)
{
    auto view = makeView(QStringLiteral("us"));
    view->show();
    // Moves to the storefront step, where Back is enabled too; on the first step it is disabled
    // and tabChain would leave it out.
    view->advance();
    const QList<QWidget *> reached = tabChain(*view);
    EXPECT_TRUE(reached.contains(static_cast<QWidget *>(view->storefrontGrid()->searchField())));
    // The first and last cells stand for the grid, showing that Tab gets through it from end to
    // end.
    EXPECT_TRUE(reached.contains(view->storefrontGrid()->cells().first()));
    EXPECT_TRUE(reached.contains(view->storefrontGrid()->cells().last()));
    EXPECT_TRUE(reached.contains(view->backButton()));
    EXPECT_TRUE(reached.contains(view->primaryButton()));
}

} // namespace
