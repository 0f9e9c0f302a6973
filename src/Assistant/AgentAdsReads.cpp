/*
 * Answers two questions about the user's Apple Search Ads account: which campaigns it holds, and
 * what its search terms cost in the last 30 days. Both reads first test adsConnected and return an
 * ordinary "not connected" output instead of throwing. getCampaigns fills the campaign store level
 * by level, campaigns before ad groups before keywords, and builds its answer from what the store
 * then holds. getAdsPerformance takes one country's report, totals it and ranks its terms. A
 * successful read carries JSON, a short headline and, when there are cells to show, a widget.
 */
#include "Assistant/AgentCampaignAccount.h"
#include "Assistant/AgentToolArguments.h"
#include "Assistant/AgentToolKit.h"

#include "Model/NumberLocale.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAMoney.h"
#include "SearchAds/ASAStore.h"
#include "Services/MetricRounding.h"
#include "Store/AppStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora::Assistant {

namespace {

const QString campaignsNotConnectedText = QStringLiteral(
    "Apple Search Ads is not connected. It is set up in Settings under Apple Search Ads, with an API key from the Apple "
    "Ads account.");
const QString performanceNotConnectedText =
    QStringLiteral("Apple Search Ads is not connected, so there is no reported spend to read.");
// Goes out beside the campaign list, where a campaign without its own budget has an empty
// dailyBudget.
const QString sharedBudgetNote = QStringLiteral(
    "A campaign with no dailyBudget is on a shared budget; it has no cap of its own and none should be invented for it.");
const QString reportedNote = QStringLiteral(
    "Reported by Apple, not estimated. These are the only spend figures in this app that are facts rather than "
    "inferences.");
// Caps only the term rows; the totals are summed over every term before the cut, so the rows need
// not add up to them.
constexpr qsizetype termRowLimit = 40;

// Being unconnected is an answer here, not an error: the flag lets a reader of the JSON tell it
// from an empty list, and there is no widget or approval request.
AgentToolOutput notConnected(const QString &message)
{
    return AgentToolOutput{AgentJSON::object({{QStringLiteral("notConnected"), true}, {QStringLiteral("message"), message}}),
                           QStringLiteral("Not connected"), std::nullopt, std::nullopt};
}

// `value` × `scale` to the nearest whole number, halves away from zero, divided by `scale` again.
double roundedTo(double value, double scale)
{
    // With scale 100, 3.14159 becomes 314.159, then 314, then 3.14.
    const double scaled = value * scale;
    // The shared helper takes products below the int limit, about 21.47 million at scale 100.
    // Larger ones, and infinities or NaN, for which this comparison is false, go to std::round,
    // which also rounds halves away from zero.
    if (std::abs(scaled) < double(std::numeric_limits<int>::max()))
        return Services::roundHalfAwayFromZero(scaled) / scale;
    return std::round(scaled) / scale;
}

// Used for the spend figures in the JSON; the cell texts hand the unrounded amount to
// currencyAmountText instead.
double cents(double amount)
{
    return roundedTo(amount, 100);
}

AgentJSON keywordJSON(const SearchAds::ASAKeyword &keyword)
{
    return AgentJSON::object({{QStringLiteral("text"), keyword.text},
                              {QStringLiteral("matchType"), keyword.matchType},
                              {QStringLiteral("status"), keyword.status},
                              {QStringLiteral("bid"), keyword.bidAmount}});
}

// The keywords come in separately because the store keeps them by ad group id; a group without any
// gets an empty array.
AgentJSON adGroupJSON(const SearchAds::ASAAdGroup &adGroup, const QList<SearchAds::ASAKeyword> &keywords)
{
    AgentJSON::Array rows;
    rows.reserve(keywords.size());
    for (const SearchAds::ASAKeyword &keyword : keywords)
        rows.append(keywordJSON(keyword));
    return AgentJSON::object({{QStringLiteral("adGroupId"), adGroup.id},
                              {QStringLiteral("name"), adGroup.name},
                              {QStringLiteral("status"), adGroup.status},
                              {QStringLiteral("defaultBid"), adGroup.defaultBidAmount},
                              {QStringLiteral("currency"), adGroup.currency},
                              {QStringLiteral("keywords"), AgentJSON(rows)}});
}

// An unset budget or promoted app is passed on as an empty AgentJSON, not as zero, so "no budget
// of its own" cannot be mistaken for a budget of 0.
AgentJSON campaignJSON(const SearchAds::ASACampaign &campaign, AgentJSON::Array adGroups,
                       const QList<SearchAds::ASANegativeKeyword> &negatives)
{
    AgentJSON::Array countries;
    for (const QString &code : campaign.countriesOrRegions)
        countries.append(AgentJSON(code));
    AgentJSON::Array excluded;
    for (const SearchAds::ASANegativeKeyword &negative : negatives)
        excluded.append(AgentJSON(negative.text));
    return AgentJSON::object(
        {{QStringLiteral("campaignId"), campaign.id},
         {QStringLiteral("name"), campaign.name},
         {QStringLiteral("status"), campaign.status},
         {QStringLiteral("dailyBudget"), campaign.dailyBudget ? AgentJSON(*campaign.dailyBudget) : AgentJSON()},
         {QStringLiteral("currency"), campaign.currency},
         {QStringLiteral("countries"), AgentJSON(countries)},
         {QStringLiteral("promotedAppId"), campaign.promotedAppId ? AgentJSON(*campaign.promotedAppId) : AgentJSON()},
         {QStringLiteral("adGroups"), AgentJSON(std::move(adGroups))},
         {QStringLiteral("negativeKeywords"), AgentJSON(excluded)}});
}

// The campaign is kept with no filter, when its name holds the filter (any case), or when its id
// is exactly the filter.
bool campaignMatches(const SearchAds::ASACampaign &campaign, const std::optional<QString> &filter)
{
    // The filter must already be lower case, as getCampaigns makes it, since only the name is
    // lowered here. Filter "12" keeps campaign 12 by its id, but campaign 123 only if its name
    // holds "12".
    return !filter || campaign.name.toLower().contains(*filter) || QString::number(campaign.id) == *filter;
}

// A share of 0-1 as a percentage with at most one decimal: "3.3%", "0%".
QString percentText(double share)
{
    // A share of 0.0333 rounds to 0.033, which is 33 tenths of a percent. The added half keeps the
    // cast, which cuts towards zero, from turning a product such as 32.9999 into 32.
    const qint64 tenths = qint64(roundedTo(share, 1000) * 1000 + (share < 0 ? -0.5 : 0.5));
    const QLocale &locale = Model::numberLocale();
    // Whole percentages lose the decimal: 500 tenths give 50%, while 33 tenths go on to give 3.3%.
    if (tenths % 10 == 0)
        return locale.toString(tenths / 10) + u'%';
    return locale.toString(double(tenths) / 10, 'f', 1) + u'%';
}

// Cost per install is worked out from the unrounded spend, so 10 spent on 3 installs gives 3.33.
// With no installs it stays empty, which also avoids dividing by zero.
AgentJSON termJSON(const SearchAds::SearchAdsTermPerf &term)
{
    return AgentJSON::object(
        {{QStringLiteral("term"), term.term},
         {QStringLiteral("impressions"), term.impressions},
         {QStringLiteral("taps"), term.taps},
         {QStringLiteral("installs"), term.installs},
         {QStringLiteral("spend"), cents(term.spend)},
         {QStringLiteral("costPerInstall"), term.installs > 0 ? AgentJSON(cents(term.spend / double(term.installs))) : AgentJSON()}});
}

} // namespace

// Shares the test that AgentCampaignAccount applies before a send, so reading and sending agree on
// what counts as connected.
bool AgentToolKit::adsConnected() const
{
    return AgentCampaignAccount(campaigns()).isConnected();
}

// The arguments are taken by value, so the coroutine keeps its own copy across the waits below.
QCoro::Task<AgentToolOutput> AgentToolKit::getCampaigns(AgentJSON::Object arguments, Progress)
{
    if (!adsConnected())
        co_return notConnected(campaignsNotConnectedText);
    SearchAds::ASACampaignStore &store = campaigns();
    // Only an empty list triggers a load, so an account without campaigns is asked again on each
    // call.
    if (store.campaigns().isEmpty()) {
        auto loading = store.loadCampaigns();
        co_await loading;
    }
    // An error held by the store ends the read before any campaign is walked, whether or not a
    // load has just run.
    if (const std::optional<QString> error = store.loadError())
        co_return AgentToolOutput{AgentJSON::object({{QStringLiteral("error"), *error}}),
                                  QStringLiteral("Apple Ads returned an error"), std::nullopt, std::nullopt};

    std::optional<QString> filter = AgentJSON::argumentString(QStringLiteral("campaign"), arguments);
    // campaignMatches compares against lowered names and relies on this.
    if (filter)
        filter = filter->toLower();
    const bool includeKeywords = argumentFlag(QStringLiteral("includeKeywords"), arguments, true);

    AgentJSON::Array rows;
    QList<AgentCampaignCell> cells;
    // A local copy is walked because the loop body waits, and the store's own list may change in
    // the meantime.
    const QList<SearchAds::ASACampaign> listed = store.campaigns();
    for (const SearchAds::ASACampaign &campaign : listed) {
        if (!campaignMatches(campaign, filter))
            continue;
        // Each level is read only when the store holds nothing for it; after every wait the store
        // is read afresh, and a failed read lists as empty.
        if (!store.adGroups().contains(campaign.id)) {
            auto loading = store.loadAdGroups(campaign.id);
            co_await loading;
        }
        // The test is for the key, not for the length of the list, so a stored empty list counts
        // as read and is not requested again.
        if (!store.negatives().contains(campaign.id)) {
            auto loading = store.loadNegativeKeywords(campaign.id);
            co_await loading;
        }
        AgentJSON::Array adGroups;
        qsizetype keywordCount = 0;
        // Copied for the same reason as the campaign list: the loop below may wait for keywords.
        const QList<SearchAds::ASAAdGroup> groups = store.adGroups().value(campaign.id);
        for (const SearchAds::ASAAdGroup &adGroup : groups) {
            // With includeKeywords off, no keyword load is started, which saves one request per ad
            // group not yet read.
            if (includeKeywords && !store.keywords().contains(adGroup.id)) {
                auto loading = store.loadKeywords(adGroup.id);
                co_await loading;
            }
            const QList<SearchAds::ASAKeyword> keywords = store.keywords().value(adGroup.id);
            keywordCount += keywords.size();
            adGroups.append(adGroupJSON(adGroup, keywords));
        }
        rows.append(campaignJSON(campaign, std::move(adGroups), store.negatives().value(campaign.id)));

        QString detail = countedText(groups.size(), QStringLiteral("ad group"));
        if (includeKeywords)
            detail += QStringLiteral(", ") + countedText(keywordCount, QStringLiteral("keyword"));
        // Stays unset for a campaign without its own budget, so the cell claims no cap.
        std::optional<QString> budget;
        if (campaign.dailyBudget)
            budget = SearchAds::currencyAmountText(campaign.currency, *campaign.dailyBudget) + QStringLiteral("/day");
        // Rows and cells grow together, one of each per matching campaign, so the count in the
        // headline is also the count in the JSON.
        cells.append(AgentCampaignCell{campaign.id, campaign.name, campaign.status, budget, detail});
    }

    AgentToolOutput output{AgentJSON::object({{QStringLiteral("note"), sharedBudgetNote},
                                              {QStringLiteral("campaigns"), AgentJSON(rows)}}),
                           cells.isEmpty() ? QStringLiteral("No campaigns") : countedText(cells.size(), QStringLiteral("campaign")),
                           std::nullopt, std::nullopt};
    // When nothing matched, the widget stays unset and the headline says so.
    if (!cells.isEmpty())
        output.widget = AgentWidget(cells);
    co_return output;
}

QCoro::Task<AgentToolOutput> AgentToolKit::getAdsPerformance(AgentJSON::Object arguments, Progress)
{
    if (!adsConnected())
        co_return notConnected(performanceNotConnectedText);
    const std::optional<QString> given = AgentJSON::argumentString(QStringLiteral("country"), arguments);
    // A given code is lowered for the lookup; without one, the country selected in the app is
    // used.
    const QString country = given ? given->toLower() : store().selectedCountry().code;
    auto reading = asa().performance(country, false);
    const std::optional<SearchAds::SearchAdsPerformance> performance = co_await reading;
    // A missing report is answered in words, not with zero totals that would read as reported
    // figures.
    if (!performance)
        co_return AgentToolOutput{
            AgentJSON::object({{QStringLiteral("message"), QStringLiteral("No Apple Ads results for ") + country.toUpper() +
                                                               QStringLiteral(" in the last 30 days.")}}),
            QStringLiteral("No results"), std::nullopt, std::nullopt};

    const QString &currency = performance->currency;
    // Spend is summed unrounded and rounded once at the end: three terms at 0.004 total 0.012 and
    // show as 0.01, where rounding each first would give 0.
    double spend = 0;
    qint64 installs = 0;
    qint64 taps = 0;
    qint64 impressions = 0;
    for (const SearchAds::SearchAdsTermPerf &term : performance->terms) {
        spend += term.spend;
        installs += term.installs;
        taps += term.taps;
        impressions += term.impressions;
    }

    // The terms that cost most come first, ties by term, so the rows shown are the ones that matter.
    QList<SearchAds::SearchAdsTermPerf> ranked = performance->terms;
    // Keeps the sort's middle iterator inside the list: 300 terms give 40, 12 give 12, and none
    // gives 0, for which the sort does nothing.
    const qsizetype shown = std::min(termRowLimit, ranked.size());
    // Only the first `shown` places end up in order; the rest are left in no particular order and
    // must not be read as ranked.
    std::partial_sort(ranked.begin(), ranked.begin() + shown, ranked.end(), [](const auto &a, const auto &b) {
        // Spends of 5 for "b", 5 for "a" and 9 for "c" come out as c, a, b.
        return a.spend != b.spend ? a.spend > b.spend : a.term < b.term;
    });
    AgentJSON::Array rows;
    rows.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i)
        rows.append(termJSON(ranked.at(i)));

    const AgentJSON json = AgentJSON::object(
        {{QStringLiteral("note"), reportedNote},
         {QStringLiteral("currency"), currency},
         {QStringLiteral("campaignsIncluded"), performance->campaignCount},
         {QStringLiteral("totals"), AgentJSON::object({{QStringLiteral("spend"), cents(spend)},
                                                       {QStringLiteral("installs"), installs},
                                                       {QStringLiteral("taps"), taps},
                                                       {QStringLiteral("impressions"), impressions}})},
         {QStringLiteral("terms"), AgentJSON(rows)}});
    const QString spendText = SearchAds::currencyAmountText(currency, spend);
    // The rate and the cost per install come from the report's own methods, not from the sums
    // above.
    QList<AgentMetricCell> cells{
        {QStringLiteral("Spend"), spendText, std::nullopt, AgentMetricCell::Polarity::neutral,
         QStringLiteral("Last 30 days, reported by Apple")},
        {QStringLiteral("Installs"), Model::numberLocale().toString(installs), std::nullopt, AgentMetricCell::Polarity::neutral, std::nullopt},
        {QStringLiteral("Tap-through"), percentText(performance->tapThroughRate()), std::nullopt,
         AgentMetricCell::Polarity::neutral, std::nullopt},
    };
    // Without a value the cell is left out, so no made-up zero cost is shown.
    if (const std::optional<double> costPerInstall = performance->costPerInstall())
        cells.append({QStringLiteral("Cost per install"), SearchAds::currencyAmountText(currency, *costPerInstall),
                      std::nullopt, AgentMetricCell::Polarity::neutral, std::nullopt});
    co_return AgentToolOutput{json, spendText + QStringLiteral(" over ") + countedText(installs, QStringLiteral("install")),
                              AgentWidget(cells), std::nullopt};
}

} // namespace Velmora::Assistant
