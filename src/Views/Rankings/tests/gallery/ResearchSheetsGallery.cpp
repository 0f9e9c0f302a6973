// The Explore and Idea Lab sheets in each state, driven by scripted runs.

#include "RankingsGallery.h"

#include "Support/Wakeup.h"
#include "Views/Rankings/ExploreSheet.h"
#include "Views/Rankings/IdeaLabSheet.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace Velmora;
using namespace Velmora::Views;

namespace {

// Shared state between a render function and the run it drives. The sheet's lambda stores its
// callbacks here, the render function calls them to stage a moment of the run, and the held
// coroutine reads terms or report once the gate fires.
struct Script
{
    Support::Wakeup gate;
    std::function<void(const QList<Research::ExploredTerm> &)> onPartial;
    std::function<void(const QString &)> progress;
    QList<Research::ExploredTerm> terms;
    Research::IdeaReport report;
};

// The script is taken by value, so the suspended coroutine frame keeps it alive. Terms are read
// after the wait: what comes back is the list set before fire(), not the one present when the run
// began.
QCoro::Task<QList<Research::ExploredTerm>> heldTerms(std::shared_ptr<Script> script)
{
    co_await script->gate.wait();
    co_return script->terms;
}

QCoro::Task<Research::IdeaReport> heldReport(std::shared_ptr<Script> script)
{
    co_await script->gate.wait();
    co_return script->report;
}

// Ignores the seed and the categories, so the run depends on the script alone. The callbacks are
// stored before heldTerms starts. renderExplore calls progress right after run(), which needs the
// sheet to have called this lambda by then, since calling an empty std::function throws.
ExploreSheet::Exploration exploration(std::shared_ptr<Script> script)
{
    return [script](QString, QStringList, std::function<void(const QList<Research::ExploredTerm> &)> onPartial,
                    std::function<void(const QString &)> progress) {
        script->onPartial = std::move(onPartial);
        script->progress = std::move(progress);
        return heldTerms(script);
    };
}

// Same arrangement as exploration(), with a report instead of terms and no partial results.
IdeaLabSheet::Analysis analysis(std::shared_ptr<Script> script)
{
    return [script](QString, QString, std::function<void(const QString &)> progress) {
        script->progress = std::move(progress);
        return heldReport(script);
    };
}

// Sorted by the first number, from 78 down to 19, so a slice from the front serves as a believable
// partial result.
const QList<Research::ExploredTerm> terms = {
    {QStringLiteral("what to watch"), 78, 40}, {QStringLiteral("movie tracker"), 66, 52},
    {QStringLiteral("tv show tracker"), 58, 47}, {QStringLiteral("streaming guide"), 44, 35},
    {QStringLiteral("film diary"), 31, 22},     {QStringLiteral("watchlist"), 27, 61},
    {QStringLiteral("series tracker"), 19, 30}};

bool renderExplore(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    Model::TrackedApp *app = workspace->addApp(100, QStringLiteral("Reel Night"));
    // This phrase is also in the terms list, so the rendered rows include one that the selected
    // app already tracks.
    workspace->insertKeyword(app, QStringLiteral("movie tracker"));
    workspace->context().save();
    workspace->makeStore().setSelectedApp(app);
    bool ok = true;
    {
        auto script = std::make_shared<Script>();
        ExploreSheet sheet(workspace->stores(), exploration(script));
        // The save stands left of &&, so it still runs after an earlier picture has failed, and ok
        // stays false from the first failure on.
        ok = Gallery::save(&sheet, context, QStringLiteral("explore-start")) && ok;
        sheet.seedField()->setText(QStringLiteral("what to watch"));
        sheet.addCategory(QStringLiteral("Entertainment"));
        sheet.addCategory(QStringLiteral("Photo & Video"));
        sheet.run();
        script->progress(QStringLiteral("Asking the App Store what people search…"));
        ok = Gallery::save(&sheet, context, QStringLiteral("explore-progress")) && ok;
        script->progress(QStringLiteral("Scoring 18 candidates…"));
        // Hands over the first four of the seven terms, "what to watch" to "streaming guide",
        // while the gate still holds the run open.
        script->onPartial(terms.mid(0, 4));
        ok = Gallery::save(&sheet, context, QStringLiteral("explore-partial")) && ok;
        // Must be set before the gate fires, because heldTerms copies the list as it resumes.
        script->terms = terms;
        script->gate.fire();
        ok = Gallery::save(&sheet, context, QStringLiteral("explore-list")) && ok;
        // The second run reuses the script: its lambda call replaces the stored callbacks, and the
        // emptied list makes this run end without terms.
        script->terms = {};
        sheet.run();
        script->gate.fire();
        ok = Gallery::save(&sheet, context, QStringLiteral("explore-empty")) && ok;
    }
    return ok;
}

// Builds a report that fills each section: two components with a market and one without, crossover
// phrases, one matching request and a supply count.
Research::IdeaReport fullReport()
{
    Research::IdeaReport report;
    report.ideaName = QStringLiteral("Streaming Personality Types");
    Research::IdeaComponent personality{QStringLiteral("personality test"), {}, Research::IdeaMarket{9, 4, {}}};
    // Only the first entry names std::pair; the list takes its element type from it and the other
    // braces convert to that type.
    for (const auto &[text, demand] : {std::pair{"personality test", 71}, {"mbti test", 58}, {"enneagram", 44},
                                       {"16 personalities", 39}, {"love language quiz", 31}, {"zodiac match", 27},
                                       {"aura quiz", 22}})
        personality.keywords.append({QString::fromLatin1(text), demand, false});
    Research::IdeaComponent streaming{QStringLiteral("iPhone streaming"), {}, Research::IdeaMarket{8, 2, {}}};
    for (const auto &[text, demand] : {std::pair{"what to watch", 64}, {"movie tracker", 41}})
        streaming.keywords.append({QString::fromLatin1(text), demand, false});
    // std::nullopt stands where the other two components have a market, so the report also shows a
    // component without one.
    Research::IdeaComponent fandom{QStringLiteral("fan quizzes"), {{QStringLiteral("fan quiz"), 33, false}}, std::nullopt};
    // The list takes copies, so keywords have to be appended to the components before this line.
    report.components = {personality, streaming, fandom};
    report.crossoverPhrases = {{QStringLiteral("what show am i"), 36}, {QStringLiteral("movie personality quiz"), 24}};
    Research::CrossoverAsk ask;
    ask.request.text = QStringLiteral("I wish it suggested shows based on my personality type");
    ask.request.appName = QStringLiteral("Watchly");
    // Repeats the name of the second component, and the matched word below occurs in the request's
    // text, which keeps the sample consistent.
    ask.componentName = QStringLiteral("iPhone streaming");
    ask.matchedWord = QStringLiteral("personality");
    report.crossoverAsks = {ask};
    report.intersectionSupply = 12;
    return report;
}

// Takes one sheet through its states in sequence, so each picture depends on the steps before it
// and the order can't be changed freely.
bool renderIdeaLab(const Gallery::Context &context)
{
    auto workspace = Gallery::makeWorkspace();
    workspace->makeStore();
    bool ok = true;
    auto script = std::make_shared<Script>();
    IdeaLabSheet sheet(workspace->stores(), analysis(script));
    ok = Gallery::save(&sheet, context, QStringLiteral("idea-lab-empty")) && ok;
    sheet.nameField()->setText(QStringLiteral("Streaming Personality Types"));
    sheet.descriptionEditor()->setPlainText(QStringLiteral(
        "Tells you which streaming shows match your personality type, for people who love both quizzes and TV."));
    ok = Gallery::save(&sheet, context, QStringLiteral("idea-lab-form")) && ok;
    sheet.runAnalysis();
    script->progress(QStringLiteral("Measuring the personality test market…"));
    ok = Gallery::save(&sheet, context, QStringLiteral("idea-lab-running")) && ok;
    script->report = fullReport();
    script->gate.fire();
    ok = Gallery::save(&sheet, context, QStringLiteral("idea-lab-report")) && ok;
    // Leaves the finished report before the second analysis, which runs without the name and
    // description being entered again.
    sheet.startOver();
    sheet.runAnalysis();
    // Has a name and nothing else, for the picture of an analysis that found no components.
    Research::IdeaReport bare;
    bare.ideaName = QStringLiteral("Streaming Personality Types");
    script->report = bare;
    script->gate.fire();
    ok = Gallery::save(&sheet, context, QStringLiteral("idea-lab-no-components")) && ok;
    return ok;
}

// Objects at namespace scope: their constructors run during static initialisation and hand over
// each render function with its name.
const Gallery::Registration explore("explore-sheet", renderExplore);
const Gallery::Registration ideaLab("idea-lab-sheet", renderIdeaLab);

} // namespace
