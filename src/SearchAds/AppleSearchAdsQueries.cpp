/*
 * Lists campaigns, ad groups, keywords and negative keywords, and turns their JSON rows into
 * values. Each query builds a body with queryBody, sends it through postQuery, which also handles
 * the login, and passes the rows to readRows with the matching parse method. The parse methods are
 * static and tolerant: a row without its required members is dropped, while other gaps get
 * defaults. Errors from the login or the request pass through to the caller unchanged.
 */
#include "SearchAds/AppleSearchAds.h"

#include "SearchAds/ASANumbers.h"
#include "Services/LLMJson.h"

#include <QJsonArray>

namespace Velmora::SearchAds {

namespace {

constexpr int pageSize = 1000;

// Without a filter field, parentId is ignored and the query covers the whole account. With
// "campaignId" and 42 the body gains one filter: campaignId EQUALS 42. The offset is fixed at 0,
// so rows beyond the first 1000 are not fetched.
QJsonObject queryBody(const char *filterField = nullptr, qint64 parentId = 0)
{
    QJsonObject body{{QStringLiteral("pagination"),
                      QJsonObject{{QStringLiteral("offset"), 0}, {QStringLiteral("pageSize"), pageSize}}}};
    if (filterField) {
        body.insert(QStringLiteral("filters"),
                    QJsonArray{QJsonObject{{QStringLiteral("field"), QLatin1String(filterField)},
                                           {QStringLiteral("operator"), QStringLiteral("EQUALS")},
                                           {QStringLiteral("value"), parentId}}});
    }
    return body;
}

std::optional<QString> textAt(const QJsonObject &object, const char *key)
{
    return Services::LLMJson::string(object.value(QLatin1String(key)));
}

// The fallback applies only when textAt finds no text at all.
QString textOr(const QJsonObject &object, const char *key, const QString &fallback)
{
    return textAt(object, key).value_or(fallback);
}

// The object at the end of a path of names, each step requiring an object.
std::optional<QJsonObject> objectAt(const QJsonObject &object, std::initializer_list<const char *> path)
{
    // Walks down one name at a time: {"bidStrategy", "bid"} needs row.bidStrategy and its bid to
    // be objects, and a missing name or another type at either step gives none.
    QJsonObject current = object;
    for (const char *name : path) {
        const QJsonValue value = current.value(QLatin1String(name));
        if (!value.isObject())
            return std::nullopt;
        current = value.toObject();
    }
    return current;
}

// Takes an optional so that the result of objectAt can be passed straight in; a missing money
// object and a missing amount both give none.
std::optional<double> amountAt(const std::optional<QJsonObject> &money)
{
    if (!money)
        return std::nullopt;
    if (const auto text = textAt(*money, "amount"))
        return readTextNumber(*text);
    return std::nullopt;
}

// Keeps the order of the rows and leaves out those the reader rejects, so the result can be
// shorter than the input. Value has to be named at the call, as it cannot be deduced from the
// reader.
template<class Value, class Reader>
QList<Value> readRows(const QList<QJsonObject> &rows, Reader read)
{
    QList<Value> values;
    for (const QJsonObject &row : rows) {
        if (std::optional<Value> value = read(row))
            values.append(std::move(*value));
    }
    return values;
}

} // namespace

std::optional<ASACampaign> AppleSearchAds::parseCampaign(const QJsonObject &row)
{
    const auto id = Services::LLMJson::integer(row.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    ASACampaign campaign;
    campaign.id = *id;

    // The budget may hold amount and currency directly or wrap them in "value". The inner object
    // replaces the outer one when present, so that both are read from the same place below.
    std::optional<QJsonObject> budget = objectAt(row, {"dailyBudget"});
    if (budget) {
        if (const auto inner = objectAt(*budget, {"value"}))
            budget = inner;
    }

    // The first list found wins, even an empty one.
    std::optional<QStringList> countries;
    // Tried in this order: targeting.countryOrRegion.include, targeting.countriesOrRegions, then
    // countriesOrRegions on the row itself.
    if (const auto targeting = objectAt(row, {"targeting"})) {
        if (const auto region = objectAt(*targeting, {"countryOrRegion"}))
            countries = Services::LLMJson::stringList(region->value(QStringLiteral("include")));
        if (!countries)
            countries = Services::LLMJson::stringList(targeting->value(QStringLiteral("countriesOrRegions")));
    }
    if (!countries)
        countries = Services::LLMJson::stringList(row.value(QStringLiteral("countriesOrRegions")));
    campaign.countriesOrRegions = countries.value_or(QStringList{});

    // The id may arrive as text or as a number, and each form has its own reader.
    const QJsonValue promoted = row.value(QStringLiteral("promotedObjectId"));
    if (promoted.isString())
        campaign.promotedAppId = readDecimalInteger(promoted.toString());
    else
        campaign.promotedAppId = Services::LLMJson::integer(promoted);

    campaign.name = textOr(row, "name", QStringLiteral("Untitled"));
    campaign.status = textOr(row, "status", {});
    // Stays none when no amount is found, whereas the bids of ad groups and keywords fall back to
    // 0.
    campaign.dailyBudget = amountAt(budget);
    campaign.currency = budget ? textOr(*budget, "currency", QStringLiteral("USD")) : QStringLiteral("USD");
    return campaign;
}

// The campaign id comes from the caller, not from the row, so it must be the one the query was
// filtered by.
std::optional<ASAAdGroup> AppleSearchAds::parseAdGroup(const QJsonObject &row, qint64 campaignId)
{
    const auto id = Services::LLMJson::integer(row.value(QStringLiteral("id")));
    if (!id)
        return std::nullopt;
    const auto bid = objectAt(row, {"bidStrategy", "bid"});
    ASAAdGroup adGroup;
    adGroup.id = *id;
    adGroup.campaignId = campaignId;
    adGroup.name = textOr(row, "name", QStringLiteral("Untitled"));
    adGroup.status = textOr(row, "status", {});
    // A missing or unreadable bid becomes 0 and then looks the same as a bid of zero.
    adGroup.defaultBidAmount = amountAt(bid).value_or(0);
    adGroup.currency = bid ? textOr(*bid, "currency", QStringLiteral("USD")) : QStringLiteral("USD");
    return adGroup;
}

std::optional<ASAKeyword> AppleSearchAds::parseKeyword(const QJsonObject &row, qint64 adGroupId)
{
    const auto id = Services::LLMJson::integer(row.value(QStringLiteral("id")));
    const auto text = textAt(row, "text");
    // Both the id and the text are required; a missing match type, by contrast, counts as EXACT.
    if (!id || !text)
        return std::nullopt;
    const auto bid = objectAt(row, {"bid"});
    ASAKeyword keyword;
    keyword.id = *id;
    keyword.adGroupId = adGroupId;
    keyword.text = *text;
    keyword.matchType = textOr(row, "matchType", QStringLiteral("EXACT"));
    keyword.status = textOr(row, "status", {});
    keyword.bidAmount = amountAt(bid).value_or(0);
    keyword.currency = bid ? textOr(*bid, "currency", QStringLiteral("USD")) : QStringLiteral("USD");
    return keyword;
}

std::optional<ASANegativeKeyword> AppleSearchAds::parseNegativeKeyword(const QJsonObject &row)
{
    const auto id = Services::LLMJson::integer(row.value(QStringLiteral("id")));
    const auto text = textAt(row, "text");
    if (!id || !text)
        return std::nullopt;
    // Filled by position, so this list must follow the member order of ASANegativeKeyword. The
    // row's campaign is not recorded; the caller knows it from its own query.
    return ASANegativeKeyword{*id, *text, textOr(row, "matchType", QStringLiteral("EXACT")), textOr(row, "status", {})};
}

// After the co_await nothing may use this, as the object can be gone by then: postQuery runs on
// its own copy, parseCampaign is static and the lambda captures nothing. The other three queries
// rely on the same rule.
QCoro::Task<QList<ASACampaign>> AppleSearchAds::queryCampaigns(ASACredentials credentials, qint64 adAccountId) const
{
    const QList<QJsonObject> rows =
        co_await postQuery(std::move(credentials), adAccountId, QStringLiteral("campaigns/query"), queryBody());
    co_return readRows<ASACampaign>(rows, [](const QJsonObject &row) { return parseCampaign(row); });
}

QCoro::Task<QList<ASAAdGroup>> AppleSearchAds::queryAdGroups(ASACredentials credentials, qint64 adAccountId,
                                                             qint64 campaignId) const
{
    const QList<QJsonObject> rows = co_await postQuery(std::move(credentials), adAccountId,
                                                       QStringLiteral("adgroups/query"),
                                                       queryBody("campaignId", campaignId));
    // Captures the id by value from the coroutine's own parameter, which stays alive across the
    // wait.
    co_return readRows<ASAAdGroup>(rows, [campaignId](const QJsonObject &row) { return parseAdGroup(row, campaignId); });
}

QCoro::Task<QList<ASANegativeKeyword>> AppleSearchAds::queryNegativeKeywords(ASACredentials credentials,
                                                                             qint64 adAccountId,
                                                                             qint64 campaignId) const
{
    const QList<QJsonObject> rows = co_await postQuery(std::move(credentials), adAccountId,
                                                       QStringLiteral("negative-keywords/query"),
                                                       queryBody("campaignId", campaignId));
    co_return readRows<ASANegativeKeyword>(rows, [](const QJsonObject &row) { return parseNegativeKeyword(row); });
}

QCoro::Task<QList<ASAKeyword>> AppleSearchAds::queryKeywords(ASACredentials credentials, qint64 adAccountId,
                                                             qint64 adGroupId) const
{
    // Keywords are filtered by ad group, unlike ad groups and negative keywords, which are
    // filtered by campaign.
    const QList<QJsonObject> rows = co_await postQuery(std::move(credentials), adAccountId,
                                                       QStringLiteral("keywords/query"),
                                                       queryBody("adGroupId", adGroupId));
    co_return readRows<ASAKeyword>(rows, [adGroupId](const QJsonObject &row) { return parseKeyword(row, adGroupId); });
}

} // namespace Velmora::SearchAds
