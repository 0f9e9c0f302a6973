/*
 * Turns the assistant's requests for Apple Search Ads into described changes: new or excluded
 * keywords, edits to a keyword, ad group or campaign, and new campaigns or ad groups. Nothing here
 * sends a change. Each tool checks the connection and the amounts first, then finds what the
 * change applies to, loading account data where needed, and has an ASAChange builder describe it.
 * requireBuilt turns a builder's refusal into an error, and preparedChangeOutput makes the answer
 * from a change that was built.
 */
#include "Assistant/AgentToolKit.h"

#include "Model/Country.h"
#include "Model/TrackedApp.h"
#include "Model/WorkspaceError.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"
#include "Store/AppStore.h"

namespace Velmora::Assistant {

namespace {

const QString badBidText = QStringLiteral("\"bid\" must be a number above 0 in the account currency, such as 1.25.");
const QString badBudgetText =
    QStringLiteral("\"dailyBudget\" must be a number above 0 in the account currency, such as 50.");
const QString creationNotConnectedText = QStringLiteral(
    "Apple Search Ads is not connected, so nothing can be created. It is set up in Settings under Apple Search Ads.");
// The creation tool uses these two both for an unusable amount and for a missing one. The bid and
// budget texts further up serve the other tools, where the amount may be left out.
const QString positiveBudgetText = QStringLiteral("A positive \"dailyBudget\" is required.");
const QString positiveBidText = QStringLiteral("A positive default \"bid\" is required.");

// The built change, or a refusal: the builder's own reason when it gave one, else `nothingText`.
SearchAds::ASAChange requireBuilt(const SearchAds::ASAChange::Built &built, const QString &nothingText)
{
    if (built.change)
        return *built.change;
    throw Model::WorkspaceError(built.problem.isEmpty() ? nothingText : built.problem);
}

QStringList listArgument(const QString &key, const AgentJSON::Object &arguments)
{
    return arguments.value(key).stringList();
}

// A missing target becomes an empty text, which matches no known target, so both callers refuse it
// as unknown.
QString lowerTarget(const AgentJSON::Object &arguments)
{
    return AgentJSON::argumentString(QStringLiteral("target"), arguments).value_or(QString()).toLower();
}

bool isAdGroupTarget(const QString &target)
{
    return target == QLatin1String("adgroup") || target == QLatin1String("ad_group");
}

} // namespace

// Prepares new keywords for one ad group. The bid is checked before the ad group is resolved, so a
// bad amount is refused without loading anything, while a missing bid is passed on as an empty
// optional for the builder to handle.
QCoro::Task<AgentToolOutput> AgentToolKit::proposeAdKeywords(AgentJSON::Object arguments, Progress progress)
{
    requireAdsConnected();
    const std::optional<double> bid = moneyArgument(QStringLiteral("bid"), arguments, badBidText);
    auto resolving = resolveAdGroup(arguments, progress);
    const auto [campaign, adGroup] = co_await resolving;
    const QStringList terms = listArgument(QStringLiteral("terms"), arguments);
    if (terms.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("No keywords to add."));
    const QString given = AgentJSON::argumentString(QStringLiteral("matchType"), arguments)
                              .value_or(QStringLiteral("EXACT"))
                              .toUpper();
    // Only BROAD is kept; a missing match type or another word becomes EXACT, so "broad" gives
    // BROAD and "phrase" gives EXACT.
    const QString matchType = given == QLatin1String("BROAD") ? given : QStringLiteral("EXACT");
    const SearchAds::ASAChange change =
        requireBuilt(SearchAds::ASAChange::addKeywords(terms, matchType, bid, adGroup, campaign.name),
                     QStringLiteral("Nothing to add: every term was empty."));
    co_return preparedChangeOutput(change);
}

// Prepares an edit to a keyword, ad group or campaign, or terms to exclude from a campaign. The
// target is checked before the connection, so a wrong target is named even when Apple Search Ads
// is not connected. The status is only put in upper case here; its value is left to the builder.
QCoro::Task<AgentToolOutput> AgentToolKit::proposeAdChange(AgentJSON::Object arguments, Progress progress)
{
    const QString target = lowerTarget(arguments);
    std::optional<QString> status = AgentJSON::argumentString(QStringLiteral("status"), arguments);
    if (status)
        status = status->toUpper();
    const bool keywordTarget = target == QLatin1String("keyword");
    const bool campaignTarget = target == QLatin1String("campaign");
    if (!keywordTarget && !isAdGroupTarget(target) && !campaignTarget && target != QLatin1String("negative"))
        throw Model::WorkspaceError(QStringLiteral("Unknown target \"") + target +
                                    QStringLiteral("\". Use keyword, adGroup, campaign or negative."));
    requireAdsConnected();
    // Only the amount the target uses is read, and it is checked before anything is loaded.
    std::optional<double> bid;
    std::optional<double> dailyBudget;
    if (campaignTarget)
        dailyBudget = moneyArgument(QStringLiteral("dailyBudget"), arguments, badBudgetText);
    else if (keywordTarget || isAdGroupTarget(target))
        bid = moneyArgument(QStringLiteral("bid"), arguments, badBidText);

    if (keywordTarget) {
        auto resolving = resolveAdGroup(arguments, progress);
        const auto [campaign, adGroup] = co_await resolving;
        const std::optional<QString> text = AgentJSON::argumentString(QStringLiteral("keyword"), arguments);
        if (!text)
            throw Model::WorkspaceError(QStringLiteral("A \"keyword\" is required for a keyword change."));
        SearchAds::ASACampaignStore &account = campaigns();
        // The test is for the group's entry and not for its contents, so a group held with an
        // empty list is not loaded again.
        if (!account.keywords().contains(adGroup.id)) {
            auto loading = account.loadKeywords(adGroup.id);
            co_await loading;
        }
        // value() returns a copy of the list, so the iterator found below stays valid whatever
        // later happens to the store's own lists.
        const QList<SearchAds::ASAKeyword> keywords = account.keywords().value(adGroup.id);
        const QString lowered = text->toLower();
        // Case is ignored on both sides and the first match wins: "Photo App" finds a held "photo
        // app".
        const auto keyword = std::find_if(keywords.cbegin(), keywords.cend(),
                                          [&](const SearchAds::ASAKeyword &held) { return held.text.toLower() == lowered; });
        if (keyword == keywords.cend())
            throw Model::WorkspaceError(adGroup.name + QStringLiteral(" has no keyword \"") + *text +
                                        QStringLiteral("\". Call get_campaigns to see what it has."));
        co_return preparedChangeOutput(
            requireBuilt(SearchAds::ASAChange::updateKeyword(*keyword, bid, status),
                         QStringLiteral("That keyword is already set that way, so there is nothing to change.")));
    }
    if (isAdGroupTarget(target)) {
        auto resolving = resolveAdGroup(arguments, progress);
        const auto [campaign, adGroup] = co_await resolving;
        co_return preparedChangeOutput(requireBuilt(SearchAds::ASAChange::updateAdGroup(adGroup, bid, status),
                                                    QStringLiteral("That ad group is already set that way.")));
    }
    // Only the campaign and negative targets get this far, and both need just a campaign, not an
    // ad group.
    auto resolving = resolveCampaign(arguments);
    const SearchAds::ASACampaign campaign = co_await resolving;
    if (campaignTarget)
        co_return preparedChangeOutput(
            requireBuilt(SearchAds::ASAChange::updateCampaign(campaign, campaign.currency, dailyBudget,
                                                              campaign.dailyBudget, status),
                         QStringLiteral("That campaign is already set that way.")));
    // Excluded terms always match exactly, whatever match type was asked for.
    co_return preparedChangeOutput(
        requireBuilt(SearchAds::ASAChange::addNegativeKeywords(listArgument(QStringLiteral("terms"), arguments),
                                                               QStringLiteral("EXACT"), campaign.id, campaign.name),
                     QStringLiteral("No terms to exclude.")));
}

// Prepares a new campaign for a tracked app, or a new ad group inside an existing campaign. Unlike
// in proposeAdChange, the connection is checked before the target, with a text of its own about
// where to set it up.
QCoro::Task<AgentToolOutput> AgentToolKit::proposeAdCreation(AgentJSON::Object arguments, Progress progress)
{
    if (!adsConnected())
        throw Model::WorkspaceError(creationNotConnectedText);
    const QString target = lowerTarget(arguments);
    const bool campaignTarget = target == QLatin1String("campaign");
    if (!campaignTarget && !isAdGroupTarget(target))
        throw Model::WorkspaceError(QStringLiteral("Unknown target \"") + target + QStringLiteral("\". Use campaign or adGroup."));
    // An amount given but unusable is refused before anything is loaded; a missing one in its turn.
    const std::optional<double> amount =
        campaignTarget ? moneyArgument(QStringLiteral("dailyBudget"), arguments, positiveBudgetText)
                       : moneyArgument(QStringLiteral("bid"), arguments, positiveBidText);
    SearchAds::ASACampaignStore &account = campaigns();

    if (campaignTarget) {
        const Model::TrackedApp &app = resolveApp(arguments);
        const std::optional<QString> name = AgentJSON::argumentString(QStringLiteral("name"), arguments);
        if (!name)
            throw Model::WorkspaceError(QStringLiteral("A \"name\" for the campaign is required."));
        if (!amount)
            throw Model::WorkspaceError(positiveBudgetText);
        // Only well-formed storefront codes are kept; none left means the app's own storefront.
        QStringList codes;
        for (const QString &item : listArgument(QStringLiteral("countries"), arguments)) {
            if (Model::Country::isWellFormedCode(item))
                codes.append(item.toUpper());
        }
        if (codes.isEmpty())
            codes.append(store().country(app).code.toUpper());
        // The id and name are copied before the wait below, since app is a reference and the app
        // could be removed while the campaigns load.
        const qint64 appId = app.trackId();
        const QString appName = app.name();
        // The campaigns are needed only for their currency, so a list that is already held is used
        // as it is.
        if (account.campaigns().isEmpty()) {
            auto loading = account.loadCampaigns();
            co_await loading;
        }
        const QList<SearchAds::ASACampaign> listed = account.campaigns();
        // The first campaign's currency stands for the whole account, and an account with no
        // campaigns falls back to USD.
        const QString currency = listed.isEmpty() ? QStringLiteral("USD") : listed.constFirst().currency;
        co_return preparedChangeOutput(
            requireBuilt(SearchAds::ASAChange::createCampaign(*name, appId, appName, codes, *amount, currency),
                         QStringLiteral("Could not describe that campaign. Check the name, countries and budget.")));
    }

    auto resolving = resolveCampaign(arguments);
    const SearchAds::ASACampaign campaign = co_await resolving;
    const std::optional<QString> name = AgentJSON::argumentString(QStringLiteral("name"), arguments);
    if (!name)
        throw Model::WorkspaceError(QStringLiteral("A \"name\" for the ad group is required."));
    if (!amount)
        throw Model::WorkspaceError(positiveBidText);
    if (progress)
        progress(QStringLiteral("Reading ") + campaign.name + QChar(0x2026));
    // The ad groups are loaded only to learn their currency; their names are not compared with the
    // new one.
    if (!account.adGroups().contains(campaign.id)) {
        auto loading = account.loadAdGroups(campaign.id);
        co_await loading;
    }
    const QList<SearchAds::ASAAdGroup> groups = account.adGroups().value(campaign.id);
    // The currency comes from the first group already in the campaign, or from the campaign itself
    // when it has none.
    const QString currency = groups.isEmpty() ? campaign.currency : groups.constFirst().currency;
    co_return preparedChangeOutput(
        requireBuilt(SearchAds::ASAChange::createAdGroup(*name, campaign, currency, *amount),
                     QStringLiteral("Could not describe that ad group. Check the name and bid.")));
}

} // namespace Velmora::Assistant
