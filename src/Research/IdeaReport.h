#pragma once

#include "Research/KeywordSuggestion.h"

#include "Services/FeatureRequest.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Research {

// What the Idea Lab reads of a niche's market: how many of its apps were read, how many of them earn
// (by subscription, freemium or price, not free), and the requests mined from their reviews.
struct IdeaMarket
{
    int appCount = 0;
    int earningAppCount = 0;
    QList<Services::FeatureRequest> requests;

    bool operator==(const IdeaMarket &) const = default;
};

// One proven niche a product idea draws from, with its searched phrases and its market.
struct IdeaComponent
{
    QString name;                        // as the model gave it; the component's identity
    QList<KeywordSuggestion> keywords;   // demand ≥ 15 (in `frequency`), highest first, unmapped
    std::optional<IdeaMarket> summary;   // the market of the top phrase, when one reached demand 15

    bool operator==(const IdeaComponent &) const = default;
};

// A compound search for the idea as a whole.
struct CrossoverPhrase
{
    QString text;
    int demand = 0;

    bool operator==(const CrossoverPhrase &) const = default;
};

// A review request in one niche's market that uses another niche's word.
struct CrossoverAsk
{
    Services::FeatureRequest request;
    QString componentName;
    QString matchedWord;

    bool operator==(const CrossoverAsk &) const = default;
};

// Words never used as niche vocabulary.
const QSet<QString> &crossoverStopWords();

// The Idea Lab's judgement of a product idea. Lives only as long as the sheet or tool result that holds it.
struct IdeaReport
{
    QString ideaName;
    QList<IdeaComponent> components;          // at most 4, in the model's order
    QList<CrossoverPhrase> crossoverPhrases;  // demand ≥ 15, highest first, at most 8
    QList<CrossoverAsk> crossoverAsks;        // at most 8
    qint64 intersectionSupply = 0;            // apps listed for the leading compound phrase

    bool operator==(const IdeaReport &) const = default;

    // Every niche is searched (top demand above 19) and one clearly (above 49).
    bool componentsSearched() const;
    // Some niche's market has at least 3 apps that earn.
    bool componentsPay() const;
    // 2: searched, paying and crossover evidence; 1: searched and one of the other two; else 0.
    int evidenceLevel() const;
    // The verdict sentence of the evidence level.
    QString verdict() const;
    // The crossover phrases, then up to 4 phrases of each niche, each once.
    QStringList trackableTerms() const;
};

// Review requests of each niche's market that use a word of another niche's vocabulary (words of 4 or
// more characters of its phrases and name, stop words left out), at most one per request and 8 in all.
QList<CrossoverAsk> crossoverAsks(const QList<IdeaComponent> &components);

} // namespace Velmora::Research
