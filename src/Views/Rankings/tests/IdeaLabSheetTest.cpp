/*
 * Exercises the idea sheet from form to report, along with the helpers that turn a report into a
 * headline, charge chips, keyword labels and column counts. A scripted analysis takes the place of
 * the real one: it records its arguments, waits on a gate and then hands back a preset report.
 * That lets a test look at the running state between the start of a run and the firing of the
 * gate. The preset report is read only when the gate opens, so it has to be set before that point.
 * The last steps usually compare the sheet's labels or the app that ends up selected in the store.
 */
#include "Model/TrackedApp.h"
#include "Support/Wakeup.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/LiveWorkspaceFixture.h"
#include "Views/Rankings/IdeaLabReport.h"
#include "Views/Rankings/IdeaLabSheet.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>

using namespace Velmora;
using namespace Velmora::Views;
using Research::CrossoverAsk;
using Research::CrossoverPhrase;
using Research::IdeaComponent;
using Research::IdeaMarket;
using Research::IdeaReport;

namespace {

// An analysis the test drives: it records what it was asked, holds until released and returns the
// scripted report.
struct ScriptedAnalysis
{
    // Checks placed directly after fire() rely on the waiting coroutine being resumed within that
    // call.
    Support::Wakeup gate;
    QString name;
    QString description;
    // Empty until a run has started, so a test may call it only after that.
    std::function<void(const QString &)> progress;
    IdeaReport report;
    int runs = 0;
};

// The script is taken by value so that the coroutine frame shares its ownership while suspended.
// With a reference, the frame could be left pointing at a pointer that is gone by the time the
// gate opens. The report is copied out after the wait, so a change made to it before the gate
// fires still counts.
QCoro::Task<IdeaReport> scripted(std::shared_ptr<ScriptedAnalysis> script)
{
    co_await script->gate.wait();
    co_return script->report;
}

// Each call of the returned function counts one run and overwrites the recorded arguments, so the
// fields describe the latest run. The lambda holds its own share of the script, which keeps the
// gate and the callback alive even if the sheet goes first.
IdeaLabSheet::Analysis analysisOf(std::shared_ptr<ScriptedAnalysis> script)
{
    return [script](QString name, QString description, std::function<void(const QString &)> progress) {
        ++script->runs;
        script->name = name;
        script->description = description;
        script->progress = std::move(progress);
        return scripted(script);
    };
}

// Keywords are named after the lowercased component plus their index: "Pet" with demands 90 and 80
// gives "pet 0" at 90 and "pet 1" at 80. An empty list makes a component without keywords, and
// leaving out the market leaves the summary unset, which is a different case from a market where
// few apps earn.
IdeaComponent component(const QString &name, QList<int> demands, std::optional<IdeaMarket> market = std::nullopt)
{
    IdeaComponent made;
    made.name = name;
    for (int i = 0; i < demands.size(); ++i)
        made.keywords.append({QStringLiteral("%1 %2").arg(name.toLower()).arg(i), demands.at(i), false});
    made.summary = std::move(market);
    return made;
}

// Only the request text varies; the other fields are fixed because the tests look at whether an
// ask exists and how many there are.
CrossoverAsk askOf(const QString &text)
{
    CrossoverAsk ask;
    ask.request.text = text;
    ask.request.appName = QStringLiteral("Pet Pals");
    ask.componentName = QStringLiteral("Pet care");
    ask.matchedWord = QStringLiteral("quiz");
    return ask;
}

// Searched niches (top demands 60 and 30), paying when `pays` (3 of 9 apps earn).
IdeaReport reportOf(bool pays, QList<CrossoverPhrase> phrases, QList<CrossoverAsk> asks, qint64 supply)
{
    IdeaReport report;
    report.ideaName = QStringLiteral("Pet Quiz");
    // Two and three paying apps of nine lie on either side of the bound that the chip test below
    // checks. The second component has no market, so the flag changes the first one alone.
    report.components = {component(QStringLiteral("Pet care"), {60}, IdeaMarket{9, pays ? 3 : 2, {}}),
                         component(QStringLiteral("Trivia"), {30})};
    report.crossoverPhrases = std::move(phrases);
    report.crossoverAsks = std::move(asks);
    report.intersectionSupply = supply;
    return report;
}

// GoogleTest builds a new fixture object for each test, so the script, with its gate, run count
// and recorded arguments, starts fresh every time. Tests that need several runs in one body make
// their own scripts instead.
class IdeaLabSheetTest : public Views::Testing::LiveWorkspaceFixture
{
protected:
    void SetUp() override
    {
        // The tests read the sheet's state right after each step, so animation is switched off
        // before a sheet exists.
        Motion::setEnabled(false);
        // The default locale belongs to the whole process, so it is set for each test and not left
        // to whatever ran before.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        makeWorkspace();
    }

    // Sends the key straight to the widget, which therefore needs no focus, and returns once the
    // event is handled. A key press the widget ignores climbs to its parents, which is how a key
    // sent to a button or to the report view can reach the dialog. Return carries a carriage
    // return as its text, as a real key press does.
    static void press(QWidget *widget, int key)
    {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
        QApplication::sendEvent(widget, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(widget, &up);
    }
    // Searches at any depth. The "(none)" answer covers a null view as well as a missing label,
    // and keeps both apart from a label whose text is empty.
    static QString labelText(const QWidget *view, const char *name)
    {
        const auto *label = view ? view->findChild<QLabel *>(QLatin1String(name)) : nullptr;
        return label ? label->text() : QStringLiteral("(none)");
    }
    // The default name has blanks on both sides so that the tests can tell the trimmed value from
    // the typed one.
    void fill(IdeaLabSheet &sheet, const QString &name = QStringLiteral("  Pet Quiz\t"))
    {
        sheet.nameField()->setText(name);
        sheet.descriptionEditor()->setPlainText(description);
    }

    // Well past the thirty characters needed, and ends in a line break so that a trimmed
    // description would be noticed.
    const QString description = QStringLiteral("A quiz app that tells pet owners which breed fits them.\n");
    std::shared_ptr<ScriptedAnalysis> script = std::make_shared<ScriptedAnalysis>();
};

} // namespace

TEST_F(IdeaLabSheetTest, AnalysisNeedsANameAndThirtyCharactersOfDescription)
{
    // One short of the minimum, so what each case adds decides the outcome. Blanks around it make
    // 34 characters that trim back to 29 and fail, while a single line break makes 30 and passes.
    const QString twentyNine(29, QLatin1Char('x'));
    struct Case
    {
        QString name;
        QString description;
        bool running;
        bool can;
    };
    const Case cases[] = {
        {QStringLiteral("Pet Quiz"), twentyNine + QStringLiteral("x"), false, true},
        {QStringLiteral("Pet Quiz"), twentyNine, false, false},
        // Horizontal blanks are trimmed, a no-break space among them; line breaks stay and count.
        {QStringLiteral("Pet Quiz"), QStringLiteral("  \t") + twentyNine + QStringLiteral(" \u00A0"), false, false},
        {QStringLiteral("Pet Quiz"), twentyNine + QStringLiteral("\n"), false, true},
        {QStringLiteral("   "), twentyNine + QStringLiteral("x"), false, false},
        {QStringLiteral("\u00A0\t"), twentyNine + QStringLiteral("x"), false, false},
        {QStringLiteral("Pet Quiz"), twentyNine + QStringLiteral("x"), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + "|" + c.description.toStdString());
        EXPECT_EQ(IdeaLabSheet::canAnalyze(c.name, c.description, c.running), c.can);
    }
    // The same rule seen through the sheet: the button is judged again as the fields change, so no
    // call is needed between setting the text and checking the button.
    IdeaLabSheet sheet(stores(), analysisOf(script));
    EXPECT_EQ(sheet.size(), QSize(620, 640));
    EXPECT_FALSE(sheet.analyzeButton()->isEnabled());
    sheet.nameField()->setText(QStringLiteral("Pet Quiz"));
    sheet.descriptionEditor()->setPlainText(twentyNine);
    EXPECT_FALSE(sheet.analyzeButton()->isEnabled());
    sheet.descriptionEditor()->setPlainText(twentyNine + QStringLiteral("\n"));
    EXPECT_TRUE(sheet.analyzeButton()->isEnabled());
}

TEST_F(IdeaLabSheetTest, TheHeadlineFollowsTheEvidenceLevelAndTheSupplyAtFifty)
{
    const CrossoverPhrase phrase{QStringLiteral("pet quiz"), 40};
    struct Case
    {
        IdeaReport report;
        const char *symbol;
        const char *headline;
        PaletteRole colour;
    };
    IdeaReport empty;
    // The cases climb from no evidence to a crossover phrase. The first report has no components
    // at all; the next two differ in paying apps and in the ask. Only the last two have a phrase,
    // and they differ in supply alone: 49 still counts as open ground, 50 as contested.
    const Case cases[] = {
        {empty, "xmark.circle.fill", "The ingredients lack demand", PaletteRole::poor},
        {reportOf(false, {}, {askOf(QStringLiteral("add a quiz"))}, 0), "exclamationmark.circle.fill",
         "Promising, but monetization unproven", PaletteRole::fair},
        {reportOf(true, {}, {}, 0), "exclamationmark.circle.fill", "Ingredients proven, interest unvalidated",
         PaletteRole::fair},
        {reportOf(true, {phrase}, {}, 49), "checkmark.seal.fill", "Category-creation opportunity", PaletteRole::good},
        {reportOf(true, {phrase}, {}, 50), "checkmark.seal.fill", "Real intersection, contested ground",
         PaletteRole::good},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.headline);
        EXPECT_EQ(ideaHeadline(c.report), (IdeaHeadline{QString::fromLatin1(c.symbol), QString::fromLatin1(c.headline), c.colour}));
    }
}

TEST_F(IdeaLabSheetTest, ComponentCardsNameTheirMarketChargeAndFirstSixPhrases)
{
    // Letters after the first of a word are lowered, so capitals inside a word are lost: "iPhone"
    // becomes "Iphone" and "PET" becomes "Pet".
    EXPECT_EQ(capitalizedName(QStringLiteral("iPhone games")), QStringLiteral("Iphone Games"));
    EXPECT_EQ(capitalizedName(QStringLiteral("PET care")), QStringLiteral("Pet Care"));

    struct Case
    {
        IdeaComponent component;
        std::optional<ChargeChip> chip;
    };
    // Two of nine apps is still fair and three of nine is good. Without a market there is no chip,
    // and without keywords the missing demand wins even over a market that pays.
    const Case cases[] = {
        {component(QStringLiteral("A"), {40}, IdeaMarket{9, 2, {}}), ChargeChip{"2 of 9 apps charge", PaletteRole::fair}},
        {component(QStringLiteral("A"), {40}, IdeaMarket{9, 3, {}}), ChargeChip{"3 of 9 apps charge", PaletteRole::good}},
        {component(QStringLiteral("A"), {40}), std::nullopt},
        {component(QStringLiteral("A"), {}, IdeaMarket{9, 3, {}}), ChargeChip{"No live demand", PaletteRole::poor}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chargeChip(c.component), c.chip);

    // Ten keywords show the cut after six: the last label is index 5 with demand 42. A label is
    // the phrase, two spaces and the demand.
    IdeaComponent ten = component(QStringLiteral("Pet"), {90, 80, 70, 60, 50, 42, 30, 25, 20, 16});
    const QStringList labels = keywordLabels(ten);
    ASSERT_EQ(labels.size(), 6);
    EXPECT_EQ(labels.first(), QStringLiteral("pet 0  90"));
    EXPECT_EQ(labels.last(), QStringLiteral("pet 5  42"));
    EXPECT_TRUE(keywordLabels(component(QStringLiteral("Pet"), {})).isEmpty());

    // Columns are at least 130 wide, 6 apart.
    for (int width : {129, 130, 265, 266, 401, 402, 556, 588}) {
        SCOPED_TRACE(width);
        // Two columns need 130 + 6 + 130 = 266 and three need 402, so most widths stand just below
        // or exactly on such a bound.
        const int columns = FlowHStack::columnCount(width);
        // N columns share N - 1 gaps: at 266, (266 - 6) / 2 is exactly 130. A single column is
        // exempt from the minimum, because 129 must still get one.
        EXPECT_GE((width - (columns - 1) * 6) / double(columns), columns == 1 ? 0 : 130);
        // One column more would add one gap: at 265 with one column, (265 - 6) / 2 = 129.5 is too
        // narrow.
        EXPECT_LT((width - columns * 6) / double(columns + 1), 130) << "one more column would not fit";
    }
}

TEST_F(IdeaLabSheetTest, TheAnalysisRunsOnTheTrimmedNameAndShowsItsProgressThenTheReport)
{
    IdeaLabSheet sheet(stores(), analysisOf(script));
    sheet.show();
    fill(sheet);
    script->report = reportOf(true, {CrossoverPhrase{QStringLiteral("pet quiz"), 40}}, {askOf(QStringLiteral("quiz me"))}, 1);
    // Return in the description breaks the line; in the name field it starts the analysis.
    sheet.descriptionEditor()->moveCursor(QTextCursor::End);
    press(sheet.descriptionEditor(), Qt::Key_Return);
    EXPECT_EQ(script->runs, 0);
    EXPECT_EQ(sheet.descriptionEditor()->toPlainText(), description + QStringLiteral("\n"));
    press(sheet.nameField(), Qt::Key_Return);
    ASSERT_EQ(script->runs, 1);
    EXPECT_EQ(script->name, QStringLiteral("Pet Quiz"));
    // Only the name is trimmed. The description arrives with both line breaks, its own and the one
    // typed above.
    EXPECT_EQ(script->description, description + QStringLiteral("\n"));
    EXPECT_EQ(sheet.body(), IdeaLabSheet::Body::running);
    // Stands until the analysis first reports progress of its own.
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Starting…"));
    script->progress(QStringLiteral("Measuring pet care…"));
    EXPECT_EQ(sheet.progressLabel()->text(), QStringLiteral("Measuring pet care…"));
    // A second run cannot start meanwhile.
    sheet.runAnalysis();
    EXPECT_EQ(script->runs, 1);

    script->gate.fire();
    // An assertion that stops the test, since the checks below read the report view.
    ASSERT_EQ(sheet.body(), IdeaLabSheet::Body::report);
    EXPECT_FALSE(sheet.progressText().has_value());
    EXPECT_EQ(labelText(sheet.reportView(), "ideaHeadline"), QStringLiteral("Category-creation opportunity"));
    EXPECT_EQ(labelText(sheet.reportView(), "intersectionSupply"),
              QStringLiteral("1 apps currently compete for the strongest compound phrase."));
    const QStringList names = [&] {
        QStringList found;
        for (const QLabel *label : sheet.reportView()->findChildren<QLabel *>(QStringLiteral("componentName")))
            found.append(label->text());
        return found;
    }();
    // The cards show the capitalized form; the component itself is called "Pet care".
    EXPECT_EQ(names, (QStringList{"Pet Care", "Trivia"}));
    EXPECT_EQ(sheet.reportView()->findChildren<QWidget *>(QStringLiteral("crossoverPhrase")).size(), 1);
    EXPECT_EQ(sheet.reportView()->findChildren<QWidget *>(QStringLiteral("crossoverAsk")).size(), 1);

    // Start Over brings the form back filled in.
    sheet.startOverButton()->click();
    EXPECT_EQ(sheet.body(), IdeaLabSheet::Body::form);
    // The blanks are still there, so trimming applies to the value handed to the analysis and does
    // not rewrite the field.
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("  Pet Quiz\t"));
    EXPECT_TRUE(sheet.analyzeButton()->isEnabled());
}

TEST_F(IdeaLabSheetTest, ReturnCreatesTheTestAppWithItsTrackableTermsAndTheCategoryOfTheFirstNiche)
{
    struct Case
    {
        IdeaReport report;
        QString category;
    };
    // With no components there is no niche to take the category from, hence the fallback "Idea".
    // The phrase is what gives this report something to track.
    IdeaReport phrasesOnly;
    phrasesOnly.ideaName = QStringLiteral("Pet Quiz");
    phrasesOnly.crossoverPhrases = {{QStringLiteral("pet quiz"), 40}};
    const Case cases[] = {{reportOf(true, {}, {}, 0), QStringLiteral("Pet care")}, {phrasesOnly, QStringLiteral("Idea")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category.toStdString());
        // Each case needs a gate that has not been fired yet.
        auto local = std::make_shared<ScriptedAnalysis>();
        local->report = c.report;
        IdeaLabSheet sheet(stores(), analysisOf(local));
        sheet.show();
        fill(sheet);
        sheet.runAnalysis();
        local->gate.fire();
        ASSERT_EQ(sheet.body(), IdeaLabSheet::Body::report);
        const QStringList terms = c.report.trackableTerms();
        // A widget counts as visible only when its window is shown, which is why the sheet is
        // shown first.
        EXPECT_TRUE(sheet.createButton()->isVisible());
        EXPECT_EQ(sheet.createButton()->text(), QStringLiteral("Create Test App & Track %1 Keywords").arg(terms.size()));
        // The description given to the app is the one standing now, as typed.
        sheet.descriptionEditor()->setPlainText(description + QStringLiteral(" Later words."));
        // The key goes to the Start Over button, yet the sheet is accepted: Return means create in
        // the report, even from there.
        press(sheet.startOverButton(), Qt::Key_Return);
        ASSERT_EQ(sheet.result(), QDialog::Accepted);
        Model::TrackedApp *app = store->selectedApp();
        ASSERT_NE(app, nullptr);
        EXPECT_TRUE(app->isTest());
        EXPECT_EQ(app->name(), QStringLiteral("Pet Quiz"));
        EXPECT_EQ(app->genre(), c.category);
        EXPECT_EQ(app->appDescription(), description + QStringLiteral(" Later words."));
        QStringList tracked = textsOf(app->keywords());
        // Both lists are sorted because the order of the tracked terms is not part of what is
        // checked.
        tracked.sort();
        QStringList expected = terms;
        expected.sort();
        EXPECT_EQ(tracked, expected);
        // The store outlives the loop, so the app is removed before the next case creates one of
        // the same name.
        ASSERT_TRUE(store->deleteApp(app));
    }
}

TEST_F(IdeaLabSheetTest, AReportWithoutTrackableTermsOffersNoCreateButtonAndEscapeCloses)
{
    // The script keeps its default report, which has no components, phrases or asks.
    IdeaLabSheet sheet(stores(), analysisOf(script));
    sheet.show();
    fill(sheet);
    sheet.runAnalysis();
    script->gate.fire();
    ASSERT_EQ(sheet.body(), IdeaLabSheet::Body::report);
    EXPECT_FALSE(sheet.createButton()->isVisible());
    EXPECT_EQ(labelText(sheet.reportView(), "ideaHeadline"), QStringLiteral("The ingredients lack demand"));
    EXPECT_EQ(labelText(sheet.reportView(), "intersectionSupply"), QStringLiteral("(none)"));
    // Return does nothing without the button.
    press(sheet.reportView(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    press(sheet.reportView(), Qt::Key_Escape);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(store->selectedApp(), nullptr);
}

TEST_F(IdeaLabSheetTest, AnAnalysisOutlivingItsSheetWritesNothingIntoIt)
{
    // Allocated by hand so that it can be destroyed in the middle of a run. The script stays with
    // the test, so the callback and the gate can still be used afterwards.
    auto *sheet = new IdeaLabSheet(stores(), analysisOf(script));
    sheet->show();
    fill(*sheet);
    script->report = reportOf(true, {}, {}, 0);
    sheet->runAnalysis();
    delete sheet;
    // Its progress and its report arrive after the sheet has gone (the sanitizer would tell).
    script->progress(QStringLiteral("Reading reviews…"));
    script->gate.fire();
    EXPECT_EQ(store->selectedApp(), nullptr);
}

TEST_F(IdeaLabSheetTest, TheWorkspaceAnalysisWithoutAModelReportsNoComponents)
{
    // Given no analysis, the sheet uses one of its own, which finishes in its own time. The test
    // therefore waits for the report instead of expecting it at once.
    IdeaLabSheet sheet(stores());
    sheet.show();
    fill(sheet);
    sheet.runAnalysis();
    ASSERT_TRUE(waitUntil([&] { return sheet.body() == IdeaLabSheet::Body::report; }));
    EXPECT_TRUE(sheet.report()->components.isEmpty());
    EXPECT_EQ(sheet.report()->ideaName, QStringLiteral("Pet Quiz"));
    EXPECT_NE(sheet.reportView()->findChildren<QLabel *>().size(), 0);
    // Only the start of the message is matched, so the rest of its wording is free to change.
    bool saysSo = false;
    for (const QLabel *label : sheet.reportView()->findChildren<QLabel *>())
        saysSo = saysSo || label->text().startsWith(QStringLiteral("The model couldn't split this idea"));
    EXPECT_TRUE(saysSo);
}

TEST_F(IdeaLabSheetTest, TabReachesEveryControlOfTheFormAndTheReport)
{
    IdeaLabSheet sheet(stores(), analysisOf(script));
    sheet.show();
    // Filling the form enables the Analyze button; a disabled one would take no focus.
    fill(sheet);
    QList<QWidget *> chain = tabChain(&sheet);
    for (QWidget *control : QList<QWidget *>{sheet.nameField(), sheet.descriptionEditor(), sheet.analyzeButton()})
        EXPECT_TRUE(chain.contains(control)) << control->metaObject()->className();
    script->report = reportOf(true, {}, {}, 0);
    sheet.runAnalysis();
    script->gate.fire();
    // The chain is collected again because the sheet now shows other controls. The report has
    // terms to track, without which there would be no create button to reach.
    chain = tabChain(&sheet);
    EXPECT_TRUE(chain.contains(sheet.startOverButton()));
    EXPECT_TRUE(chain.contains(sheet.createButton()));
}
