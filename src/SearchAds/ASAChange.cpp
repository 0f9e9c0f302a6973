/*
 * Turns a wish to create, edit or delete Apple Ads campaigns, ad groups, keywords or excluded
 * terms into an ASAChange, which holds both the request and the text the user confirms; nothing is
 * sent here. Builders that take an amount check it first, then clean the text or compare with the
 * current values, and end in one of three ways: a change, a refusal with its reason, or nothing to
 * do. Body, details, impact and budget note come from the same values and must stay in step, since
 * the user approves the text while the body is what goes out.
 */
#include "SearchAds/ASAChange.h"

#include "SearchAds/ASAMoney.h"

#include <QJsonArray>

#include <cmath>

namespace Velmora::SearchAds {

namespace {

// Indexed by the integer value of ASAChange::Kind, so the names must stand in the enum's order and
// a new kind needs its name at the matching place. rawValue and kindFromRawValue both rely on
// this.
const char *const kindNames[] = {
    "createCampaign", "updateCampaign", "createAdGroup",  "updateAdGroup", "addKeywords",
    "updateKeyword",  "addNegativeKeywords", "deleteCampaign", "deleteAdGroup", "deleteKeyword",
};

// A bid or default bid counts as changed only beyond a tenth of a cent.
bool bidChanged(double newBid, double currentBid)
{
    // From 1.20 to 1.2005 is a difference of 0.0005 and counts as the same bid; from 1.20 to 1.21
    // is a change. This keeps rounding noise in doubles from producing a request.
    return std::abs(newBid - currentBid) > 0.001;
}

// An equal amount falls on the reduces side, so the bid builders ask bidChanged before they come
// here.
ASASpendImpact direction(double newAmount, double currentAmount)
{
    return newAmount > currentAmount ? ASASpendImpact::increases : ASASpendImpact::reduces;
}

// Any status other than PAUSED, in whatever case, counts as raising spend, so an unfamiliar one is
// shown to the user as the costlier outcome.
ASASpendImpact statusImpact(const QString &newStatus)
{
    return newStatus.toUpper() == QLatin1String("PAUSED") ? ASASpendImpact::reduces : ASASpendImpact::increases;
}

// ENABLED and PAUSED give "Status enabled to paused".
QString statusLine(const QString &current, const QString &next)
{
    return QStringLiteral("Status ") + current.toLower() + QStringLiteral(" to ") + next.toLower();
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

// Only the ends are trimmed; the case stays as typed, unlike in cleanTerms.
QString cleanName(const QString &name)
{
    return name.trimmed();
}

// Trimmed and lower-cased, empty ones dropped; order and duplicates kept.
QStringList cleanTerms(const QStringList &terms)
{
    // " Yoga ", "" and "YOGA" become "yoga" and "yoga": the blank goes, the repeat stays.
    QStringList cleaned;
    for (const QString &term : terms) {
        const QString clean = term.trimmed().toLower();
        if (!clean.isEmpty())
            cleaned.append(clean);
    }
    return cleaned;
}

// Gives "1 keyword" but "3 keywords" and "0 keywords"; it suits only nouns that take a plain s.
QString plural(qsizetype count, const char *noun)
{
    return QString::number(count) + u' ' + QLatin1String(noun) + (count == 1 ? QString() : QStringLiteral("s"));
}

// Each call draws a new id, so the same edit built twice makes two distinct changes.
// ASACampaignStore::sendPending compares this id, which ties an approval to exactly the change
// that was shown. Body, texts and impact are left to the caller; the deletions leave the body
// empty.
ASAChange makeChange(ASAChange::Kind kind, ASARequest::Method method, QString path)
{
    ASAChange change;
    change.id = QUuid::createUuid();
    change.kind = kind;
    change.request.method = method;
    change.request.path = std::move(path);
    return change;
}

// A problem text without a change: the input was wrong and the user can be told why.
ASAChange::Built refused(const QString &problem)
{
    return ASAChange::Built{std::nullopt, problem};
}

// Neither a change nor a problem: the input leaves nothing to send, which is not an error.
// ASACampaignStore::propose ignores a missing change.
ASAChange::Built nothing()
{
    return ASAChange::Built{};
}

ASAChange::Built built(ASAChange change)
{
    return ASAChange::Built{std::move(change), {}};
}

// "campaigns" and 42 give "campaigns/42", a relative path without a leading slash.
QString idPath(const char *collection, qint64 id)
{
    return QLatin1String(collection) + u'/' + QString::number(id);
}

} // namespace

// The text is the HTTP verb. The empty result at the end is reached only by a value that none of
// the cases names.
QString ASARequest::methodText(Method method)
{
    switch (method) {
    case Method::post:
        return QStringLiteral("POST");
    case Method::put:
        return QStringLiteral("PUT");
    case Method::delete_:
        return QStringLiteral("DELETE");
    }
    return {};
}

// There is no bounds check, so the kind must have an entry in kindNames.
QString ASAChange::rawValue(Kind kind)
{
    return QLatin1String(kindNames[int(kind)]);
}

// The inverse of rawValue. The match is exact, case included, and an unknown name gives no kind
// rather than a default.
std::optional<ASAChange::Kind> ASAChange::kindFromRawValue(const QString &raw)
{
    for (int i = 0; i < int(std::size(kindNames)); ++i) {
        if (raw == QLatin1String(kindNames[i]))
            return Kind(i);
    }
    return std::nullopt;
}

ASAChange::Built ASAChange::createCampaign(const QString &name, qint64 appId, const QString &appName,
                                           const QStringList &storefronts, double dailyCap, const QString &currency)
{
    // The cap is checked before the name, so a bad cap is reported even while the name is still
    // empty.
    if (!isSpendableAmount(currency, dailyCap))
        return refused(badDailyCapText);
    const QString cleaned = cleanName(name);
    // Tested after trimming, so a name of spaces alone counts as missing.
    if (cleaned.isEmpty() || storefronts.isEmpty())
        return nothing();

    // Codes may come in lower case, as "gb", and go out as "GB"; the Countries detail below
    // upper-cases them the same way.
    QJsonArray codes;
    for (const QString &code : storefronts)
        codes.append(code.toUpper());
    ASAChange change = makeChange(Kind::createCampaign, ASARequest::Method::post, QStringLiteral("campaigns"));
    // The PAUSED status is what makes the neutral impact, the last detail line and the budget note
    // true; change one and the others have to follow. The app id goes out as a string, whereas
    // createAdGroup sends its campaign id as a number.
    change.request.body = QJsonObject{
        {QStringLiteral("name"), cleaned},
        {QStringLiteral("promotedObjectType"), QStringLiteral("APPSTORE_APP")},
        {QStringLiteral("promotedObjectId"), QString::number(appId)},
        {QStringLiteral("billingEvent"), QStringLiteral("TAPS")},
        {QStringLiteral("status"), QStringLiteral("PAUSED")},
        {QStringLiteral("dailyBudget"), QJsonObject{{QStringLiteral("value"), moneyJSON(currency, dailyCap)}}},
        {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bidStrategyType"), QStringLiteral("MANUAL_CPT")},
                                                    {QStringLiteral("bidStrategyGoal"), QStringLiteral("TAP")}}},
        {QStringLiteral("targeting"),
         QJsonObject{{QStringLiteral("countryOrRegion"), QJsonObject{{QStringLiteral("include"), codes}}}}},
        {QStringLiteral("supplySource"), QJsonObject{{QStringLiteral("include"), QJsonArray{QStringLiteral("APPSTORE")}}}},
        {QStringLiteral("supplyPlacement"),
         QJsonObject{{QStringLiteral("include"), QJsonArray{QStringLiteral("APPSTORE_SEARCH_RESULTS")}}}},
    };
    const QString cap = currencyAmountText(currency, dailyCap);
    change.summary = QStringLiteral("Create campaign ") + quoted(cleaned) + QStringLiteral(" for ") + appName;
    change.details = {
        QStringLiteral("Promoting ") + appName,
        QStringLiteral("Countries ") + storefronts.join(QStringLiteral(", ")).toUpper(),
        QStringLiteral("Daily cap ") + cap,
        QStringLiteral("Created PAUSED, so it spends nothing until you start it"),
    };
    change.impact = ASASpendImpact::neutral;
    // The 30-day figure is simply the cap times 30: a cap of 10 can spend up to 300.
    change.budgetNote = QStringLiteral("Nothing is spent while it is paused. Once started it can spend up to ") + cap
                        + QStringLiteral(" a day, or ") + currencyAmountText(currency, dailyCap * 30.0)
                        + QStringLiteral(" over 30 days.");
    return built(std::move(change));
}

// Cap and status are both optional and independent, and only what is given and applies goes into
// the body. The body thus doubles as the record of whether there is anything to send.
ASAChange::Built ASAChange::updateCampaign(const ASACampaign &campaign, const QString &currency,
                                           std::optional<double> newDailyCap, std::optional<double> currentDailyCap,
                                           std::optional<QString> newStatus)
{
    if (newDailyCap && !isSpendableAmount(currency, *newDailyCap))
        return refused(badDailyCapText);
    ASAChange change = makeChange(Kind::updateCampaign, ASARequest::Method::put, idPath("campaigns", campaign.id));
    change.impact = ASASpendImpact::neutral;
    if (newDailyCap) {
        const QString cap = currencyAmountText(currency, *newDailyCap);
        change.request.body.insert(QStringLiteral("dailyBudget"),
                                   QJsonObject{{QStringLiteral("value"), moneyJSON(currency, *newDailyCap)}});
        // With no known current cap there is nothing to compare with, so the change is shown as
        // raising spend and the detail names only the new cap.
        if (!currentDailyCap) {
            change.details.append(QStringLiteral("Daily cap set to ") + cap);
            change.impact = ASASpendImpact::increases;
        } else {
            change.details.append(QStringLiteral("Daily cap ") + currencyAmountText(currency, *currentDailyCap)
                                  + QStringLiteral(" to ") + cap);
            change.impact = direction(*newDailyCap, *currentDailyCap);
        }
        change.budgetNote = QStringLiteral("At ") + cap + QStringLiteral(" a day this campaign can spend up to ")
                            + currencyAmountText(currency, *newDailyCap * 30.0) + QStringLiteral(" over 30 days.");
    }
    // Compared with the campaign's status exactly, case included; the same status adds nothing to
    // the body.
    if (newStatus && *newStatus != campaign.status) {
        change.request.body.insert(QStringLiteral("status"), *newStatus);
        change.details.append(statusLine(campaign.status, *newStatus));
        // Replaces the impact set by the cap: a higher cap together with a pause is shown as
        // reducing spend, and a lower cap together with a resume as increasing it.
        change.impact = statusImpact(*newStatus);
        // Resuming also replaces the cap's note. When pausing, a note written for a new cap stays.
        if (newStatus->toUpper() != QLatin1String("PAUSED"))
            change.budgetNote = QStringLiteral("Resuming starts spending against the daily cap again.");
    }
    // No cap was given and the status is absent or unchanged, so there is no request to make.
    if (change.request.body.isEmpty())
        return nothing();
    change.summary = QStringLiteral("Update campaign ") + campaign.name;
    return built(std::move(change));
}

ASAChange::Built ASAChange::createAdGroup(const QString &name, const ASACampaign &campaign, const QString &currency,
                                          double defaultBid)
{
    // Checked before the name, as in createCampaign, so a bad bid gets its reason even when the
    // name is blank.
    if (!isSpendableAmount(currency, defaultBid))
        return refused(badBidText);
    const QString cleaned = cleanName(name);
    if (cleaned.isEmpty())
        return nothing();
    ASAChange change = makeChange(Kind::createAdGroup, ASARequest::Method::post, QStringLiteral("adgroups"));
    // As with a new campaign, PAUSED backs the neutral impact and the last detail line, and
    // automatedKeywordsOptIn set to false backs the line about automated keywords.
    change.request.body = QJsonObject{
        {QStringLiteral("campaignId"), campaign.id},
        {QStringLiteral("name"), cleaned},
        {QStringLiteral("status"), QStringLiteral("PAUSED")},
        {QStringLiteral("pricingModel"), QStringLiteral("CPT")},
        {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bidStrategyType"), QStringLiteral("MANUAL_CPT")},
                                                    {QStringLiteral("bidStrategyGoal"), QStringLiteral("TAP")},
                                                    {QStringLiteral("bid"), moneyJSON(currency, defaultBid)}}},
        {QStringLiteral("automatedKeywordsOptIn"), false},
    };
    const QString bid = currencyAmountText(currency, defaultBid);
    change.summary = QStringLiteral("Create ad group ") + quoted(cleaned) + QStringLiteral(" in ") + campaign.name;
    change.details = {
        QStringLiteral("Default bid ") + bid,
        QStringLiteral("Automated keywords off"),
        QStringLiteral("Created PAUSED, so it spends nothing until you start it"),
    };
    change.impact = ASASpendImpact::neutral;
    change.budgetNote = QStringLiteral("Keywords added here bid ") + bid
                        + QStringLiteral(" unless they set their own. It draws on the campaign's existing daily cap "
                                         "rather than adding to it.");
    return built(std::move(change));
}

// Amounts are checked and written in the ad group's own currency, so no currency is passed in. A
// default bid going from 1.00 to 1.50 together with a pause puts both into the body and gives
// three detail lines, and the impact ends as reduces because the status is judged last.
ASAChange::Built ASAChange::updateAdGroup(const ASAAdGroup &adGroup, std::optional<double> newDefaultBid,
                                          std::optional<QString> newStatus)
{
    if (newDefaultBid && !isSpendableAmount(adGroup.currency, *newDefaultBid))
        return refused(badBidText);
    ASAChange change = makeChange(Kind::updateAdGroup, ASARequest::Method::put, idPath("adgroups", adGroup.id));
    change.impact = ASASpendImpact::neutral;
    // A bid equal to the current one is left out of the body, so saving a form without edits ends
    // in nothing().
    if (newDefaultBid && bidChanged(*newDefaultBid, adGroup.defaultBidAmount)) {
        // Only the bid is sent here; the strategy type and goal that createAdGroup sets are not
        // repeated.
        change.request.body.insert(QStringLiteral("bidStrategy"),
                                   QJsonObject{{QStringLiteral("bid"), moneyJSON(adGroup.currency, *newDefaultBid)}});
        change.details.append(QStringLiteral("Default bid ")
                              + currencyAmountText(adGroup.currency, adGroup.defaultBidAmount) + QStringLiteral(" to ")
                              + currencyAmountText(adGroup.currency, *newDefaultBid));
        change.details.append(QStringLiteral("Applies to every keyword here without its own bid"));
        change.impact = direction(*newDefaultBid, adGroup.defaultBidAmount);
    }
    if (newStatus && *newStatus != adGroup.status) {
        change.request.body.insert(QStringLiteral("status"), *newStatus);
        change.details.append(statusLine(adGroup.status, *newStatus));
        change.impact = statusImpact(*newStatus);
    }
    if (change.request.body.isEmpty())
        return nothing();
    change.summary = QStringLiteral("Update ad group ") + adGroup.name;
    return built(std::move(change));
}

// Without a bid of their own the keywords follow the ad group's default: the body then carries no
// bid at all, while the texts still show the default amount so the user sees what a tap can cost.
ASAChange::Built ASAChange::addKeywords(const QStringList &terms, const QString &matchType, std::optional<double> bid,
                                        const ASAAdGroup &adGroup, const QString &campaignName)
{
    if (bid && !isSpendableAmount(adGroup.currency, *bid))
        return refused(badBidText);
    const QStringList cleaned = cleanTerms(terms);
    if (cleaned.isEmpty())
        return nothing();
    // Serves both the detail lines and the budget note, so the two quote the same amount.
    const QString bidText = currencyAmountText(adGroup.currency, bid ? *bid : adGroup.defaultBidAmount);
    ASAChange change = makeChange(Kind::addKeywords, ASARequest::Method::post, QStringLiteral("keywords/bulk-create"));
    QJsonArray items;
    // Item, correlationId and detail line share the index i, so item 2 is cleaned[2] and the third
    // line shown. The index counts cleaned terms, not the ones typed: with a blank in front, the
    // first real term still gets 0.
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        QJsonObject data{
            {QStringLiteral("adGroupId"), adGroup.id},
            {QStringLiteral("text"), cleaned[i]},
            {QStringLiteral("matchType"), matchType},
            {QStringLiteral("status"), QStringLiteral("ENABLED")},
        };
        if (bid)
            data.insert(QStringLiteral("bid"), moneyJSON(adGroup.currency, *bid));
        items.append(QJsonObject{{QStringLiteral("correlationId"), qint64(i)}, {QStringLiteral("data"), data}});
        change.details.append(cleaned[i] + QStringLiteral("   ") + matchType.toLower() + QStringLiteral("   ") + bidText
                              + (bid ? QString() : QStringLiteral(" (ad group default)")));
    }
    change.request.body = QJsonObject{{QStringLiteral("allowPartialSuccess"), true}, {QStringLiteral("items"), items}};
    change.summary = QStringLiteral("Add ") + plural(cleaned.size(), "keyword") + QStringLiteral(" to ") + campaignName
                     + QStringLiteral(" / ") + adGroup.name;
    // New keywords go in ENABLED, so they count as raising spend whatever the ad group's own
    // status; the note adds that the daily cap still bounds the total.
    change.impact = ASASpendImpact::increases;
    change.budgetNote = QStringLiteral("Each keyword can win auctions at up to ") + bidText
                        + QStringLiteral(" per tap. Your campaign's daily cap is unchanged, so this changes what the "
                                         "budget is spent ON, not how much can be spent.");
    return built(std::move(change));
}

// Follows updateAdGroup, with the keyword's own currency, bid and status. A bid moved from 1.00 to
// 1.0005 with the status unchanged leaves the body empty and ends in nothing().
ASAChange::Built ASAChange::updateKeyword(const ASAKeyword &keyword, std::optional<double> newBid,
                                          std::optional<QString> newStatus)
{
    if (newBid && !isSpendableAmount(keyword.currency, *newBid))
        return refused(badBidText);
    ASAChange change = makeChange(Kind::updateKeyword, ASARequest::Method::put, idPath("keywords", keyword.id));
    change.impact = ASASpendImpact::neutral;
    if (newBid && bidChanged(*newBid, keyword.bidAmount)) {
        change.request.body.insert(QStringLiteral("bid"), moneyJSON(keyword.currency, *newBid));
        change.details.append(QStringLiteral("Bid ") + currencyAmountText(keyword.currency, keyword.bidAmount)
                              + QStringLiteral(" to ") + currencyAmountText(keyword.currency, *newBid));
        change.impact = direction(*newBid, keyword.bidAmount);
    }
    if (newStatus && *newStatus != keyword.status) {
        change.request.body.insert(QStringLiteral("status"), *newStatus);
        change.details.append(statusLine(keyword.status, *newStatus));
        // Decided after the bid and so wins over it: a higher bid on a keyword being paused is
        // shown as reducing spend.
        change.impact = statusImpact(*newStatus);
    }
    if (change.request.body.isEmpty())
        return nothing();
    change.summary = QStringLiteral("Update ") + quoted(keyword.text);
    return built(std::move(change));
}

// Takes no amount, so it is never refused: the result is a change, or nothing when every term is
// blank. The terms apply to the whole campaign, which is why each item carries a campaign id and
// not an ad group id.
ASAChange::Built ASAChange::addNegativeKeywords(const QStringList &terms, const QString &matchType, qint64 campaignId,
                                                const QString &campaignName)
{
    const QStringList cleaned = cleanTerms(terms);
    if (cleaned.isEmpty())
        return nothing();
    ASAChange change = makeChange(Kind::addNegativeKeywords, ASARequest::Method::post,
                                  QStringLiteral("negative-keywords/bulk-create"));
    QJsonArray items;
    for (qsizetype i = 0; i < cleaned.size(); ++i) {
        const QJsonObject data{
            {QStringLiteral("campaignId"), campaignId},
            {QStringLiteral("text"), cleaned[i]},
            {QStringLiteral("matchType"), matchType},
            {QStringLiteral("status"), QStringLiteral("ENABLED")},
        };
        // Numbered by position among the cleaned terms, as in addKeywords, and in the same order
        // as the detail lines.
        items.append(QJsonObject{{QStringLiteral("correlationId"), qint64(i)}, {QStringLiteral("data"), data}});
        change.details.append(cleaned[i] + QStringLiteral("   ") + matchType.toLower());
    }
    change.request.body = QJsonObject{{QStringLiteral("allowPartialSuccess"), true}, {QStringLiteral("items"), items}};
    change.summary = QStringLiteral("Exclude ") + plural(cleaned.size(), "term") + QStringLiteral(" from ") + campaignName;
    change.impact = ASASpendImpact::reduces;
    change.budgetNote = QStringLiteral("Excluded terms stop matching, so this can only lower what the campaign spends.");
    return built(std::move(change));
}

// Returns the change itself rather than a Built, as there is no input to refuse. The request needs
// only its method and path, so the body stays empty.
ASAChange ASAChange::deleteCampaign(const ASACampaign &campaign)
{
    ASAChange change = makeChange(Kind::deleteCampaign, ASARequest::Method::delete_, idPath("campaigns", campaign.id));
    change.summary = QStringLiteral("Delete campaign ") + quoted(campaign.name);
    // These lines are the user's warning before confirming; a deletion sets no budget note, so
    // what is lost has to be said here.
    change.details = {
        QStringLiteral("Every ad group and keyword inside it goes too"),
        QStringLiteral("Its reporting history goes with it"),
        QStringLiteral("Permanent. Pausing it stops the spend and keeps everything."),
    };
    change.impact = ASASpendImpact::reduces;
    return change;
}

// The warning about keywords matches ASACampaignStore::rereadAfter, which empties the keyword
// lists along with the ad groups for this kind.
ASAChange ASAChange::deleteAdGroup(const ASAAdGroup &adGroup)
{
    ASAChange change = makeChange(Kind::deleteAdGroup, ASARequest::Method::delete_, idPath("adgroups", adGroup.id));
    change.summary = QStringLiteral("Delete ad group ") + quoted(adGroup.name);
    change.details = {
        QStringLiteral("Every keyword inside it goes too"),
        QStringLiteral("Permanent. Pausing it stops the spend and keeps the history."),
    };
    change.impact = ASASpendImpact::reduces;
    return change;
}

// The summary quotes the keyword's text, but the request goes by id, so the same text in another
// ad group is not touched.
ASAChange ASAChange::deleteKeyword(const ASAKeyword &keyword)
{
    ASAChange change = makeChange(Kind::deleteKeyword, ASARequest::Method::delete_, idPath("keywords", keyword.id));
    change.summary = QStringLiteral("Delete keyword ") + quoted(keyword.text);
    change.details = {QStringLiteral("Permanent. Pausing it stops the spend and keeps the history.")};
    change.impact = ASASpendImpact::reduces;
    return change;
}

} // namespace Velmora::SearchAds
