/*
 * Checks the input controls of the ad screens through their public methods: status words, an
 * editable amount, a list of terms to add, a wrapping layout, label colours and the confirm button
 * of a sheet. Some tests walk a table of inputs, while others build real widgets and so need a
 * QApplication. Controls that hand something over do it through a callback that appends to a local
 * list, which the test then compares in full, so a doubled or missing call shows up. The
 * appearance set through Theme outlasts a test, so the colour test ends by setting light again.
 */
#include "SearchAds/ASAChange.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/ASAConfirmSheet.h"
#include "Views/SearchAds/AddTermsButton.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/SearchAds/FlowLayoutASA.h"
#include "Views/SearchAds/MoneyField.h"
#include "Views/SearchAds/StatusPill.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Velmora::Views;

namespace {

// A money field in an active window beside another field to move the focus to, keeping what it commits.
struct FocusedMoneyField
{
    // The callback captures this, so the struct has to stay at the address where it was built for
    // as long as the field can commit.
    explicit FocusedMoneyField(double value)
        : field(new MoneyField(QStringLiteral("bid"), value, QStringLiteral("USD"),
                               [this](double amount) { commits.append(amount); }, &window)),
          other(new QLineEdit(&window))
    {
        // Moves the second field 40 pixels down so that the two do not both sit at the window's
        // origin.
        other->move(0, 40);
        // A widget gets the keyboard focus only while its window is active, so without showing and
        // activating the window the later setFocus() calls would cause no focus change.
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // Focuses the field, replaces its text by typing, and presses Return.
    void typeAndReturn(const QString &text)
    {
        field->field()->setFocus();
        // With everything selected, the first typed key replaces the old text; otherwise "25"
        // would be added to the "20.00" already there.
        field->field()->selectAll();
        QTest::keyClicks(field->field(), text);
        QTest::keyClick(field->field(), Qt::Key_Return);
    }

    // Members are built in this order: window must exist before field and other, which receive its
    // address, and commits before the field whose callback writes to it.
    QWidget window;
    QList<double> commits;
    MoneyField *field;
    QLineEdit *other;
};

} // namespace

TEST(FormControls, StatusPillCallsOnlyPausedAndInactivePaused)
{
    // The label and the toggle follow different rules. "Inactive" is labelled paused, yet its
    // toggle still goes to PAUSED, because only a paused status toggles to ENABLED. Letter case
    // does not matter for "paused", and an empty or unknown status such as "ON_HOLD" counts as
    // active.
    const struct {
        const char *status;
        const char *label;
        const char *toggled;
        const char *title;
    } cases[] = {
        {"PAUSED", "paused", "ENABLED", "Resume"}, {"paused", "paused", "ENABLED", "Resume"},
        {"Inactive", "paused", "PAUSED", "Pause"}, {"ENABLED", "active", "PAUSED", "Pause"},
        {"", "active", "PAUSED", "Pause"},         {"ON_HOLD", "active", "PAUSED", "Pause"},
    };
    for (const auto &c : cases) {
        const QString status = QString::fromUtf8(c.status);
        EXPECT_EQ(StatusPill::label(status), QString::fromUtf8(c.label)) << c.status;
        EXPECT_EQ(toggledStatus(status), QString::fromUtf8(c.toggled)) << c.status;
        EXPECT_EQ(toggleTitle(status, QStringLiteral("campaign")), QString::fromUtf8(c.title) + QStringLiteral(" campaign"));
    }
}

TEST(FormControls, MoneyFieldCommitsOnlyNewPositiveAmountsAndFallsBackOtherwise)
{
    // Three outcomes are covered. A new positive amount is committed and the text stays as typed,
    // with a comma accepted as decimal sign and outer blanks ignored. "12.5004" rounds to the
    // current 12.50, so nothing is committed but the text stays. Anything unreadable, or not above
    // zero after rounding to cents, brings back "12.50".
    const struct {
        const char *typed;
        std::optional<double> committed;
        const char *shown; // the text afterwards
    } cases[] = {
        {"12,75", 12.75, "12,75"},      {" 15\t", 15.0, " 15\t"},      {"12.5004", std::nullopt, "12.5004"},
        {"0", std::nullopt, "12.50"},   {"-3", std::nullopt, "12.50"},  {"abc", std::nullopt, "12.50"},
        {"$12", std::nullopt, "12.50"}, {"1,250.00", std::nullopt, "12.50"}, {"inf", std::nullopt, "12.50"},
        {"", std::nullopt, "12.50"},    {"0.004", std::nullopt, "12.50"}, // no cent once rounded
    };
    for (const auto &c : cases) {
        // The list and the field are new for each case, so no earlier commit can influence the
        // next one. The list comes first because the callback holds a reference to it.
        QList<double> commits;
        MoneyField field(QStringLiteral("bid"), 12.5, QStringLiteral("USD"), [&](double amount) { commits.append(amount); });
        EXPECT_EQ(field.text(), QStringLiteral("12.50"));
        field.setText(QString::fromUtf8(c.typed));
        field.commit();
        // Comparing whole lists checks the number of calls as well as the amount: a case without a
        // committed value must leave the list empty.
        EXPECT_EQ(commits, c.committed ? QList<double>{*c.committed} : QList<double>{}) << c.typed;
        EXPECT_EQ(field.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
}

TEST(FormControls, MoneyFieldHandsATextOverOnceWhateverEndsTheEdit)
{
    FocusedMoneyField editor(20);
    MoneyField *field = editor.field;
    QLineEdit *other = editor.other;
    // This is a reference, so it shows the commits that arrive later; a copy would stay empty.
    const QList<double> &commits = editor.commits;
    editor.typeAndReturn(QStringLiteral("25"));
    EXPECT_EQ(commits, QList<double>{25.0});
    other->setFocus(); // the focus loss after Return (or when a sheet opens)
    // A direct call is the third way to end the edit, after Return and the loss of focus. The list
    // still holds a single 25.
    field->commit();
    EXPECT_EQ(commits, QList<double>{25.0}) << "the same text is not proposed again";

    field->setValue(22); // the model moved on while the field had no focus
    EXPECT_EQ(field->text(), QStringLiteral("22.00"));
    field->field()->setFocus();
    field->field()->selectAll();
    QTest::keyClicks(field->field(), QStringLiteral("27"));
    // 30 differs from both the earlier 22 and the typed 27, so the check below can tell whether
    // the text was overwritten.
    field->setValue(30);
    EXPECT_EQ(field->text(), QStringLiteral("27")) << "typing is left alone while the field has focus";

    // Once handed over, the amount read back replaces the typed text, focus or not.
    QTest::keyClick(field->field(), Qt::Key_Return);
    // Return hands over the typed 27, although the field was given 30 in the meantime.
    EXPECT_EQ(commits, (QList<double>{25.0, 27.0}));
    field->setValue(27);
    EXPECT_EQ(field->text(), QStringLiteral("27.00"));
}

TEST(FormControls, MoneyFieldProposesAnAmountAgainAfterItsProposalWasRefusedOrCancelled)
{
    // The test never calls setValue(), so the field's own value remains 2 throughout, as it would
    // when a proposed change does not go through.
    FocusedMoneyField editor(2);
    MoneyField *field = editor.field;
    const QList<double> &commits = editor.commits;
    editor.typeAndReturn(QStringLiteral("2.50"));
    editor.other->setFocus(); // the sheet opens; then it is cancelled, or Apple refuses and the user cancels
    // One commit after both Return and the focus loss: leaving the field does not repeat a text
    // that Return has already handed over.
    EXPECT_EQ(commits, QList<double>{2.5});
    editor.typeAndReturn(QStringLiteral("2.50"));
    EXPECT_EQ(commits, (QList<double>{2.5, 2.5})) << "the same amount typed again";
    // Return is an explicit request and commits each time it is pressed, here with the text
    // unchanged. Three presses give three commits, while the two focus changes add none.
    QTest::keyClick(field->field(), Qt::Key_Return);
    EXPECT_EQ(commits, (QList<double>{2.5, 2.5, 2.5})) << "Return asks again without retyping";
    editor.other->setFocus();
    EXPECT_EQ(commits.size(), 3) << "leaving the field hands nothing over again";
}

TEST(FormControls, AddTermsSplitOnlyAtLineBreaksAndKeepTheMatchType)
{
    // Line feed, carriage return with line feed, and the Unicode line separator U+2028 all end a
    // term. Each term is trimmed and blank lines are dropped, but a comma stays inside its term,
    // as in "c, d".
    EXPECT_EQ(AddTermsButton::terms(QStringLiteral("a\n\n  b \r\nc, d\u2028e")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c, d"), QStringLiteral("e")}));
    EXPECT_TRUE(AddTermsButton::terms(QStringLiteral("   \n\t")).isEmpty());
    EXPECT_EQ(AddTermsButton::countText(3), QStringLiteral("3 terms"));
    EXPECT_EQ(AddTermsButton::countText(1), QStringLiteral("1 term"));
    EXPECT_EQ(AddTermsButton::countText(0), QString());

    // Declared before the button because the callback refers to it and must not outlive it.
    QList<std::pair<QStringList, QString>> submitted;
    AddTermsButton button(QStringLiteral("Add keywords"), QStringLiteral("One per line."), QStringLiteral("Add"),
                          [&](const QStringList &terms, const QString &matchType) { submitted.append({terms, matchType}); });
    button.open();
    // Nothing has been entered yet, so there is no term to submit.
    EXPECT_FALSE(button.confirmButton()->isEnabled());
    button.setEnteredText(QStringLiteral("yoga\nyoga mat"));
    button.setMatchType(QStringLiteral("BROAD"));
    EXPECT_EQ(button.countLine(), QStringLiteral("2 terms"));
    // click() does nothing on a disabled button, so the single submission below also proves that
    // entering terms enabled it.
    button.confirmButton()->click();
    ASSERT_EQ(submitted.size(), 1);
    EXPECT_EQ(submitted[0], std::make_pair(QStringList({QStringLiteral("yoga"), QStringLiteral("yoga mat")}),
                                           QStringLiteral("BROAD")));
    EXPECT_FALSE(button.isShowing());
    EXPECT_TRUE(button.enteredText().isEmpty());
    EXPECT_EQ(button.matchType(), QStringLiteral("BROAD")) << "kept for the next opening";
}

TEST(FormControls, FlowLayoutWrapsWhenTheNextItemPassesTheEdge)
{
    const QList<QSizeF> three(3, QSizeF(100, 20));
    // Two items and one gap take 100 + 6 + 100 = 206, exactly the width on offer. The third would
    // end at 312, so it starts a second line at y = 20 + 6 = 26, which makes the height 26 + 20 =
    // 46.
    EXPECT_EQ(FlowLayoutASA::measure(three, 206, 6), QSizeF(206, 46));
    const QList<QRectF> placed = FlowLayoutASA::place(three, QRectF(0, 0, 206, 46), 6);
    EXPECT_EQ(placed, (QList<QRectF>{{0, 0, 100, 20}, {106, 0, 100, 20}, {0, 26, 100, 20}}));
    EXPECT_EQ(FlowLayoutASA::measure(three, 206 + 0.5, 6).height(), 46) << "a line may end exactly at the edge";
    EXPECT_EQ(FlowLayoutASA::measure({}, 300, 6), QSizeF(300, 0));
    // Without a proposed width the layout falls back to 400, even with no items.
    EXPECT_EQ(FlowLayoutASA::measure({}, std::nullopt, 6), QSizeF(400, 0));
    // The second item would end at 50 + 6 + 500 = 556, beyond 200, so it moves to y = 10 + 6 = 16
    // and is not shrunk to fit.
    const QList<QRectF> wide = FlowLayoutASA::place({QSizeF(50, 10), QSizeF(500, 12)}, QRectF(0, 0, 200, 100), 6);
    EXPECT_EQ(wide[1], QRectF(0, 16, 500, 12)) << "too wide: a line of its own, at its full width";
}

// Confirm keeps room around its title like the other prominent buttons, and while the change is
// sent it keeps its width and shows the spinner in its middle instead of the title.
TEST(FormControls, BrightHuesReadOnTheirFillInEitherAppearanceAndAfterASwitch)
{
    using Velmora::SearchAds::ASASpendImpact;
    // The fill behind a label is the hue itself at fillOpacity, laid over the window colour. An
    // opacity of 0 means the text stands directly on the window.
    struct Case {
        const char *name;
        QColor hue;
        qreal fillOpacity;
    };
    const Case cases[] = {
        {"the orange of a spend note on the sheet", Palette::attention(), 0},
        {"a card's green count on its green fill", Palette::good(), 0.07},
        {"a card's red count on its red fill", Palette::poor(), 0.07},
    };
    for (const char *first : {"light", "dark"}) {
        // The appearance is set before the labels are made, so that each round starts with labels
        // created under it.
        Theme::applyAppearance(QString::fromLatin1(first));
        QWidget page;
        std::vector<QLabel *> labels;
        // Labels are stored in the order of cases, because the checks below use one index for
        // both.
        for (const Case &c : cases)
            labels.push_back(readableLabel(QStringLiteral("Can increase spend"), Typography::systemFont(11), c.hue, &page,
                                           c.fillOpacity));
        // The first pass checks the labels as opened and the second after switching to the other
        // appearance, without rebuilding them, so a label must adapt its colour by itself.
        for (const char *now : {first, std::strcmp(first, "light") == 0 ? "dark" : "light"}) {
            Theme::applyAppearance(QString::fromLatin1(now));
            // Lets pending events run, so that the palettes read below are those after the switch.
            QCoreApplication::processEvents();
            for (size_t i = 0; i < labels.size(); ++i) {
                const Case &c = cases[i];
                // Contrast is defined between opaque colours, so the translucent fill is first
                // blended with the window colour, and the text is blended with that result in
                // turn.
                const QColor fill = Palette::over(Palette::withOpacity(c.hue, c.fillOpacity), page.palette().color(QPalette::Window));
                const QColor text = labels[i]->palette().color(QPalette::WindowText);
                EXPECT_GE(Palette::contrastRatio(Palette::over(text, fill), fill), 4.5)
                    << c.name << ", opened in " << first << ", now " << now;
                // Hues are compared in steps of ten degrees, so 32 and 38 count as equal. The text
                // may become lighter or darker to be readable, but must stay recognisably the same
                // colour.
                EXPECT_EQ(text.hue() / 10, c.hue.hue() / 10) << c.name << ": the hue is kept";
            }
        }
    }
    // The confirm button's white title on the orange of a change that can raise spend.
    const QColor orange = ASAConfirmSheet::confirmTint(ASASpendImpact::increases).resolve(Theme::lightPalette());
    EXPECT_GE(Palette::contrastRatio(Qt::white, orange), 4.5);
    // The appearance is shared by the whole program; leaving the last one set would carry over
    // into the tests that follow.
    Theme::applyAppearance(QStringLiteral("light"));
}

TEST(FormControls, ConfirmHasRoomAroundItsTitleAndASpinnerWhileSending)
{
    const Velmora::SearchAds::ASAAdGroup group{11, 1, QStringLiteral("Exact"), QStringLiteral("ENABLED"), 1.25,
                                               QStringLiteral("USD")};
    const Velmora::SearchAds::ASAChange change = Velmora::SearchAds::ASAChange::deleteAdGroup(group);
    ASAConfirmSheet sheet(change, false, std::nullopt, {}, {});
    sheet.show();
    // The widths below are meaningful only once the sheet is on screen and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    SheetButton *confirm = sheet.confirmButton();
    const QString title = ASAConfirmSheet::title(change.kind);
    ASSERT_EQ(confirm->text(), title);
    const qreal titleWidth = Typography::textWidth(confirm->labelFont(), title);
    EXPECT_GE(confirm->width(), titleWidth + 2 * 12) << "the title runs to the button's edges";
    // The spinner is looked up by its object name and already exists before sending; it is only
    // hidden.
    auto *spinner = confirm->findChild<MiniSpinner *>(QStringLiteral("confirmSpinner"));
    ASSERT_NE(spinner, nullptr);
    EXPECT_FALSE(spinner->isVisible());

    // Taken before the switch to sending, because the title, which gives the button its width, is
    // gone afterwards.
    const int readyWidth = confirm->width();
    sheet.setInputs(change, true, std::nullopt);
    // Gives pending layout work a chance to run before sizes and positions are read.
    QApplication::processEvents();
    EXPECT_TRUE(confirm->text().isEmpty());
    EXPECT_EQ(confirm->width(), readyWidth) << "the button keeps its width while sending";
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(confirm->rect().contains(spinner->geometry()));
    // Centres are whole pixels, so an odd and an even size cannot line up exactly; a difference of
    // one pixel is allowed.
    EXPECT_LE(std::abs(spinner->geometry().center().x() - confirm->rect().center().x()), 1);
    EXPECT_LE(std::abs(spinner->geometry().center().y() - confirm->rect().center().y()), 1);
}
