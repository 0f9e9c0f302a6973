#pragma once

#include "SearchAds/ASAValues.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace Velmora::SearchAds {

// Whether a write can raise what the account spends. `reduces` means it cannot raise spend.
enum class ASASpendImpact { reduces, neutral, increases };

// The HTTP request of a change: method, path below the API root ("campaigns/42"), JSON body.
struct ASARequest
{
    // `delete_` because `delete` is a C++ keyword.
    enum class Method { post, put, delete_ };

    Method method = Method::post;
    QString path;
    QJsonObject body;

    // "POST", "PUT" or "DELETE".
    static QString methodText(Method method);

    bool operator==(const ASARequest &) const = default;
};

// One proposed write to the Apple Ads account: what it does in words, its effect on spend, and the
// exact request. Nothing is sent when a change is built; the campaign store holds it until the
// user confirms it.
struct ASAChange
{
    enum class Kind {
        createCampaign,
        updateCampaign,
        createAdGroup,
        updateAdGroup,
        addKeywords,
        updateKeyword,
        addNegativeKeywords,
        deleteCampaign,
        deleteAdGroup,
        deleteKeyword,
    };

    struct Built;

    QUuid id; // new for every change built
    Kind kind = Kind::createCampaign;
    QString summary;
    QStringList details;
    ASASpendImpact impact = ASASpendImpact::neutral;
    std::optional<QString> budgetNote;
    ASARequest request;

    // The case name ("createCampaign").
    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString &raw);

    static inline const QString badBidText = QStringLiteral("The bid must be a number above 0.");
    static inline const QString badDailyCapText = QStringLiteral("The daily cap must be a number above 0.");

    // A paused campaign promoting the app in the storefronts, with a daily cap in `currency`.
    static Built createCampaign(const QString &name, qint64 appId, const QString &appName,
                                const QStringList &storefronts, double dailyCap, const QString &currency);
    // A new daily cap (always taken when given) and/or status of the campaign.
    static Built updateCampaign(const ASACampaign &campaign, const QString &currency, std::optional<double> newDailyCap,
                                std::optional<double> currentDailyCap, std::optional<QString> newStatus);
    // A paused ad group in the campaign with a default bid in `currency`.
    static Built createAdGroup(const QString &name, const ASACampaign &campaign, const QString &currency,
                               double defaultBid);
    static Built updateAdGroup(const ASAAdGroup &adGroup, std::optional<double> newDefaultBid,
                               std::optional<QString> newStatus);
    // The terms as enabled keywords of the ad group; without a bid they bid its default.
    static Built addKeywords(const QStringList &terms, const QString &matchType, std::optional<double> bid,
                             const ASAAdGroup &adGroup, const QString &campaignName);
    static Built updateKeyword(const ASAKeyword &keyword, std::optional<double> newBid,
                               std::optional<QString> newStatus);
    static Built addNegativeKeywords(const QStringList &terms, const QString &matchType, qint64 campaignId,
                                     const QString &campaignName);
    static ASAChange deleteCampaign(const ASACampaign &campaign);
    static ASAChange deleteAdGroup(const ASAAdGroup &adGroup);
    static ASAChange deleteKeyword(const ASAKeyword &keyword);
};

// What a builder gives: the change, or none when there is nothing to send. `problem` says why when
// the input cannot be sent as given (a bid or cap that is not a number above 0).
struct ASAChange::Built
{
    std::optional<ASAChange> change;
    QString problem;
};

} // namespace Velmora::SearchAds
