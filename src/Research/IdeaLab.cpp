/*
 * Builds an IdeaReport in stages that depend on one another. analyzeIdea reads the storefront and
 * its ad signals first, since every measurement uses them, then has the idea split, measures the
 * niches one after another and the compound phrases after them. The scan for crossover asks comes
 * last because it compares all finished components. Within one measurePhrases call the phrases are
 * measured together, and its closing sort lets later steps take the first suggestion as the
 * strongest.
 */
#include "Research/IdeaLab.h"

#include "Research/DemandMapping.h"

namespace Velmora::Research {

QCoro::Task<QList<KeywordSuggestion>> measurePhrases(QStringList phrases, qint64 storefrontId,
                                                     QHash<QString, Services::AppleAdsKeywordSignal> adsSignals,
                                                     Services::HintLookup hints)
{
    // The cut comes before measuring, so a ninth phrase is never looked up, however high it would
    // score.
    auto measuring = mapPhrasesToDemand(phrases.mid(0, maxMeasuredPhrases), storefrontId, std::move(adsSignals),
                                        std::move(hints));
    QList<KeywordSuggestion> kept = co_await measuring;
    // mapPhrasesToDemand marks everything it keeps as mapped, while the keywords of an
    // IdeaComponent are unmapped.
    for (KeywordSuggestion &suggestion : kept)
        suggestion.mapped = false;
    sortByFrequency(kept);
    co_return kept;
}

QCoro::Task<IdeaReport> analyzeIdea(IdeaSources sources, QString name, QString description,
                                    std::function<void(const QString &)> progress)
{
    const Model::Country storefront = sources.storefront();
    auto readSignals = sources.keywordSignals(storefront.code);
    const QHash<QString, Services::AppleAdsKeywordSignal> adsSignals = co_await readSignals;

    // Called without a check here and below, so the caller must pass a callable, unlike the
    // optional progress of mapPhrasesToDemand.
    progress(QStringLiteral("Splitting the idea into its component markets…"));
    auto splitting = sources.ideaParts(name, description);
    const Services::IdeaPartsResult parts = co_await splitting;

    IdeaReport report;
    report.ideaName = name;
    for (const Services::IdeaComponentProposal &proposal : parts.components.mid(0, maxIdeaComponents)) {
        progress(QStringLiteral("Validating \"%1\" searches…").arg(proposal.name));
        IdeaComponent component{proposal.name, {}, std::nullopt};
        auto measuring = measurePhrases(proposal.phrases, storefront.storefrontId, adsSignals, sources.hints);
        component.keywords = co_await measuring;
        // The emptiness test protects first(). A niche that fails here keeps no summary, so its
        // market offers no requests to crossoverAsks, but its words still count as targets for the
        // other niches.
        if (!component.keywords.isEmpty() && component.keywords.first().frequency >= minimumListingDemand) {
            progress(QStringLiteral("Reading the %1 market…").arg(proposal.name));
            const QString topPhrase = component.keywords.first().text;
            auto reading = sources.loadMarket(topPhrase, storefront.code);
            component.summary = co_await reading;
        }
        report.components.append(component);
    }

    progress(QStringLiteral("Probing the intersection itself…"));
    auto probing = measurePhrases(parts.compoundPhrases, storefront.storefrontId, adsSignals, sources.hints);
    const QList<KeywordSuggestion> compounds = co_await probing;
    for (const KeywordSuggestion &compound : compounds)
        report.crossoverPhrases.append(CrossoverPhrase{compound.text, compound.frequency});

    // Prefers the strongest measured phrase and falls back to the first proposed one even though
    // it missed the minimum demand. With no compound phrases at all, no search runs and the supply
    // stays 0.
    std::optional<QString> leading;
    if (!report.crossoverPhrases.isEmpty())
        leading = report.crossoverPhrases.first().text;
    else if (!parts.compoundPhrases.isEmpty())
        leading = parts.compoundPhrases.first();
    if (leading) {
        auto search = sources.rankedApps(*leading, storefront.code);
        const Services::RankedPage page = co_await search;
        report.intersectionSupply = page.total;
    }

    progress(QStringLiteral("Scanning component users' reviews for crossover asks…"));
    report.crossoverAsks = crossoverAsks(report.components);
    co_return report;
}

} // namespace Velmora::Research
