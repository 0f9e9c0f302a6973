/*
 * Answers the assistant's questions about App Store categories and copies an app's keywords to the
 * clipboard. A category answer pairs JSON for the model with metric cells for the panel, both
 * built from what the workspace's market store holds. loadCategory awaits three market loads in
 * turn and then goes through the same categoryOutput as getCategory, so a fresh load and a later
 * look-up give the same shape. Keyword export stands apart: it gathers keywords, refuses an empty
 * result and needs a clipboard handed over earlier through setClipboard.
 */
#include "Assistant/AgentCompactFigures.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/AppGenre.h"
#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "Research/MarketStore.h"
#include "Services/CategorySummary.h"
#include "Store/AppStore.h"
#include "Store/KeywordClipboard.h"
#include "Store/KeywordListText.h"
#include "Store/Workspace.h"

#include <cmath>

namespace Velmora::Assistant {

namespace {

constexpr qsizetype headTermsListed = 30;
// Every genre but the overall chart.
const QString categoryCount = QStringLiteral("24");

// Halves round away from zero, as std::round does: 0.4567 becomes 45.67, then 46, then 0.46.
double roundedToHundredths(double value)
{
    return std::round(value * 100) / 100;
}

// The audience behind the summary: its own sum when above 0, else the one its demand index stands for.
double audienceOf(const Services::CategorySummary &summary)
{
    if (summary.audience && *summary.audience > 0)
        return std::round(*summary.audience);
    // The index is read as a logarithm over 8.5 decades, and the 1 taken off makes demand 0 give
    // an audience of 0. Demand 50 gives 10^4.25 - 1, about 17,782; demand 100 gives about 316
    // million.
    return std::round(std::pow(10.0, double(summary.demand) / 100 * 8.5) - 1);
}

// The share of sampled apps that sell a subscription, in hundredths; null when it is not a number.
AgentJSON subscriptionShareOf(const Services::CategorySummary &summary)
{
    // The check matters beyond this one figure: a single number that is not finite makes
    // AgentJSON::jsonBytes() write the entire answer as null.
    return std::isfinite(summary.subscriptionShare) ? AgentJSON(roundedToHundredths(summary.subscriptionShare)) : AgentJSON();
}

// The measured figures of a summary, added to `json`.
void insertMeasured(AgentJSON::Object &json, const Services::CategorySummary &summary)
{
    json.insert(QStringLiteral("demand"), summary.demand);
    json.insert(QStringLiteral("difficulty"), summary.difficulty);
    json.insert(QStringLiteral("audience"), audienceOf(summary));
    // A missing estimate is written as null instead of being left out, so measured rows share one
    // set of members and an unknown figure stays distinct from a real 0.
    json.insert(QStringLiteral("estDailyDownloads"),
                summary.estDailyDownloads ? AgentJSON(*summary.estDailyDownloads) : AgentJSON());
    json.insert(QStringLiteral("estMonthlyRevenue"),
                summary.estMonthlyRevenue ? AgentJSON(*summary.estMonthlyRevenue) : AgentJSON());
    json.insert(QStringLiteral("subscriptionShare"), subscriptionShareOf(summary));
    json.insert(QStringLiteral("appsSampled"), summary.appsSampled);
}

// Gives three to five cells: demand, difficulty and subscriptions are present in every case, while
// an estimate without a value loses its cell, unlike in the JSON, where it stays as null. Demand
// and difficulty carry a score beside their text; the estimates are text alone.
QList<AgentMetricCell> summaryCells(const Services::CategorySummary &summary)
{
    using Polarity = AgentMetricCell::Polarity;
    QList<AgentMetricCell> cells{
        {QStringLiteral("Demand"), QString::number(summary.demand), summary.demand, Polarity::positive,
         QStringLiteral("Audience of the leaders, log-scaled")},
        {QStringLiteral("Difficulty"), QString::number(summary.difficulty), summary.difficulty, Polarity::inverse,
         QStringLiteral("How entrenched the incumbents are")},
    };
    if (summary.estDailyDownloads) {
        cells.append({QStringLiteral("Est. downloads"), u'~' + compactNumberText(*summary.estDailyDownloads) + QStringLiteral("/day"),
                      std::nullopt, Polarity::neutral,
                      QStringLiteral("Across ") + QString::number(summary.appsSampled) + QStringLiteral(" apps")});
    }
    if (summary.estMonthlyRevenue) {
        cells.append({QStringLiteral("Est. revenue"), u'~' + compactMoneyText(*summary.estMonthlyRevenue) + QStringLiteral("/mo"),
                      std::nullopt, Polarity::neutral, QStringLiteral("Inferred, not reported")});
    }
    // A share that is not a number shows as a dash rather than as a made-up percentage.
    AgentMetricCell subscriptions{QStringLiteral("Subscriptions"), QStringLiteral("\u2014"), std::nullopt, Polarity::neutral,
                                  QStringLiteral("Share of sampled apps that sell one")};
    if (std::isfinite(summary.subscriptionShare)) {
        // The share is a fraction, so 0.374 shows as "37%" with a score of 37. Text and score come
        // from the same rounded number and cannot disagree. Converting to int is defined here
        // because the branch has already ruled out NaN and infinity.
        const int percent = int(std::round(summary.subscriptionShare * 100));
        subscriptions.value = QString::number(percent) + u'%';
        subscriptions.score = percent;
    }
    cells.append(subscriptions);
    return cells;
}

} // namespace

// Until this is called with a clipboard, exportKeywords throws instead of copying. The pointer is
// shared, so the kit keeps the clipboard alive for as long as it holds it.
void AgentToolKit::setClipboard(std::shared_ptr<Store::KeywordClipboard> clipboard)
{
    m_clipboard = std::move(clipboard);
}

// Walks the fixed genre list instead of the stored summaries, so the rows keep the genre list's
// order and a category without a summary can still be reported as unmeasured.
AgentToolOutput AgentToolKit::getCategories(const AgentJSON::Object &arguments) const
{
    const bool measuredOnly = argumentFlag(QStringLiteral("measuredOnly"), arguments, false);
    const QString code = store().selectedCountry().code;
    // Held by reference to avoid copying the hash. That works because the method runs straight
    // through without suspending; a version that awaited something would have to look the
    // summaries up again.
    const QHash<QString, Services::CategorySummary> &summaries = m_workspace.market.categorySummaryByKey();
    AgentJSON::Array rows;
    qint64 measured = 0;
    for (const Model::AppGenre &genre : Model::AppGenre::all()) {
        // Id 0 is the overall chart, which is not a category and is not part of the count in
        // categoryCount.
        if (genre.id == 0)
            continue;
        // The key joins genre and storefront, so a category measured for another country counts as
        // unmeasured while this one is selected.
        const auto found = summaries.constFind(Research::MarketStore::summaryKey(genre.id, code));
        if (found == summaries.cend()) {
            // measuredOnly drops the unmeasured rows but leaves the tally alone: with 3 summaries
            // both forms report "3 of 24", one listing 3 rows and the other the unmeasured genres
            // as well.
            if (!measuredOnly)
                rows.append(AgentJSON::object({{QStringLiteral("category"), genre.name}, {QStringLiteral("measured"), false}}));
            continue;
        }
        ++measured;
        AgentJSON::Object row{{QStringLiteral("category"), genre.name}, {QStringLiteral("measured"), true}};
        insertMeasured(row, *found);
        rows.append(AgentJSON(row));
    }
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("note"), QStringLiteral("Demand and difficulty are 0-100 indexes across the category's top 100 "
                                                 "grossing apps. Downloads and revenue are inferred from review velocity "
                                                 "and business model, never reported by Apple.")},
         {QStringLiteral("categories"), AgentJSON(rows)}});
    const QString counted = QString::number(measured) + QStringLiteral(" of ") + categoryCount;
    AgentToolOutput output{json, counted + QStringLiteral(" measured"), std::nullopt, std::nullopt};
    // With nothing measured the panel gets no widget, and the "0 of 24 measured" detail line
    // carries the answer.
    if (measured > 0) {
        output.widget = QList<AgentMetricCell>{{QStringLiteral("Measured"), counted, std::nullopt,
                                                AgentMetricCell::Polarity::neutral,
                                                QStringLiteral("Each from its top 100 grossing apps")}};
    }
    return output;
}

// A missing or blank "category" reaches resolveCategory as an empty optional, so the decision
// about it is made there.
AgentToolOutput AgentToolKit::getCategory(const AgentJSON::Object &arguments) const
{
    return categoryOutput(resolveCategory(AgentJSON::argumentString(QStringLiteral("category"), arguments)));
}

// Builds the answer from three independent readings: the summary, found by genre id, and the terms
// and market reading, both found by genre name. Each is optional, and the JSON gains a section for
// whichever exist, so head terms can appear for a category whose summary is missing.
AgentToolOutput AgentToolKit::categoryOutput(const Model::AppGenre &genre) const
{
    const Research::MarketStore &market = m_workspace.market;
    const std::optional<Services::CategorySummary> summary = market.categorySummary(genre.id);
    // A term list that was not loaded and one that came back empty are treated alike: both leave
    // "headTerms" out.
    const QList<Research::ExploredTerm> terms = market.categoryTerms(genre.name).value_or(QList<Research::ExploredTerm>{});
    const std::optional<Research::MarketSummary> read = market.categoryMarket(genre.name);

    AgentJSON::Object json{{QStringLiteral("category"), genre.name},
                           {QStringLiteral("storefront"), store().selectedCountry().code},
                           {QStringLiteral("measured"), summary.has_value()}};
    if (summary) {
        insertMeasured(json, *summary);
    } else {
        json.insert(QStringLiteral("message"), genre.name + QStringLiteral(" has not been measured yet. Run load_category, "
                                                                           "which reads its top 100 grossing apps and takes a "
                                                                           "few minutes."));
    }
    if (!terms.isEmpty()) {
        AgentJSON::Array head;
        // mid() stops at the end of a shorter list, so 12 terms give 12 rows and 50 give 30. The
        // order is the store's own; nothing is sorted here.
        for (const Research::ExploredTerm &term : terms.mid(0, headTermsListed)) {
            head.append(AgentJSON::object({{QStringLiteral("term"), term.text},
                                           {QStringLiteral("demand"), term.demand},
                                           {QStringLiteral("difficulty"), term.difficulty}}));
        }
        json.insert(QStringLiteral("headTerms"), AgentJSON(head));
    }
    if (read) {
        AgentJSON::Object marketRead{{QStringLiteral("demand"), read->demand},
                                     {QStringLiteral("competition"), read->competition},
                                     {QStringLiteral("opportunity"), read->opportunity},
                                     {QStringLiteral("verdict"), read->verdict()},
                                     {QStringLiteral("termsSampled"), read->sampleSize}};
        if (read->pulse) {
            marketRead.insert(QStringLiteral("reviewsPerDayAcrossLeaders"), roundedToHundredths(read->pulse->reviewsPerDay));
            marketRead.insert(QStringLiteral("appsSampledForPulse"), read->pulse->appsSampled);
        }
        json.insert(QStringLiteral("marketRead"), AgentJSON(marketRead));
    }
    // The cells need a summary, so without one the answer has no widget, even when terms or a
    // market reading went into the JSON.
    if (!summary)
        return AgentToolOutput{AgentJSON(json), genre.name + QStringLiteral(", not measured yet"), std::nullopt, std::nullopt};
    return AgentToolOutput{AgentJSON(json), genre.name, AgentWidget(summaryCells(*summary)), std::nullopt};
}

// The arguments are taken by value because the coroutine outlives its caller's expression; a
// reference could dangle after the first suspension. An exception from one of the loads leaves
// here at once, and the later loads are not started.
QCoro::Task<AgentToolOutput> AgentToolKit::loadCategory(AgentJSON::Object arguments, Progress progress, Support::CancelToken)
{
    const Model::AppGenre genre = resolveCategory(AgentJSON::argumentString(QStringLiteral("category"), arguments));
    const bool force = argumentFlag(QStringLiteral("force"), arguments, false);
    Research::MarketStore &market = m_workspace.market;
    progress(QStringLiteral("Reading the top 100 in ") + genre.name + QStringLiteral("…"));
    // The three loads run one after another, each awaited before the next begins, so the progress
    // lines match the work under way. `force` is passed to all three alike.
    auto summarising = market.loadCategorySummary(genre, force, Support::FetchPriority::user);
    co_await summarising;
    progress(QStringLiteral("Measuring the searches people make in ") + genre.name + QStringLiteral("…"));
    auto exploring = market.loadCategoryTerms(genre.name, force, Support::FetchPriority::user);
    co_await exploring;
    auto reading = market.loadCategoryMarket(genre.name, force);
    co_await reading;
    // The loads' own results are not used: the answer is read back from the market store, which is
    // why this has to follow the last await.
    AgentToolOutput output = categoryOutput(genre);
    output.detail = QStringLiteral("Measured ") + genre.name;
    co_return output;
}

// The app comes from changedApp, which is given the approved target along with the arguments, so
// the choice does not rest on the arguments alone.
AgentToolOutput AgentToolKit::exportKeywords(const AgentJSON::Object &arguments, const std::optional<AgentToolTarget> &target)
{
    Model::TrackedApp &app = changedApp(arguments, target);
    const QString code = store().country(app).code;
    const auto listed = arguments.constFind(QStringLiteral("terms"));
    // stringList() takes a JSON array or one text split at commas and line breaks, so "a, b" asks
    // for two terms. A text holding nothing but separators gives an empty list and is handled as
    // if no terms were named.
    const QStringList terms = listed == arguments.constEnd() ? QStringList() : listed->stringList();
    QList<Model::Keyword *> keywords;
    if (!terms.isEmpty()) {
        keywords = m_queries.queries().keywordsMatching(terms, app);
    } else {
        const QList<Model::Keyword *> all = app.keywords();
        // Without named terms the export covers the keywords of the app's own storefront; those
        // tracked for other countries are left out.
        for (Model::Keyword *keyword : all) {
            if (keyword->countryCode() == code)
                keywords.append(keyword);
        }
    }
    // Both refusals come before the copy, so a failed export leaves the clipboard's contents as
    // they were.
    if (keywords.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("Nothing to export: ") + app.name() + QStringLiteral(" has no matching keywords."));
    if (!m_clipboard)
        throw Model::WorkspaceError(QStringLiteral("There is no clipboard to copy to here, so nothing was copied."));
    // The text goes to the clipboard only: a tool never writes a file.
    const bool termsOnly = argumentFlag(QStringLiteral("termsOnly"), arguments, false);
    if (termsOnly)
        Store::copyKeywordTerms(keywords, *m_clipboard);
    else
        Store::copyKeywordsCSV(keywords, *m_clipboard);
    // The character count is worked out from the keywords themselves and is the same for both
    // formats; it is not the length of the CSV text.
    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("copied"), qint64(keywords.size())},
         {QStringLiteral("format"), termsOnly ? QStringLiteral("terms, one per line") : QStringLiteral("CSV with metrics")},
         {QStringLiteral("characterCount"), Store::keywordFieldLength(keywords)}});
    return AgentToolOutput{json,
                           QStringLiteral("Copied ") + countedText(keywords.size(), QStringLiteral("keyword")) +
                               QStringLiteral(" to the clipboard"),
                           std::nullopt, std::nullopt};
}

} // namespace Velmora::Assistant
