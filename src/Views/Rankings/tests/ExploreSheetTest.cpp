/*
 * Puts ExploreSheet, a dialog that looks for search terms from a typed seed and chosen categories,
 * through explorations the test controls. Each run goes through the function made by
 * explorationOf, which records the arguments and both callbacks and returns a coroutine held at a
 * gate. A test then reports stages and partial lists through the callbacks, sets the final list
 * and fires the gate to end the run. Rows are read through rowsOf, which first lets pending events
 * and deletions happen, as replaced rows would otherwise still be found.
 */
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Support/Wakeup.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/testing/LiveWorkspaceFixture.h"
#include "Views/Rankings/ExploreSheet.h"
#include "Views/Rankings/ExploredTermRow.h"
#include "Views/Rankings/TrackTermButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QLocale>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

using namespace Velmora;
using namespace Velmora::Views;
using Research::ExploredTerm;

namespace {

// An exploration the test drives: it records what it was asked and holds until released.
struct ScriptedExploration
{
    Support::Wakeup gate;
    QString seed;
    QStringList categories;
    // Still callable after the sheet has gone, as the script holds it; the test of an outliving
    // exploration depends on this.
    std::function<void(const QList<ExploredTerm> &)> onPartial;
    std::function<void(const QString &)> progress;
    // Read once the gate has opened, so a test may set it while the run is held. The word is a
    // keyword only in certain places of a declaration, so it is a valid field name.
    QList<ExploredTerm> final;
    // Stays unchanged when the sheet refuses to start, which is how the tests see a refusal.
    int runs = 0;
};

// Holds its own share of the script while suspended, so the gate it waits on lives until the run
// ends, with or without a sheet.
QCoro::Task<QList<ExploredTerm>> scripted(std::shared_ptr<ScriptedExploration> script)
{
    co_await script->gate.wait();
    co_return script->final;
}

// Everything is recorded before the task is made, so a test can read the arguments as soon as the
// sheet has started a run. A later run overwrites the callbacks of the one before and waits on the
// same gate.
ExploreSheet::Exploration explorationOf(std::shared_ptr<ScriptedExploration> script)
{
    return [script](QString seed, QStringList categories, std::function<void(const QList<ExploredTerm> &)> onPartial,
                    std::function<void(const QString &)> progress) {
        ++script->runs;
        script->seed = seed;
        script->categories = categories;
        script->onPartial = std::move(onPartial);
        script->progress = std::move(progress);
        return scripted(script);
    };
}

// Ordered by falling first figure (72, 55, 41); the rows are expected in this same order. The
// first two serve as a partial list.
const QList<ExploredTerm> found = {{QStringLiteral("movie tracker"), 72, 40}, {QStringLiteral("tv guide"), 55, 30},
                                   {QStringLiteral("what to watch"), 41, 62}};

// Gives each test a live workspace with app 42 selected, the one a row's button adds its term to,
// and a script of its own.
class ExploreSheetTest : public Views::Testing::LiveWorkspaceFixture
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        // Fixed so that texts formatted by locale do not depend on the machine running the tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        app = addApp(42);
        makeWorkspace();
        store->setSelectedApp(app);
    }

    // sendEvent() delivers straight to the widget and returns after it has handled the key, so
    // neither focus nor an event loop is needed. The release is sent as well because Qt's buttons
    // click on the release of Space, not on its press.
    static void press(QWidget *widget, int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &up);
    }
    // The rows shown once pending shows and deletions have happened.
    static QList<ExploredTermRow *> rowsOf(const ExploreSheet &sheet)
    {
        QCoreApplication::sendPostedEvents();
        // The plain call above does not carry out deletions asked for with deleteLater() while
        // control has not returned to an event loop, so they are requested by their type.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<ExploredTermRow *> rows;
        for (ExploredTermRow *row : sheet.rowsHost()->findChildren<ExploredTermRow *>()) {
            // Visibility is judged relative to the host, so a hidden row is left out but a hidden
            // parent of the host does not matter.
            if (row->isVisibleTo(sheet.rowsHost()))
                rows.append(row);
        }
        return rows;
    }

    Model::TrackedApp *app = nullptr;
    std::shared_ptr<ScriptedExploration> script = std::make_shared<ScriptedExploration>();
};

} // namespace

TEST_F(ExploreSheetTest, ASeedOfTwoCharactersOrACategoryLetsAnExplorationStart)
{
    struct Case
    {
        QString seed;
        QStringList categories;
        bool running;
        bool can;
    };
    // Characters are counted after spaces and tabs are trimmed from the ends: the padded "a" is
    // left with one and is refused, while "a" with a line break counts as two. The last case has a
    // long enough seed and is refused for the running exploration alone.
    const Case cases[] = {
        {QString(), {}, false, false},
        {QStringLiteral("a"), {}, false, false},
        {QStringLiteral(" \t a\t "), {}, false, false},
        {QStringLiteral("   "), {}, false, false},
        {QStringLiteral("ab"), {}, false, true},
        // Line breaks are not trimmed.
        {QStringLiteral("a\n"), {}, false, true},
        {QString(), {QStringLiteral("Games")}, false, true},
        {QStringLiteral("movie"), {}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seed.toStdString());
        EXPECT_EQ(ExploreSheet::canRun(c.seed, c.categories, c.running), c.can);
    }

    ExploreSheet sheet(stores(), explorationOf(script));
    EXPECT_EQ(sheet.size(), QSize(540, 640));
    sheet.show();
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::start);
    sheet.seedField()->setText(QStringLiteral("a"));
    EXPECT_FALSE(sheet.exploreButton()->isEnabled());
    // Return does not pass through the disabled button, so the refusal has to hold on this path
    // too.
    press(sheet.seedField(), Qt::Key_Return);
    EXPECT_EQ(script->runs, 0);
    sheet.seedField()->setText(QStringLiteral("ab"));
    EXPECT_TRUE(sheet.exploreButton()->isEnabled());
}

TEST_F(ExploreSheetTest, TheSeedFieldShowsItsWholePlaceholderInTheSheetsFixedWidth)
{
    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    // The field has its final width only after the window has been laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QLineEdit *seed = sheet.seedField();
    const QMargins margins = seed->textMargins();
    // The placeholder, the field's own margins and its frame's padding either side.
    const int needed = seed->fontMetrics().horizontalAdvance(seed->placeholderText()) + margins.left()
                       + margins.right() + 12;
    // The sheet cannot be widened, so a placeholder longer than this, for instance after a change
    // of wording, would stay cut off.
    EXPECT_GE(seed->width(), needed);
}

TEST_F(ExploreSheetTest, AddCategoryStaysBorderlessAfterItsMenuAndFollowsTheAppearance)
{
    // How many of the button's pixels are near the colour, and whether its corners show the
    // sheet's own background (no framed box drawn around it).
    const auto pixelsNear = [](const QImage &image, const QColor &colour) {
        // A pixel counts when its red, green and blue differences add up to less than 24: 10 + 10
        // + 3 is near, 8 + 8 + 8 is not. This takes in part of the softened edges of the letters.
        int near = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                        + std::abs(pixel.blue() - colour.blue()) < 24)
                    ++near;
            }
        return near;
    };
    // The appearance belongs to the whole application, so the test sets its starting point here
    // and puts light back at its end.
    Theme::applyAppearance(QStringLiteral("light"));
    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    auto *button = sheet.categoryMenuButton();
    ASSERT_NE(button->menu(), nullptr);
    // The button as it shows on the sheet.
    const auto shown = [&] { return sheet.grab(QRect(button->mapTo(&sheet, QPoint(0, 0)), button->size())).toImage(); };
    // The pointer comes onto the button, its menu opens and closes; the pointer's leaving is never told.
    QEnterEvent enter(QPointF(4, 4), button->mapTo(&sheet, QPointF(4, 4)), button->mapToGlobal(QPointF(4, 4)));
    QApplication::sendEvent(button, &enter);
    // Queued before the menu opens because showMenu() does not return until the menu has closed;
    // the timer fires inside the menu's own event loop.
    QTimer::singleShot(0, button->menu(), [menu = button->menu()] { menu->close(); });
    button->showMenu();
    QCoreApplication::processEvents();
    // The first pass looks at the button as the menu left it, the second adds a switch of
    // appearance on top of that state.
    for (const auto &[name, appearance] : {std::pair{"light", "light"}, std::pair{"switched to dark", "dark"}}) {
        Theme::applyAppearance(QString::fromLatin1(appearance));
        QCoreApplication::processEvents();
        const QImage picture = shown();
        const QColor window = sheet.palette().color(QPalette::Window);
        EXPECT_GT(pixelsNear(picture, Palette::accent(button->palette())), 10) << name << ": label in today's accent";
        // A frame would colour the corner or the middle of the top edge, so both are compared with
        // the sheet's background.
        EXPECT_EQ(picture.pixelColor(1, 1).name().toStdString(), window.name().toStdString()) << name << ": no box around it";
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, 1).name().toStdString(), window.name().toStdString()) << name;
    }
    // Only the edges of the dark accent's letters come near the light one.
    EXPECT_LT(pixelsNear(shown(), Palette::accent(Theme::lightPalette())) * 3,
              pixelsNear(shown(), Palette::accent(Theme::darkPalette())))
        << "the label is not left in the light accent after the switch";
    Theme::applyAppearance(QStringLiteral("light"));
}

TEST_F(ExploreSheetTest, TheCategoryMenuLeavesOutOverallAndChosenGenresAndGoesAtTwo)
{
    const QStringList offered = ExploreSheet::offeredCategories({});
    EXPECT_FALSE(offered.contains(QStringLiteral("Overall")));
    EXPECT_EQ(offered.size(), 24);
    // A genre already chosen is not offered again, so the menu cannot add it twice.
    EXPECT_FALSE(ExploreSheet::offeredCategories({QStringLiteral("Games")}).contains(QStringLiteral("Games")));

    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    sheet.addCategory(QStringLiteral("Games"));
    EXPECT_TRUE(sheet.categoryMenuButton()->isVisible());
    sheet.addCategory(QStringLiteral("Entertainment"));
    EXPECT_FALSE(sheet.categoryMenuButton()->isVisible());
    // With two categories chosen a third is ignored, even when it is added by a direct call and
    // not through the menu.
    sheet.addCategory(QStringLiteral("Music"));
    EXPECT_EQ(sheet.categories(), (QStringList{"Games", "Entertainment"}));
    // Removing a chip brings the menu back.
    sheet.removeCategory(QStringLiteral("Games"));
    EXPECT_TRUE(sheet.categoryMenuButton()->isVisible());
    EXPECT_EQ(sheet.categories(), QStringList{QStringLiteral("Entertainment")});

    // A blank seed with a category explores the category alone; Return in the field runs it.
    press(sheet.seedField(), Qt::Key_Return);
    ASSERT_EQ(script->runs, 1);
    EXPECT_EQ(script->seed, QString());
    EXPECT_EQ(script->categories, QStringList{QStringLiteral("Entertainment")});
    // Ends the held run while the sheet still exists.
    script->gate.fire();
}

TEST_F(ExploreSheetTest, TermsShowAsTheyArriveUnderTheStatusStripWhichGoesAtTheEnd)
{
    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    sheet.seedField()->setText(QStringLiteral(" what to watch "));
    sheet.exploreButton()->click();
    ASSERT_EQ(script->runs, 1);
    // The seed is handed on as typed, blanks included; trimming counts only in deciding whether a
    // run may start.
    EXPECT_EQ(script->seed, QStringLiteral(" what to watch "));
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::progress);
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Starting…"));
    EXPECT_FALSE(sheet.exploreButton()->isEnabled());
    // The button is disabled during a run, and Return must be refused as well: the count stays at
    // 1.
    press(sheet.seedField(), Qt::Key_Return);
    EXPECT_EQ(script->runs, 1);

    script->progress(QStringLiteral("Scoring 12 candidates…"));
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Scoring 12 candidates…"));
    // The first terms move the view from progress to list, and the latest stage text moves from
    // the label to the strip above the rows.
    script->onPartial(found.mid(0, 2));
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::list);
    EXPECT_TRUE(sheet.statusStrip()->isVisible());
    EXPECT_EQ(sheet.statusStrip()->text(), QStringLiteral("Scoring 12 candidates…"));

    script->final = found;
    script->gate.fire();
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::list);
    EXPECT_FALSE(sheet.statusStrip()->isVisible());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList texts;
    for (const ExploredTermRow *row : rowsOf(sheet))
        texts.append(row->term());
    EXPECT_EQ(texts, (QStringList{"movie tracker", "tv guide", "what to watch"}));
    EXPECT_EQ(rowsOf(sheet).first()->height(), 42);

    // A new run clears the list first; one that finds nothing shows the empty view.
    script->final = {};
    // Allowed because the seed is still in the field and the earlier run has ended.
    sheet.run();
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::progress);
    // No value means that a run has not delivered yet, which shows as progress; an empty list
    // means that it ended without terms, which shows as the empty view.
    EXPECT_FALSE(sheet.results().has_value());
    script->gate.fire();
    EXPECT_EQ(sheet.resultsView(), ExploreSheet::Results::empty);
    // Running twice leaves the typed text alone, so the user can amend it.
    EXPECT_EQ(sheet.seedField()->text(), QStringLiteral(" what to watch "));
}

TEST_F(ExploreSheetTest, ARowTracksItsTermIntoTheSelectedAppAndNoAppMeansNoButton)
{
    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    sheet.seedField()->setText(QStringLiteral("movies"));
    script->final = found;
    sheet.run();
    script->gate.fire();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ExploredTermRow *row = rowsOf(sheet).first();
    ASSERT_NE(row->trackButton(), nullptr);
    ASSERT_NE(row->trackButton()->button(), nullptr);
    row->trackButton()->button()->click();
    // The tracked look comes with the click itself, while the keyword reaches the app only after
    // the button's delay, hence the wait below.
    EXPECT_TRUE(row->trackButton()->showsTracked());
    EXPECT_TRUE(sheet.isVisible());
    ASSERT_TRUE(waitUntil([&] { return !app->keywords().isEmpty(); }));
    EXPECT_EQ(textsOf(app->keywords()), QStringList{QStringLiteral("movie tracker")});

    store->setSelectedApp(nullptr);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The rows are fetched again after the change of selection: all three stay, and only their
    // buttons go.
    ASSERT_EQ(rowsOf(sheet).size(), 3);
    for (const ExploredTermRow *shown : rowsOf(sheet))
        EXPECT_EQ(shown->trackButton(), nullptr);
}

TEST_F(ExploreSheetTest, EscapeClosesAndAnExplorationOutlivingItsSheetWritesNothingIntoIt)
{
    // On the heap, so that it can be destroyed while its run is still held at the gate.
    auto *sheet = new ExploreSheet(stores(), explorationOf(script));
    sheet->show();
    sheet->seedField()->setText(QStringLiteral("movies"));
    sheet->run();
    press(sheet->seedField(), Qt::Key_Escape);
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    delete sheet;
    // Its stage, terms and end arrive after the sheet has gone (the sanitizer would tell).
    script->progress(QStringLiteral("Scoring…"));
    // The script still holds the callbacks the sheet passed in, so these calls really reach code
    // that belonged to the deleted sheet.
    script->onPartial(found);
    script->final = found;
    script->gate.fire();
    EXPECT_TRUE(app->keywords().isEmpty());

    // Opened again: empty and idle.
    ExploreSheet again(stores(), explorationOf(script));
    // The new sheet shares the script that has just ended with terms, yet shows none of them and
    // starts nothing by itself.
    EXPECT_EQ(again.resultsView(), ExploreSheet::Results::start);
    EXPECT_TRUE(again.seedField()->text().isEmpty());
}

TEST_F(ExploreSheetTest, TabReachesEveryControlAndAChipGoesWithItsKey)
{
    ExploreSheet sheet(stores(), explorationOf(script));
    sheet.show();
    sheet.addCategory(QStringLiteral("Games"));
    const QList<QWidget *> chain = tabChain(&sheet);
    EXPECT_TRUE(chain.contains(sheet.seedField()));
    EXPECT_TRUE(chain.contains(sheet.categoryMenuButton()));
    TagChip *chip = nullptr;
    for (QWidget *widget : chain)
        chip = chip ? chip : qobject_cast<TagChip *>(widget);
    ASSERT_NE(chip, nullptr) << "the chosen category's chip";
    sheet.seedField()->setText(QStringLiteral("movies"));
    // The chain is read again because the seed has just been typed and the button must be among
    // the stops when a run can start.
    EXPECT_TRUE(tabChain(&sheet).contains(sheet.exploreButton()));
    // Space on the chip removes its category, so a choice can be undone without the pointer.
    press(chip, Qt::Key_Space);
    EXPECT_TRUE(sheet.categories().isEmpty());
}
