/*
 * Answers the MCP tools' questions about markets, spaces and suggestions from what the research
 * stores already hold, converting their types into MCP rows. Each of the three lookups asks its
 * store first and returns nullopt when the store has nothing, so a caller can tell that from a
 * result with empty lists. A market read also carries a function that works out the verdicts
 * later, once demand and difficulty are known.
 */
#include "MCP/MCPStoreCaches.h"

#include "MCP/MCPRowBuilders.h"
#include "MCP/MCPSpaceRows.h"
#include "Model/TrackedApp.h"
#include "Research/MonetizationStore.h"
#include "Research/QuestionAnswer.h"
#include "Research/SpaceStore.h"
#include "Research/SuggestionStore.h"
#include "Services/ConceptDemand.h"
#include "Services/DerivedCache.h"
#include "Services/MetricGrade.h"

#include <QJsonObject>

namespace Velmora::MCP {

namespace {

// Related searches are measured again after a day.
constexpr double conceptMaxAge = 86400;

// Carries the same figures as a space app row except the count of keywords, which has no meaning
// for a single phrase.
MCPCompetingApp competingAppRow(const Research::AppMonetization &app)
{
    return MCPCompetingApp{app.appId,  app.name,        Research::monetizationModelText(app.model),
                           app.priceLabel, app.rating, app.ratingCount,
                           app.estMonthlyRevenue};
}

} // namespace

// Only references are kept, so each lookup sees the stores as they are at that moment.
MCPStoreCaches::MCPStoreCaches(const Research::SuggestionStore &suggestions, const Research::SpaceStore &spaces,
                               const Research::MonetizationStore &monetization,
                               const Services::DerivedCache &derivedCache)
    : m_suggestions(suggestions), m_spaces(spaces), m_monetization(monetization), m_derivedCache(derivedCache)
{
}

std::optional<MCPWorkspaceCaches::MarketRead> MCPStoreCaches::monetization(const QString &phrase,
                                                                           const QString &countryCode) const
{
    const std::optional<Research::MonetizationSummary> summary = m_monetization.monetization(phrase, countryCode);
    if (!summary)
        return std::nullopt;
    MarketRead read;
    read.estDailyDownloads = summary->estimatedDailyDownloads();
    read.estMonthlyRevenue = summary->estimatedMonthlyRevenue();
    read.typicalPrice = summary->typicalIAPPrice;
    for (const Research::AppMonetization &app : summary->apps)
        read.apps.append(competingAppRow(app));
    for (const Services::FeatureRequest &request : summary->requests)
        read.requests.append(requestRow(request));

    // Stays unset when no fresh measurement is cached or its JSON cannot be read, which keeps "not
    // measured" apart from a measured but empty list.
    std::optional<QList<Services::RelatedSearch>> related;
    // The key is built by the suggestion store's own function from phrase and country, so the same
    // phrase in two countries can be looked up separately.
    const QString conceptKey = Research::SuggestionStore::conceptKey(phrase, countryCode);
    if (const auto value = m_derivedCache.freshValue(Services::DerivedCache::Section::conceptDemand, conceptKey, conceptMaxAge))
        if (const auto demand = Services::ConceptDemand::fromJson(value->toObject()))
            related = demand->related;
    // Captures copies of the summary, the related searches and the country, because the function
    // is called after this method has returned and its locals are gone. Demand and difficulty are
    // left to the caller as parameters.
    read.bottomLine = [summary = *summary, related, countryCode](int demand, int difficulty) {
        // Worked out on each call, since which related search counts as stronger depends on the
        // demand passed in.
        const auto stronger = Research::QuestionAnswer::strongerRelatedSearch(demand, related);
        QList<MCPQuestion> rows;
        for (const Research::QuestionAnswer &answer :
             Research::QuestionAnswer::all(demand, difficulty, stronger, summary, countryCode))
            rows.append(MCPQuestion{answer.question, answer.verdict, Services::metricGradeName(answer.grade),
                                    answer.evidence});
        return rows;
    };
    return read;
}

std::optional<MCPSpace> MCPStoreCaches::space(const Model::TrackedApp &app) const
{
    const std::optional<Research::SpaceIntelligence> analysis = m_spaces.space(app);
    if (!analysis)
        return std::nullopt;
    // The analysis does not supply the name here; it comes from the tracked app.
    return spaceRow(app.name(), *analysis);
}

std::optional<QList<MCPWorkspaceCaches::Suggestion>> MCPStoreCaches::suggestions(const Model::TrackedApp &app) const
{
    // A held list with no entries comes back as an empty list, not as nullopt.
    const std::optional<Research::SuggestionStore::Suggestions> held = m_suggestions.cachedSuggestions(app);
    if (!held)
        return std::nullopt;
    QList<Suggestion> rows;
    rows.reserve(held->size());
    for (const Research::KeywordSuggestion &suggestion : *held)
        rows.append(Suggestion{suggestion.text, suggestion.frequency, suggestion.mapped});
    return rows;
}

} // namespace Velmora::MCP
