#pragma once

// An Apple Ads account on the fake Apple Ads server, for the programs that play or judge the
// Apple Ads screens: two campaigns, one ad group, a search-term report, and the settings and key
// that connect the program to it.

#include "AppleAdsTesting.h"

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "SearchAds/ASAStore.h"
#include "SearchAds/AppleSearchAds.h"
#include "Support/testing/InMemorySecretStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace Velmora::Scenario {

inline QJsonObject adsMoney(const char *amount)
{
    return {{QStringLiteral("amount"), QLatin1String(amount)}, {QStringLiteral("currency"), QStringLiteral("USD")}};
}

inline QJsonObject adsCampaign(qint64 id, const char *name, const char *status)
{
    QJsonObject row = SearchAds::Testing::campaignRow(id, {QStringLiteral("US")});
    row.insert(QStringLiteral("name"), QString::fromUtf8(name));
    row.insert(QStringLiteral("status"), QLatin1String(status));
    return row;
}

// Organisation 7 with "Brand — US" (running) and "Competitors" (paused); a campaign may be changed.
inline void routeAdsAccount(SearchAds::Testing::FakeAppleAds &fake)
{
    fake.routeAccounts({{101, 7}});
    fake.routeRows(QStringLiteral("/v1/campaigns/query"),
                   QJsonArray{adsCampaign(1, "Brand — US", "ENABLED"), adsCampaign(2, "Competitors", "PAUSED")});
    fake.routeRows(QStringLiteral("/v1/adgroups/query"),
                   QJsonArray{QJsonObject{{QStringLiteral("id"), 11},
                                          {QStringLiteral("name"), QStringLiteral("Exact match")},
                                          {QStringLiteral("status"), QStringLiteral("ENABLED")},
                                          {QStringLiteral("bidStrategy"), QJsonObject{{QStringLiteral("bid"), adsMoney("1.25")}}}}});
    fake.routeRows(QStringLiteral("/v1/keywords/query"), QJsonArray{});
    fake.routeRows(QStringLiteral("/v1/negative-keywords/query"), QJsonArray{});
    using SearchAds::Testing::searchTermRow;
    fake.server.route(
        "POST", QStringLiteral("/v1/reports/apps/searchterms/query"),
        Support::FakeReply::json(SearchAds::Testing::resultRows(
            {searchTermRow(QStringLiteral("habit tracker"), 1, 48200, 2210, 310, QStringLiteral("412.80")),
             searchTermRow(QStringLiteral("daily planner"), 1, 12900, 540, 41, QStringLiteral("96.40")),
             searchTermRow(QStringLiteral("todo list app"), 1, 8800, 260, 0, QStringLiteral("58.25")),
             searchTermRow(QStringLiteral("focus timer"), 1, 2300, 95, 12, QStringLiteral("22.10")),
             searchTermRow(QStringLiteral("pomodoro, study"), 1, 640, 18, 0, QStringLiteral("9.75"))})));
    fake.server.route("PUT", QStringLiteral("/v1/campaigns/1"), Support::FakeReply::json(R"({"data":{}})"));
}

// The campaign's excluded terms as the server reads them.
inline void routeExcludedTerms(SearchAds::Testing::FakeAppleAds &fake, const QStringList &terms)
{
    QJsonArray rows;
    for (const QString &term : terms)
        rows.append(QJsonObject{{QStringLiteral("id"), 200 + rows.size()},
                                {QStringLiteral("text"), term},
                                {QStringLiteral("matchType"), QStringLiteral("EXACT")}});
    fake.routeRows(QStringLiteral("/v1/negative-keywords/query"), rows);
}

// What the server answers a read it cannot serve: a 500 that says so in a sentence.
inline Support::FakeReply adsServerFailure()
{
    return Support::FakeReply::text("Something went wrong on the Apple Ads side while reading this. Try again in a few "
                                    "minutes.",
                                    500);
}

// The settings and the private key that connect the program to the fake account.
inline void connectToAdsAccount(const SearchAds::Testing::FakeAppleAds &fake, Model::UserDefaults &defaults,
                                Support::InMemorySecretStore &secrets)
{
    for (const auto &[key, value] : QList<std::pair<QString, QVariant>>{
             {SearchAds::AppleSearchAds::apiBaseKey, fake.server.baseUrl().toString()},
             {SearchAds::AppleSearchAds::authBaseKey, fake.server.baseUrl().toString()},
             {SearchAds::ASAStore::enabledKey, true},
             {SearchAds::ASAStore::clientIdKey, QStringLiteral("SEARCHADS.client-1")},
             {SearchAds::ASAStore::teamIdKey, QStringLiteral("SEARCHADS.team-1")},
             {SearchAds::ASAStore::keyIdKey, QStringLiteral("key-1")},
             {SearchAds::ASAStore::orgIdKey, 7}})
        defaults.setValue(key, value);
    QString error;
    if (!secrets.write(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount,
                       SearchAds::Testing::makePrivateKeyPem(), &error))
        std::fprintf(stderr, "storing the Apple Ads key: %s\n", qPrintable(error));
}

} // namespace Velmora::Scenario
