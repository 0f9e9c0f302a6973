/*
 * Turns loosely worded tool arguments into something definite that a change can act on: an amount,
 * a campaign or an ad group. resolveAdGroup goes through resolveCampaign, which checks the
 * connection and loads the campaigns if the store has none. Both try an id or an equal name first
 * and accept a partial name only when a single item holds it. What cannot be settled is thrown as
 * a WorkspaceError whose text says what is wrong. preparedChangeOutput handles the finished
 * change: it proposes it to the campaign store and describes it for approval.
 */
#include "Assistant/AgentToolKit.h"

#include "Model/WorkspaceError.h"
#include "SearchAds/ASACampaignStore.h"
#include "SearchAds/ASAChange.h"

#include <cmath>

namespace Velmora::Assistant {

namespace {

const QString notConnectedText = QStringLiteral(
    "Apple Search Ads is not connected, so campaigns cannot be changed. It is set up in Settings under Apple Search Ads.");
const QString preparedText = QStringLiteral(
    "Built and described. Whether it was sent or is waiting on the user is in the applied/awaitingUser fields below; "
    "go by those.");
// The limit itself is still accepted.
constexpr double largestAmount = 1'000'000'000;

// An optional sign and only the digits 0-9, fitting 64 bits.
std::optional<qint64> decimalInteger(const QString &text)
{
    const qsizetype start = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    // Catches both the empty text and a lone sign.
    if (text.size() == start)
        return std::nullopt;
    // Checked by hand because toLongLong alone would also accept surrounding spaces: "-42" passes,
    // " 42" and "4.2" do not.
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text.at(i) < u'0' || text.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    // Digits alone can still overflow: 9223372036854775808 is one too many for 64 bits, so ok
    // turns false and there is no id.
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

template<class Item>
QString namesOf(const QList<Item> &items)
{
    QStringList names;
    for (const Item &item : items)
        names.append(item.name);
    return names.join(QStringLiteral(", "));
}

// The first item whose id is the text when it is a whole number, else the first whose name equals
// it ignoring case; none otherwise.
template<class Item>
std::optional<Item> idOrEqualName(const QList<Item> &items, const QString &text)
{
    // An id wins over a name. A number that matches no id falls through to the names, so a
    // campaign called "2024" can still be found by typing 2024.
    if (const std::optional<qint64> id = decimalInteger(text)) {
        for (const Item &item : items) {
            if (item.id == *id)
                return item;
        }
    }
    const QString lowered = text.toLower();
    for (const Item &item : items) {
        if (item.name.toLower() == lowered)
            return item;
    }
    return std::nullopt;
}

// Keeps the list's order. An empty text would match every item, since every string contains the
// empty one.
template<class Item>
QList<Item> namesHolding(const QList<Item> &items, const QString &text)
{
    QList<Item> matches;
    const QString lowered = text.toLower();
    for (const Item &item : items) {
        if (item.name.toLower().contains(lowered))
            matches.append(item);
    }
    return matches;
}

QString impactText(SearchAds::ASASpendImpact impact)
{
    switch (impact) {
    case SearchAds::ASASpendImpact::reduces:
        return QStringLiteral("Cannot increase spend");
    case SearchAds::ASASpendImpact::neutral:
        // Leaves the switch for the shared return below, which also gives the function a result
        // for a value outside the listed ones.
        break;
    case SearchAds::ASASpendImpact::increases:
        return QStringLiteral("Can increase spend");
    }
    return QStringLiteral("No effect on spend");
}

} // namespace

// Gives nothing when the key is missing, null or a blank string, and throws the caller's refusal
// text for anything else that is not a usable amount.
std::optional<double> AgentToolKit::moneyArgument(const QString &key, const AgentJSON::Object &arguments,
                                                  const QString &refusal)
{
    const auto it = arguments.constFind(key);
    if (it == arguments.constEnd() || it->isNull() || (it->isString() && it->toString().trimmed().isEmpty()))
        return std::nullopt;
    // A value that does not read is refused rather than taken as absent, which would bid the default.
    std::optional<double> amount;
    // A value that is neither number nor string, such as true, leaves the amount unset and is
    // refused below.
    if (it->isNumber())
        amount = it->toDouble();
    else if (it->isString())
        amount = AgentJSON::argumentNumber(key, {{key, AgentJSON(it->toString().trimmed())}});
    // The unset case must be tested first, as the rest read the value. NaN needs the isfinite test
    // because it compares false with both bounds. Zero is refused too.
    if (!amount || !std::isfinite(*amount) || *amount <= 0 || *amount > largestAmount)
        throw Model::WorkspaceError(refusal);
    return amount;
}

void AgentToolKit::requireAdsConnected() const
{
    if (!adsConnected())
        throw Model::WorkspaceError(notConnectedText);
}

// Throws when unconnected, when no campaign is named, and when the text fits none or several;
// otherwise returns a copy of the campaign.
QCoro::Task<SearchAds::ASACampaign> AgentToolKit::resolveCampaign(AgentJSON::Object arguments)
{
    requireAdsConnected();
    SearchAds::ASACampaignStore &store = campaigns();
    if (store.campaigns().isEmpty()) {
        auto loading = store.loadCampaigns();
        co_await loading;
    }
    const QList<SearchAds::ASACampaign> listed = store.campaigns();
    const std::optional<QString> text = AgentJSON::argumentString(QStringLiteral("campaign"), arguments);
    if (!text)
        throw Model::WorkspaceError(QStringLiteral("Which campaign? ") + namesOf(listed));
    // Equality goes before the partial match so that a short name stays reachable: with "Brand"
    // and "Brand US", the text "brand" finds the first, "us" the second, and "bra" is ambiguous.
    if (const std::optional<SearchAds::ASACampaign> found = idOrEqualName(listed, *text))
        co_return *found;
    const QList<SearchAds::ASACampaign> matches = namesHolding(listed, *text);
    if (matches.size() == 1)
        co_return matches.constFirst();
    if (matches.isEmpty())
        throw Model::WorkspaceError(QStringLiteral("No campaign called \"") + *text + QStringLiteral("\". There is: ") +
                                    namesOf(listed));
    throw Model::WorkspaceError(u'"' + *text + QStringLiteral("\" matches several campaigns: ") + namesOf(matches));
}

QCoro::Task<std::pair<SearchAds::ASACampaign, SearchAds::ASAAdGroup>>
AgentToolKit::resolveAdGroup(AgentJSON::Object arguments, Progress progress)
{
    auto resolving = resolveCampaign(arguments);
    const SearchAds::ASACampaign campaign = co_await resolving;
    // The callback may be empty, and calling an empty one would throw.
    if (progress)
        progress(QStringLiteral("Reading ") + campaign.name + QChar(0x2026));
    SearchAds::ASACampaignStore &store = campaigns();
    if (!store.adGroups().contains(campaign.id)) {
        auto loading = store.loadAdGroups(campaign.id);
        co_await loading;
    }
    const QList<SearchAds::ASAAdGroup> groups = store.adGroups().value(campaign.id);
    if (groups.isEmpty())
        throw Model::WorkspaceError(campaign.name + QStringLiteral(" has no ad groups."));
    const std::optional<QString> text = AgentJSON::argumentString(QStringLiteral("adGroup"), arguments);
    if (!text) {
        // A single ad group needs no naming; with more, the user has to choose.
        if (groups.size() == 1)
            co_return std::pair(campaign, groups.constFirst());
        throw Model::WorkspaceError(QStringLiteral("Which ad group in ") + campaign.name + QStringLiteral("? ") +
                                    namesOf(groups));
    }
    if (const std::optional<SearchAds::ASAAdGroup> found = idOrEqualName(groups, *text))
        co_return std::pair(campaign, *found);
    const QList<SearchAds::ASAAdGroup> matches = namesHolding(groups, *text);
    if (matches.size() == 1)
        co_return std::pair(campaign, matches.constFirst());
    // Reached with no match and with several alike, so it lists all the campaign's ad groups.
    throw Model::WorkspaceError(QStringLiteral("No ad group called \"") + *text + QStringLiteral("\" in ") + campaign.name +
                                QStringLiteral(". There is: ") + namesOf(groups));
}

// The JSON says only that the change is prepared, not that it was sent. The approval request
// carries the change's id, which ties the answer to this change, and its flag is set only when
// spend can increase.
AgentToolOutput AgentToolKit::preparedChangeOutput(const SearchAds::ASAChange &change)
{
    campaigns().propose(change);
    const QString impact = impactText(change.impact);
    return AgentToolOutput{
        AgentJSON::object({{QStringLiteral("prepared"), true},
                           {QStringLiteral("summary"), change.summary},
                           {QStringLiteral("spendImpact"), impact},
                           {QStringLiteral("message"), preparedText}}),
        change.summary,
        AgentWidget(AgentChangeCard{change.summary, change.details, impact, change.budgetNote}),
        AgentApprovalRequest{change.summary, change.details, change.impact == SearchAds::ASASpendImpact::increases,
                             change.id}};
}

} // namespace Velmora::Assistant
