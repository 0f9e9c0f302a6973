/*
 * Reads ad accounts, search-term reports and search popularity from the Apple Ads API. Each public
 * read hands copies of the client and its arguments to a coroutine that uses no member of the
 * object, so the work does not depend on the AppleAdsPlatform living on. That coroutine gets a
 * token, sends the request, has checkStatus reject a bad status before the body is parsed, and
 * converts the JSON into value types. The two queries fetch page after page with one token until a
 * short page or maxPages ends them.
 */
#include "SearchAds/AppleAdsPlatform.h"

#include "SearchAds/ASAError.h"
#include "SearchAds/ASANumbers.h"
#include "Services/LLMJson.h"
#include "Services/TermText.h"
#include "Support/Clock.h"
#include "Support/HttpClient.h"
#include "Support/Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <algorithm>

namespace Velmora::SearchAds {

namespace {

// An answer outside 200…299 fails with its status and the first 200 characters of its text.
void checkStatus(const Support::HttpResponse &response, const ASARedaction &redaction)
{
    if (response.status >= 200 && response.status <= 299)
        return;
    // Stateless makes a character cut off at the end of the body count as an error too, instead of
    // being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode does its work only on conversion to QString, so hasError has a meaning only after
    // this line.
    const QString text = decoder.decode(response.body);
    // Redaction comes before the cut: a secret straddling character 200 would otherwise be
    // shortened first and might no longer be recognised. A body that is not valid UTF-8 is
    // reported as empty text.
    const QString body = decoder.hasError() ? QString() : Services::termPrefix(redaction.apply(text), 200);
    throw ASAError::http(response.status, body);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QJsonObject pagination(qint64 offset)
{
    return QJsonObject{{QStringLiteral("offset"), offset}, {QStringLiteral("pageSize"), AppleAdsPlatform::pageSize}};
}

// Gives a list holding a single condition, ready to stand as the "filters" value of a query body.
QJsonArray equalsFilter(const QString &field, const QJsonValue &value)
{
    return QJsonArray{QJsonObject{{QStringLiteral("field"), field},
                                  {QStringLiteral("operator"), QStringLiteral("EQUALS")},
                                  {QStringLiteral("value"), value}}};
}

// The parameters are references, and a coroutine does not copy what they refer to. Callers
// therefore await the task in the same expression that creates it, which keeps their temporaries,
// such as the path, alive until the answer is in.
QCoro::Task<Support::HttpResponse> postPage(const AppleSearchAds &client, const QString &path, const QString &token,
                                            qint64 adAccountId, const QJsonObject &body)
{
    Support::HttpRequest request = client.apiRequest(path, token, adAccountId);
    request.method = "POST";
    request.body = compact(body);
    co_return co_await client.http().send(std::move(request));
}

// A count that is missing or not an integer reads as 0, so it does not cost the row.
qint64 integerOrZero(const QJsonObject &object, const char *key)
{
    return Services::LLMJson::integer(object.value(QLatin1String(key))).value_or(0);
}

// One report row; none without a term or an integer campaign id.
std::optional<ASASearchTermRow> reportRow(const QJsonValue &value)
{
    const QJsonValue metadataValue = value.toObject().value(QStringLiteral("metadata"));
    if (!metadataValue.isObject())
        return std::nullopt;
    const QJsonObject metadata = metadataValue.toObject();
    const QJsonValue term = metadata.value(QStringLiteral("searchTermText"));
    const auto campaignId = Services::LLMJson::integer(metadata.value(QStringLiteral("campaignId")));
    if (!term.isString() || term.toString().isEmpty() || !campaignId)
        return std::nullopt;
    ASASearchTermRow row;
    row.campaignId = *campaignId;
    row.searchTerm = term.toString();
    // Missing totals turn into an empty object here, so the row is kept with counts of 0.
    const QJsonObject totals = value.toObject().value(QStringLiteral("totalMetrics")).toObject();
    row.impressions = integerOrZero(totals, "impressions");
    row.taps = integerOrZero(totals, "taps");
    row.installs = integerOrZero(totals, "totalInstalls");
    const QJsonValue amount = totals.value(QStringLiteral("localSpend")).toObject().value(QStringLiteral("amount"));
    // The amount is accepted as text or as a number; text that cannot be read as a number counts
    // as 0.
    if (amount.isString())
        row.spend = readTextNumber(amount.toString()).value_or(0);
    else if (amount.isDouble())
        row.spend = amount.toDouble();
    return row;
}

} // namespace

QString AppleAdsPlatform::dayText(const QDateTime &date)
{
    // The day is that of UTC, not of the user's clock: 20:00 at UTC-5 is 01:00 UTC, so the
    // following day's date is written.
    return date.toUTC().date().toString(QStringLiteral("yyyy-MM-dd"));
}

QCoro::Task<QList<ASAAdAccount>> AppleAdsPlatform::adAccounts(ASACredentials credentials) const
{
    return readAccounts(m_client, std::move(credentials));
}

QCoro::Task<QList<ASAAdAccount>> AppleAdsPlatform::readAccounts(AppleSearchAds client, ASACredentials credentials)
{
    const QString token = co_await client.accessToken(credentials);
    // No ad account is named in this request, because its answer is what tells which accounts
    // there are.
    Support::HttpRequest request = client.apiRequest(QStringLiteral("/v1/acls"), token, std::nullopt);
    const Support::HttpResponse response = co_await client.http().send(std::move(request));
    checkStatus(response, AppleSearchAds::redaction(credentials, token));

    QList<ASAAdAccount> accounts;
    try {
        const QJsonObject result = Support::requireObject(Support::parseObject(response.body), QStringLiteral("result"));
        const QJsonArray acls = Support::requireArray(result, QStringLiteral("acls"));
        // One malformed entry fails the whole list, unlike in a report, where reportRow lets
        // single rows drop out. A partial list could hide the account the user has chosen.
        for (qsizetype i = 0; i < acls.size(); ++i) {
            const QJsonObject entry = Support::requireObjectAt(acls, i);
            const QJsonObject account = Support::requireObject(entry, QStringLiteral("adAccount"));
            ASAAdAccount adAccount;
            adAccount.adAccountId = Support::requireInt64(account, QStringLiteral("id"));
            // Only the id is required. An account without a name shows as "Ad account 42" for id
            // 42, and one without an organisation gets 0, the value ASACredentials uses for none
            // chosen.
            adAccount.name = Support::optionalString(account, QStringLiteral("name"))
                                 .value_or(QStringLiteral("Ad account %1").arg(adAccount.adAccountId));
            adAccount.orgId = Support::optionalInt64(account, QStringLiteral("orgId")).value_or(0);
            adAccount.currency = Support::optionalString(account, QStringLiteral("currency")).value_or(QStringLiteral("USD"));
            // Roles may be absent, but a role that is not text makes the answer undecodable.
            if (const auto roles = Support::optionalArray(entry, QStringLiteral("roles"))) {
                for (const QJsonValue &role : *roles) {
                    if (!role.isString())
                        throw ASAError::decoding();
                    adAccount.roles.append(role.toString());
                }
            }
            accounts.append(adAccount);
        }
    } catch (const Support::JsonDecodeError &) {
        throw ASAError::decoding();
    }
    co_return accounts;
}

QCoro::Task<QList<ASASearchTermRow>> AppleAdsPlatform::searchTermReport(ASACredentials credentials,
                                                                        qint64 adAccountId,
                                                                        std::optional<qint64> campaignId,
                                                                        QDateTime start, QDateTime end) const
{
    return readReport(m_client, std::move(credentials), adAccountId, campaignId, std::move(start), std::move(end));
}

QCoro::Task<QList<ASASearchTermRow>> AppleAdsPlatform::readReport(AppleSearchAds client, ASACredentials credentials,
                                                                  qint64 adAccountId, std::optional<qint64> campaignId,
                                                                  QDateTime start, QDateTime end)
{
    const QString token = co_await client.accessToken(credentials);
    const ASARedaction redaction = AppleSearchAds::redaction(credentials, token);
    QList<ASASearchTermRow> rows;
    qint64 offset = 0;
    for (int page = 0;; ++page) {
        QJsonObject body{
            {QStringLiteral("timeRange"),
             QJsonObject{{QStringLiteral("start"), dayText(start)}, {QStringLiteral("end"), dayText(end)}}},
            {QStringLiteral("pagination"), pagination(offset)},
        };
        // Without a campaign id no filter is sent and the rows cover the whole account; each row
        // carries its campaign id, so the caller can sort them out.
        if (campaignId)
            body.insert(QStringLiteral("filters"), equalsFilter(QStringLiteral("campaignId"), *campaignId));
        const Support::HttpResponse response = co_await postPage(
            client, QStringLiteral("/v1/reports/apps/searchterms/query"), token, adAccountId, body);
        // A bad status on a later page throws, and the rows of the earlier pages are lost with it.
        checkStatus(response, redaction);

        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw ASAError::decoding();
        // Another shape ends the read with what earlier pages gave.
        const QJsonValue result = document.object().value(QStringLiteral("result"));
        const QJsonValue pageRows = result.toObject().value(QStringLiteral("rows"));
        if (!document.isObject() || !result.isObject() || !pageRows.isArray())
            co_return rows;
        const QJsonArray list = pageRows.toArray();
        // One entry that is not an object discards its whole page. An empty page passes this test
        // and ends the read at the size check below.
        if (!std::all_of(list.begin(), list.end(), [](const QJsonValue &row) { return row.isObject(); }))
            co_return rows;
        for (const QJsonValue &value : list) {
            // Rows without a term or a campaign id are skipped without ending the read.
            if (auto row = reportRow(value))
                rows.append(std::move(*row));
        }
        // This counts the entries received, not the rows kept, since a full page with skipped rows
        // may still have a successor. maxPages bounds the read even when each page comes back
        // full.
        if (list.size() < pageSize || page == maxPages - 1)
            co_return rows;
        // Only reached after a page with at least pageSize entries, so stepping by pageSize leaves
        // no gap.
        offset += pageSize;
    }
}

QCoro::Task<QList<ASASearchTermPopularity>> AppleAdsPlatform::searchTermPopularity(ASACredentials credentials,
                                                                                  qint64 adAccountId,
                                                                                  QString storefront,
                                                                                  int weeks) const
{
    return readPopularity(m_client, std::move(credentials), adAccountId, std::move(storefront), weeks);
}

QCoro::Task<QList<ASASearchTermPopularity>> AppleAdsPlatform::readPopularity(AppleSearchAds client,
                                                                            ASACredentials credentials,
                                                                            qint64 adAccountId, QString storefront,
                                                                            int weeks)
{
    const QString token = co_await client.accessToken(credentials);
    const ASARedaction redaction = AppleSearchAds::redaction(credentials, token);
    // Whole weeks back in the user's own calendar days, written as UTC dates.
    const QDateTime now = client.clock().now();
    // Fewer than one week is raised to one; 2 weeks go back 14 days. Widening to qint64 before
    // multiplying keeps a large count from overflowing int.
    const QDateTime start = now.toLocalTime().addDays(-7 * qint64(std::max(weeks, 1)));
    // Built once before the loop, so all pages ask for the same period even if the day changes
    // during the read.
    const QJsonObject timeRange{{QStringLiteral("start"), dayText(start)},
                                {QStringLiteral("end"), dayText(now)},
                                {QStringLiteral("granularity"), QStringLiteral("WEEKLY_SUN_SAT")}};
    QList<ASASearchTermPopularity> result;
    qint64 offset = 0;
    for (int page = 0;; ++page) {
        // Sorting by falling popularity means that a read stopped by maxPages has the most popular
        // terms and lacks the least popular ones.
        const QJsonObject body{
            {QStringLiteral("filters"), equalsFilter(QStringLiteral("countryOrRegion"), storefront.toUpper())},
            {QStringLiteral("timeRange"), timeRange},
            {QStringLiteral("sorting"), QJsonArray{QJsonObject{{QStringLiteral("field"), QStringLiteral("searchPopularity1to100")},
                                                               {QStringLiteral("order"), QStringLiteral("DESC")}}}},
            {QStringLiteral("pagination"), pagination(offset)},
        };
        const Support::HttpResponse response = co_await postPage(
            client, QStringLiteral("/v1/insights/apps/search-term-popularity/query"), token, adAccountId, body);
        checkStatus(response, redaction);

        qsizetype pageRows = 0;
        std::optional<qint64> totalCount;
        try {
            const QJsonObject answer = Support::parseObject(response.body);
            if (const auto pages = Support::optionalObject(answer, QStringLiteral("pagination")))
                totalCount = Support::optionalInt64(*pages, QStringLiteral("totalCount"));
            const auto container = Support::optionalObject(answer, QStringLiteral("result"));
            // An answer without a result or without rows counts as an empty page and ends the read
            // with what has been gathered; only JSON of the wrong type throws.
            const auto rows = container ? Support::optionalArray(*container, QStringLiteral("rows")) : std::nullopt;
            if (rows) {
                pageRows = rows->size();
                for (qsizetype i = 0; i < rows->size(); ++i) {
                    const QJsonObject row = Support::requireObjectAt(*rows, i);
                    const auto term = Support::optionalString(row, QStringLiteral("searchTerm"));
                    const auto genre = Support::optionalString(row, QStringLiteral("genre"));
                    const auto rank = Support::optionalInt64(row, QStringLiteral("rankInGenre"));
                    const auto popularity = Support::optionalInt64(row, QStringLiteral("searchPopularity1to100"));
                    // Genre and rank may be missing, but a row without a term or a popularity has
                    // nothing to report and is skipped.
                    if (!term || !popularity)
                        continue;
                    // Terms are stored in lower case, like the keys readSearchTermTotals builds.
                    // The clamp keeps values within 0 to 100 and makes the narrowing to int
                    // lossless: 130 becomes 100.
                    result.append(ASASearchTermPopularity{term->toLower(), genre.value_or(QString()),
                                                          int(std::clamp<qint64>(*popularity, 0, 100)),
                                                          rank.value_or(0)});
                }
            }
        } catch (const Support::JsonDecodeError &) {
            throw ASAError::decoding();
        }
        // Advances by the rows received, including skipped ones, because the offset counts
        // positions in Apple's list and not entries in result.
        offset += pageRows;
        // totalCount is optional and only saves a request: when the total is an exact multiple of
        // pageSize, the last page is full, and without the count an empty one would be fetched
        // after it.
        if (pageRows < pageSize || (totalCount && offset >= *totalCount) || page == maxPages - 1)
            co_return result;
    }
}

size_t qHash(const ASAAdAccount &account, size_t seed) noexcept
{
    return qHashMulti(seed, account.adAccountId, account.name, account.orgId, account.roles, account.currency);
}

size_t qHash(const ASASearchTermRow &row, size_t seed) noexcept
{
    // spend is hashed apart from the other fields, through qHashNumber, so that rows equal under
    // == but holding 0 and -0 get the same hash.
    return qHashNumber(row.spend, qHashMulti(seed, row.campaignId, row.searchTerm, row.impressions, row.taps, row.installs));
}

size_t qHash(const ASASearchTermPopularity &popularity, size_t seed) noexcept
{
    return qHashMulti(seed, popularity.searchTerm, popularity.genre, popularity.popularity1to100, popularity.rankInGenre);
}

} // namespace Velmora::SearchAds
