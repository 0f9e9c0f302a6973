/*
 * Runs the assistant's idea and keyword-mining tools: judging an app idea by its component
 * markets, mining phrases from a search or a rival's listing, and creating a test app. Each tool
 * checks its required arguments before starting the work that depends on them and reports a bad
 * one by throwing WorkspaceError. The two slow tools are coroutines, and the mining one must
 * confirm after its awaits that the app still exists before touching it again. Results leave as
 * JSON for the model with a detail line, and mostly a widget, for the panel.
 */
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Research/IdeaLab.h"
#include "Research/SuggestionStore.h"
#include "Research/WorkspaceSources.h"
#include "Services/AppStoreClient.h"
#include "Services/LLMText.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Support/CancelToken.h"

#include <QPointer>

namespace Velmora::Assistant {

namespace {

constexpr int shortestDescription = 12;
constexpr qsizetype phrasesPerComponent = 8;
constexpr qsizetype minedCells = 20;

// The mined phrases as the model reads them, and a widget of the first 20 for the panel.
AgentToolOutput minedOutput(const QList<Research::KeywordSuggestion> &phrases, const QString &source,
                            const Model::TrackedApp &app, const QSet<QString> &tracked)
{
    // The model gets every phrase while the panel gets the first minedCells: 35 phrases give 35
    // JSON rows, 20 table rows and a detail line that counts 35.
    AgentJSON::Array rows;
    AgentTermTable table{QStringLiteral("Mined from ") + source, app.trackId(), {}};
    for (const Research::KeywordSuggestion &phrase : phrases) {
        // The phrase is lower-cased before the look-up, so `tracked` has to hold lower-case terms;
        // a mixed-case entry in it would not be found.
        const bool alreadyTracked = tracked.contains(phrase.text.toLower());
        rows.append(AgentJSON::object({{QStringLiteral("term"), phrase.text},
                                       {QStringLiteral("strength"), phrase.frequency},
                                       {QStringLiteral("alreadyTracked"), alreadyTracked}}));
        if (table.rows.size() < minedCells) {
            table.rows.append(AgentTermCell{phrase.text, std::nullopt, std::nullopt,
                                            QString::number(phrase.frequency) + QStringLiteral(" apps use it"), alreadyTracked});
        }
    }
    AgentToolOutput output{AgentJSON(rows), countedText(phrases.size(), QStringLiteral("phrase")) + QStringLiteral(" from ") + source,
                           std::nullopt, std::nullopt};
    // An empty table is not attached, so a search that mined nothing shows just its detail line.
    if (!phrases.isEmpty())
        output.widget = table;
    return output;
}

// For values that are words or plain counts: the score stays empty and the polarity neutral, so
// the cell claims neither good nor bad.
AgentMetricCell neutralCell(const QString &label, const QString &value, std::optional<QString> footnote)
{
    return AgentMetricCell{label, value, std::nullopt, AgentMetricCell::Polarity::neutral, std::move(footnote)};
}

} // namespace

// Takes the first phrasesPerComponent phrases to keep the answer short. The figure named "demand"
// here is the suggestion's `frequency`, the same field minedOutput reports as "strength".
AgentJSON AgentToolKit::componentRow(const Research::IdeaComponent &component)
{
    AgentJSON::Array phrases;
    for (const Research::KeywordSuggestion &keyword : component.keywords.mid(0, phrasesPerComponent))
        phrases.append(AgentJSON::object({{QStringLiteral("term"), keyword.text}, {QStringLiteral("demand"), keyword.frequency}}));
    return AgentJSON::object(
        {{QStringLiteral("market"), component.name},
         {QStringLiteral("topDemand"), component.keywords.isEmpty() ? 0 : component.keywords.constFirst().frequency},
         {QStringLiteral("appsThatCharge"), component.summary ? component.summary->earningAppCount : 0},
         {QStringLiteral("phrases"), AgentJSON(phrases)}});
}

QCoro::Task<AgentToolOutput> AgentToolKit::analyzeIdea(AgentJSON::Object arguments, Progress progress, Support::CancelToken)
{
    const std::optional<QString> idea = AgentJSON::argumentString(QStringLiteral("idea"), arguments);
    // argumentString trims its result and returns nothing for blank text, so a name made of spaces
    // is refused here too.
    if (!idea)
        throw Model::WorkspaceError(QStringLiteral("An \"idea\" name is required."));
    const QString description = AgentJSON::argumentString(QStringLiteral("description"), arguments).value_or(QString());
    // A missing description was turned into empty text above, so absent and too short end in the
    // same message. A count of 11 is refused and 12 passes.
    if (Services::LLMText::characterCount(description) < shortestDescription) {
        throw Model::WorkspaceError(QStringLiteral("A \"description\" of at least a sentence is required: the analysis "
                                                   "splits the idea into component markets by reading it."));
    }
    Research::IdeaSources sources = Research::ideaSources(store(), m_workspace.appStoreClient, m_workspace.monetization);
    // The sources are moved into the analysis and must not be used afterwards. The analysis
    // reports its own progress through the callback handed on here.
    auto analysing = Research::analyzeIdea(std::move(sources), *idea, description, progress);
    const Research::IdeaReport report = co_await analysing;

    const bool proven = report.componentsSearched();
    const bool pays = report.componentsPay();
    // Either kind of evidence is enough: phrases people search for, or asks for the combination.
    // Just the phrases are listed in the JSON below.
    const bool crossover = !report.crossoverPhrases.isEmpty() || !report.crossoverAsks.isEmpty();
    AgentJSON::Array components;
    for (const Research::IdeaComponent &component : report.components)
        components.append(componentRow(component));
    AgentJSON::Array phrases;
    for (const Research::CrossoverPhrase &phrase : report.crossoverPhrases)
        phrases.append(AgentJSON::object({{QStringLiteral("term"), phrase.text}, {QStringLiteral("demand"), phrase.demand}}));
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("idea"), report.ideaName},
         {QStringLiteral("componentsProven"), proven},
         {QStringLiteral("marketPays"), pays},
         {QStringLiteral("hasCrossover"), crossover},
         {QStringLiteral("appsCompetingForTheCombination"), report.intersectionSupply},
         {QStringLiteral("note"), QStringLiteral("Every phrase here passed a live demand probe. componentsProven means the "
                                                 "niches it draws from are real; hasCrossover means people already search "
                                                 "for the combination. Both true is the case worth building.")},
         {QStringLiteral("components"), AgentJSON(components)},
         {QStringLiteral("crossoverPhrases"), AgentJSON(phrases)}});
    // Built from the same three flags as the JSON and the cells, so the sentence cannot contradict
    // them. Proven, not paying and with crossover reads "the component markets are proven, little
    // evidence people pay in them, and there is crossover demand for the combination".
    const QString detail =
        (proven ? QStringLiteral("the component markets are proven") : QStringLiteral("the component markets are thin")) +
        QStringLiteral(", ") + (pays ? QStringLiteral("people pay in them") : QStringLiteral("little evidence people pay in them")) +
        QStringLiteral(", ") +
        (crossover ? QStringLiteral("and there is crossover demand for the combination")
                   : QStringLiteral("but no crossover demand for the combination yet"));
    const QList<AgentMetricCell> cells{
        neutralCell(QStringLiteral("Components proven"), proven ? QStringLiteral("Yes") : QStringLiteral("Thin"),
                    QString::number(report.components.size()) + QStringLiteral(" markets validated live")),
        neutralCell(QStringLiteral("Market pays"), pays ? QStringLiteral("Yes") : QStringLiteral("Unproven"), std::nullopt),
        neutralCell(QStringLiteral("Crossover demand"),
                    crossover ? QString::number(report.crossoverPhrases.size()) + QStringLiteral(" phrases")
                              : QStringLiteral("None yet"),
                    QStringLiteral("People searching for the combination itself")),
        neutralCell(QStringLiteral("Competing for it"), QString::number(report.intersectionSupply) + QStringLiteral(" apps"),
                    std::nullopt),
    };
    co_return AgentToolOutput{json, detail, AgentWidget(cells), std::nullopt};
}

QCoro::Task<AgentToolOutput> AgentToolKit::extractKeywords(AgentJSON::Object arguments, Progress progress,
                                                           Support::CancelToken)
{
    // The app can be deleted while a request is in flight. A QPointer turns null when its object
    // is destroyed, where the plain reference would dangle.
    QPointer<Model::TrackedApp> app = &resolveApp(arguments);
    // Taken once, before the first await, so the alreadyTracked flags describe the keywords as
    // they stood when the tool began.
    const QSet<QString> tracked = trackedSet(app.data());
    // Run this after an await and before the next use of *app. It covers both an object that is
    // gone and one that still exists but is marked deleted.
    const auto gone = [&app] {
        if (!app || app->isDeleted())
            throw Model::WorkspaceError(QStringLiteral("The app was removed while its keywords were being mined."));
    };
    // A term takes precedence: when both "term" and "rival" are given, the rival is ignored.
    if (const std::optional<QString> term = AgentJSON::argumentString(QStringLiteral("term"), arguments)) {
        progress(QStringLiteral("Reading the apps ranking for ") + quotedText(*term) + QStringLiteral("…"));
        auto mining = m_workspace.suggestions.suggestKeywordsFromSearch(*term, *app);
        const QList<Research::KeywordSuggestion> phrases = co_await mining;
        gone();
        co_return minedOutput(phrases, QStringLiteral("the apps ranking for ") + quotedText(*term), *app, tracked);
    }
    const std::optional<QString> rival = AgentJSON::argumentString(QStringLiteral("rival"), arguments);
    if (!rival)
        throw Model::WorkspaceError(QStringLiteral("Give either a \"term\" or a \"rival\" to mine."));
    // Read before this branch's first await, so the name resolution and the listing look-up use
    // one storefront even if the app's changes meanwhile.
    const QString code = store().country(*app).code;
    // The rival is first resolved to an id and a name; the id drives the look-up and the name goes
    // into the messages and the result's source.
    auto resolving = resolveStoreApp(*rival, code, progress);
    const std::pair<qint64, QString> resolved = co_await resolving;
    const QString name = resolved.second;
    progress(QStringLiteral("Reading ") + name + QStringLiteral("'s listing…"));
    QList<Model::AppStoreApp> listings;
    try {
        auto lookup = m_workspace.appStoreClient.lookupApps(QList<qint64>{resolved.first}, code,
                                                            Support::FetchContext::forUser("Assistant.ideas"));
        listings = co_await lookup;
    } catch (const Support::CancelledError &) {
        throw;
    } catch (...) {
        listings.clear();
    }
    if (listings.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("Could not read ") + name + QStringLiteral(" from the App Store."));
    // Checked before *app is handed to the mining call, since two awaits have passed since it was
    // last used.
    gone();
    auto mining = m_workspace.suggestions.suggestKeywordsFromListing(listings.constFirst(), *app);
    const QList<Research::KeywordSuggestion> phrases = co_await mining;
    gone();
    co_return minedOutput(phrases, name, *app, tracked);
}

AgentToolOutput AgentToolKit::createTestApp(const AgentJSON::Object &arguments)
{
    const std::optional<QString> name = AgentJSON::argumentString(QStringLiteral("name"), arguments);
    if (!name)
        throw Model::WorkspaceError(QStringLiteral("A \"name\" is required."));
    const QString category = AgentJSON::argumentString(QStringLiteral("category"), arguments).value_or(QStringLiteral("Utilities"));
    const QString description = AgentJSON::argumentString(QStringLiteral("description"), arguments).value_or(QString());
    // None when the new app could not be saved: nothing was added.
    const Model::TrackedApp *app = store().createTestApp(*name, category, description);
    // The lines below dereference `app`, so this has to come first and relies on requireSaved
    // leaving by an exception when given false.
    requireSaved(app != nullptr);
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("name"), app->name()},
         {QStringLiteral("appId"), app->trackId()},
         {QStringLiteral("message"), QStringLiteral("Created and selected. It has a synthetic negative id and appears in no "
                                                    "live search, so it has no rank positions; keyword suggestions are "
                                                    "already being mined from the description.")}});
    return AgentToolOutput{json, QStringLiteral("Created ") + app->name(), std::nullopt, std::nullopt};
}

} // namespace Velmora::Assistant
