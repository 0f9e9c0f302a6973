/*
 * Exercises the sheet that turns pasted text into tracked keywords, from typing to the measuring
 * that goes on after it closes. Each test creates a tracked app, has the fixture build the store
 * or workspace, and only then constructs the sheet over both. Text goes in through setText or key
 * events. The results are read back from the sheet's footer and button, from the app's keyword
 * list, and from the events and measurement calls the fixture records.
 */
#include "KeywordDetailTestSupport.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Keywords/AddKeywordsSheet.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QAccessible>
#include <QLabel>
#include <QTextEdit>
#include <QTextBlock>
#include <QTextLayout>

using namespace Velmora;
using Model::Keyword;
using Model::TrackedApp;
using Views::AddKeywordsSheet;

namespace {

class AddKeywordsSheetTest : public Views::Testing::StoreWorkspaceFixture
{
protected:
    // This override does not call the fixture's SetUp, so preparation added there would not run
    // for these tests.
    void SetUp() override { KeywordDetailTestSupport::stillMotion(); }

    // Keeps the order of the app's list, so the comparisons below check the order of adding as
    // well as the words.
    QStringList textsOf(TrackedApp *app) const
    {
        QStringList texts;
        for (const Keyword *keyword : app->keywords())
            texts.append(keyword->text());
        return texts;
    }
};

struct CountCase
{
    QString text;
    int count;
    QString status;
    QString button;
    // True only for an entirely empty editor: a single blank already hides the placeholder, though
    // the count stays 0.
    bool placeholder;
};

// Types each case's text and checks what the footer and the Add button say.
void expectFooter(AddKeywordsSheet &sheet, const QList<CountCase> &cases)
{
    // The cases run through one sheet, so each also checks that nothing of the previous text
    // lingers in the footer.
    for (const CountCase &c : cases) {
        // Adds the typed text to a failure message; without it every case would fail at the same
        // line with no hint of which one.
        SCOPED_TRACE(c.text.toStdString());
        sheet.setText(c.text);
        EXPECT_EQ(sheet.phraseCount(), c.count);
        EXPECT_EQ(sheet.statusLabel()->text(), c.status);
        EXPECT_EQ(sheet.addButton()->text(), c.button);
        EXPECT_EQ(sheet.addButton()->isEnabled(), c.count > 0);
        // Neither caller has shown the sheet, and isVisible() is false for the children of a
        // hidden window. isVisibleTo() asks whether the placeholder would appear along with the
        // sheet.
        EXPECT_EQ(sheet.placeholder()->isVisibleTo(&sheet), c.placeholder);
    }
}

TEST_F(AddKeywordsSheetTest, TheFooterCountsTheDistinctPhrasesAsTheUserTypes)
{
    TrackedApp *app = addApp(42);
    AddKeywordsSheet sheet(makeWorkspace(), app);
    // Commas and line breaks separate. The fourth text falls into five pieces: "Focus Timer",
    // "focus timer", an empty line, "sleep sounds" and the empty rest after the last comma.
    // Lower-cased, trimmed and without the empty ones, two distinct phrases remain.
    const QList<CountCase> cases = {
        {QString(), 0, QStringLiteral("Nothing to add yet"), QStringLiteral("Add & Track"), true},
        {QStringLiteral(" "), 0, QStringLiteral("Nothing to add yet"), QStringLiteral("Add & Track"), false},
        {QStringLiteral("habit tracker"), 1, QStringLiteral("1 keyword ready"), QStringLiteral("Add 1 & Track"), false},
        // Case and blanks make no new phrase; empty pieces are dropped.
        {QStringLiteral("Focus Timer, focus timer\n\n  sleep sounds  ,"), 2, QStringLiteral("2 keywords ready"),
         QStringLiteral("Add 2 & Track"), false},
        // Semicolons and tabs inside a line do not separate.
        {QStringLiteral("white;noise\tapp"), 1, QStringLiteral("1 keyword ready"), QStringLiteral("Add 1 & Track"), false},
    };
    expectFooter(sheet, cases);
}

TEST_F(AddKeywordsSheetTest, OneClickAddsTheNewPhrasesSavesThemAndStartsMeasuring)
{
    TrackedApp *app = addApp(42);
    Store::AppStore &store = makeStore();
    // The canned answers are keyed by the normalized phrase, not by what is typed below. The first
    // number comes back as the position (7) and the third as the demand, which is 20 for the
    // second phrase.
    measurement.live.insert(QStringLiteral("focus timer"), {Store::Testing::metricsOf(7, 40, 35, 50), {}});
    measurement.live.insert(QStringLiteral("sleep sounds"), {Store::Testing::metricsOf(0, 30, 20, 60), {}});
    auto gate = std::make_shared<Support::Wakeup>();
    // Only this phrase is held back, so the test can look at the store while one measurement is
    // still under way.
    measurement.gates.insert(QStringLiteral("focus timer"), gate);

    AddKeywordsSheet sheet(stores(), app);
    QList<TrackedApp *> resets;
    sheet.setSuggestionsReset([&resets](TrackedApp &reset) { resets.append(&reset); });
    sheet.open();
    sheet.setText(QStringLiteral("Focus Timer, focus timer\n\n  sleep sounds  ,"));
    KeywordDetailTestSupport::click(sheet.addButton());

    EXPECT_EQ(textsOf(app), (QStringList{QStringLiteral("focus timer"), QStringLiteral("sleep sounds")}));
    // An ASSERT, because the next lines index the first event and would read past an empty list.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("keywords_added"));
    // The event counts the distinct phrases added, 2, not the pieces typed.
    EXPECT_EQ(std::get<qint64>(events[0].second.value(QStringLiteral("count"))), 2);
    EXPECT_EQ(resets, QList<TrackedApp *>{app});
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());

    // Measuring runs on after the sheet closed: the gated keyword still waits and has no position.
    Keyword *focus = app->keywords().at(0);
    EXPECT_TRUE(store.refreshingKeywordIDs().contains(focus->persistentId()));
    EXPECT_EQ(focus->currentPosition(), 0);
    // No events are processed between this call and the checks, so they rely on the resumed
    // measurement finishing inside fire().
    gate->fire();
    EXPECT_TRUE(store.refreshingKeywordIDs().isEmpty());
    EXPECT_EQ(focus->currentPosition(), 7);
    EXPECT_EQ(app->keywords().at(1)->currentDemand(), 20);
}

TEST_F(AddKeywordsSheetTest, PhrasesAlreadyTrackedAreNotCountedAndAddNothing)
{
    TrackedApp *app = addApp(42);
    addKeyword(app, QStringLiteral("focus timer"));
    makeStore();
    AddKeywordsSheet sheet(stores(), app);
    int resets = 0;
    sheet.setSuggestionsReset([&resets](TrackedApp &) { ++resets; });
    sheet.open();
    // The capitals and the doubled blank both normalize away, which makes this the tracked "focus
    // timer" and leaves nothing new.
    sheet.setText(QStringLiteral("Focus  Timer"));
    EXPECT_EQ(sheet.phraseCount(), 0);
    EXPECT_EQ(sheet.statusLabel()->text(), QStringLiteral("1 keyword already tracked"));
    EXPECT_EQ(sheet.addButton()->text(), QStringLiteral("Add & Track"));
    EXPECT_FALSE(sheet.addButton()->isEnabled());

    // The button is disabled here, so the click must leave the keywords, events, measurements and
    // suggestions untouched and the sheet open.
    KeywordDetailTestSupport::click(sheet.addButton());
    EXPECT_EQ(textsOf(app), QStringList{QStringLiteral("focus timer")});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(measurement.liveCalls.isEmpty());
    EXPECT_EQ(resets, 0);
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(AddKeywordsSheetTest, TheCountSaysHowManyPhrasesAreNewAndNamesThoseTooLong)
{
    TrackedApp *app = addApp(42);
    addKeyword(app, QStringLiteral("focus timer"));
    addKeyword(app, QStringLiteral("rain"));
    makeStore();
    AddKeywordsSheet sheet(stores(), app);
    // One character over the limit of 100 that the message names.
    const QString tooLong = QString(101, QLatin1Char('b'));
    // In the second case "rain" and "focus timer" are tracked already, the two spellings of "white
    // noise" merge, and "sleep" is new: 2 new, 2 tracked. In the last case the warning takes the
    // place of the ready count and quotes just the first 40 characters, yet the button still
    // offers the one valid phrase.
    const QList<CountCase> cases = {
        {QStringLiteral("focus timer\nsleep sounds"), 1, QStringLiteral("1 new keyword ready \u00B7 1 already tracked"),
         QStringLiteral("Add 1 & Track"), false},
        {QStringLiteral("Rain, focus timer, white  noise, White Noise, sleep"), 2,
         QStringLiteral("2 new keywords ready \u00B7 2 already tracked"), QStringLiteral("Add 2 & Track"), false},
        {QStringLiteral("rain, focus timer"), 0, QStringLiteral("2 keywords already tracked"), QStringLiteral("Add & Track"),
         false},
        // A phrase no search term can match is named and left out; the others are still added.
        {QStringLiteral("sleep\n") + tooLong, 1,
         QStringLiteral("\u201C") + QString(40, QLatin1Char('b'))
             + QStringLiteral("\u2026\u201D is longer than 100 characters and is left out: no App Store search term is "
                              "that long."),
         QStringLiteral("Add 1 & Track"), false},
    };
    expectFooter(sheet, cases);

    // Add inserts exactly what the count announced.
    sheet.setText(QStringLiteral("Rain, focus timer, white  noise, White Noise, sleep\n") + tooLong);
    KeywordDetailTestSupport::click(sheet.addButton());
    // New phrases go behind the existing ones in the order typed, and "white  noise" is stored
    // with a single blank.
    EXPECT_EQ(textsOf(app), (QStringList{QStringLiteral("focus timer"), QStringLiteral("rain"), QStringLiteral("white noise"),
                                         QStringLiteral("sleep")}));
}

TEST_F(AddKeywordsSheetTest, ReturnBreaksTheLineAndEscapeClosesWithoutAdding)
{
    TrackedApp *app = addApp(42);
    makeStore();
    auto sheet = std::make_unique<AddKeywordsSheet>(stores(), app);
    sheet->open();
    EXPECT_TRUE(sheet->editorFocused());

    sheet->setText(QStringLiteral("habit tracker"));
    // The line break is typed at the cursor, so the cursor has to stand behind the text for the
    // expected "habit tracker\n".
    sheet->editor()->moveCursor(QTextCursor::End);
    KeywordDetailTestSupport::pressKey(sheet->editor(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->text(), QStringLiteral("habit tracker\n"));
    EXPECT_TRUE(app->keywords().isEmpty());

    // The key goes to the editor, which has the focus, and must still close the sheet around it.
    KeywordDetailTestSupport::pressKey(sheet->editor(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_TRUE(app->keywords().isEmpty());
    EXPECT_TRUE(events.isEmpty());

    // The next presentation starts empty.
    AddKeywordsSheet again(stores(), app);
    EXPECT_TRUE(again.text().isEmpty());
    EXPECT_EQ(again.phraseCount(), 0);
}

TEST_F(AddKeywordsSheetTest, CtrlReturnAddsAndTabLeavesTheEditor)
{
    TrackedApp *app = addApp(42);
    makeStore();
    auto sheet = std::make_unique<AddKeywordsSheet>(stores(), app);
    sheet->open();
    // QApplication::focusWidget() is null while no window of the application is active, and the
    // check that Tab moved the focus would then pass without proving anything.
    QApplication::setActiveWindow(sheet.get());
    sheet->setText(QStringLiteral("habit tracker"));
    sheet->editor()->moveCursor(QTextCursor::End);
    // Qt reads a single ampersand in a button's text as a shortcut marker, so the accessible name
    // could lose it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->addButton())->text(QAccessible::Name),
              QStringLiteral("Add 1 & Track"))
        << "read as drawn, ampersand and all";

    const auto press = [](QWidget *target, int key, Qt::KeyboardModifiers modifiers, const QString &text) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    };
    press(sheet->editor(), Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    EXPECT_EQ(sheet->text(), QStringLiteral("habit tracker")) << "no tab typed";
    EXPECT_NE(QApplication::focusWidget(), sheet->editor()) << "Tab moved on";
    // Tab has just taken the focus away; give it back before the next keys.
    sheet->editor()->setFocus();

    // With nothing to add, Ctrl+Return neither adds nor types a line.
    sheet->setText(QStringLiteral("   "));
    press(sheet->editor(), Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->text(), QStringLiteral("   "));

    sheet->setText(QStringLiteral("habit tracker\nsleep"));
    // Key_Enter with the keypad modifier is the Enter of the number pad, a different key code from
    // Key_Return; it has to submit too.
    press(sheet->editor(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, QStringLiteral("\r"));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(textsOf(app), (QStringList{QStringLiteral("habit tracker"), QStringLiteral("sleep")}));
}

TEST_F(AddKeywordsSheetTest, ARightToLeftPhraseStartsAtTheRightEdgeOfTheBox)
{
    TrackedApp *app = addApp(42);
    AddKeywordsSheet sheet(makeWorkspace(), app);
    sheet.show();
    sheet.setText(QStringLiteral("focus timer\n\u0645\u0624\u0642\u062A \u0627\u0644\u062A\u0631\u0643\u064A\u0632"));
    // Lets the pending layout run, since the line positions read below exist only after the text
    // is laid out.
    QCoreApplication::processEvents();
    const QTextBlock latin = sheet.editor()->document()->firstBlock();
    const QTextBlock arabic = latin.next();
    ASSERT_TRUE(arabic.isValid());
    ASSERT_GT(arabic.layout()->lineCount(), 0);
    const qreal width = sheet.editor()->viewport()->width();
    // naturalTextRect() covers just the glyphs, while the line's own width is the one the layout
    // gave it and would not show on which side the text sits.
    const QRectF latinLine = latin.layout()->lineAt(0).naturalTextRect();
    const QRectF arabicLine = arabic.layout()->lineAt(0).naturalTextRect();
    EXPECT_LT(latinLine.left(), 2.0) << "a left-to-right phrase starts at the left";
    EXPECT_GT(arabicLine.right(), width - 4.0) << "the Arabic phrase ends at " << arabicLine.right() << " of " << width;
    // The right edge alone would also fit a line stretched over the whole box; a left edge past a
    // third of the width shows that the text is really pushed to the right.
    EXPECT_GT(arabicLine.left(), width / 3.0);
}

TEST_F(AddKeywordsSheetTest, TheHeaderNamesTheAppAndTheChipFollowsTheSelectedStorefront)
{
    TrackedApp *app = addApp(42);
    Store::AppStore &store = makeStore();
    AddKeywordsSheet sheet(stores(), app);
    EXPECT_EQ(sheet.size(), QSize(520, 470));
    EXPECT_EQ(sheet.subtitleLabel()->text(),
              QStringLiteral("Tracking for App 42. Paste a list, one per line or separated by commas."));
    // The country changes after the sheet was built, so a chip text fixed at construction would
    // fail here.
    store.setSelectedCountry(Model::Country::lookup(QStringLiteral("gb")));
    EXPECT_EQ(sheet.storefrontChipText(), Model::Country::flag(QStringLiteral("gb")) + QStringLiteral(" GB"));
}

} // namespace
