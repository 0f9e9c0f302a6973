#pragma once

#include "Research/InAppPurchases.h"
#include "Research/RatingMomentum.h"
#include "Research/ReviewMining.h"

#include "Model/AppStoreApp.h"
#include "Model/Currency.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Research {

class ReviewRates;
struct MonetizationInputs;
struct MonetizationSummary;

// How an app makes money, in this order.
enum class MonetizationModel { subscription, freemium, paid, free };

// "Subscription", "One-time IAP", "Paid upfront", "Free".
QString monetizationModelText(MonetizationModel model);
// Throws Support::JsonDecodeError for any other text.
MonetizationModel monetizationModelFromText(const QString &text);

// Phrases of an app description, and words of a purchase name, that tell a subscription (lower
// case, matched as plain substrings).
const QStringList &subscriptionPhrases();
const QStringList &subscriptionWords();

// One competing app: its business model, price label and estimated monthly revenue.
struct AppMonetization
{
    qint64 appId = 0;
    QString name;
    QString iconURL;
    MonetizationModel model = MonetizationModel::free;
    QString priceLabel; // may be empty
    std::optional<double> reviewsPerDay;
    std::optional<QString> genre;
    std::optional<double> estMonthlyRevenue; // in the storefront's currency
    double rating = 0;
    qint64 ratingCount = 0;
    std::optional<AppMomentum> momentum;

    bool operator==(const AppMonetization &) const = default;

    // Keys in field order, optional ones left out when absent. Throws Support::JsonDecodeError.
    QJsonObject toJson() const;
    static AppMonetization fromJson(const QJsonObject &object);

    // Decides each app's model, price label and revenue and sums up the list (see
    // MonetizationSummary). Price labels are written in the storefront's currency ("IAP ~$4.99").
    // `now` dates the rating momentum of apps given none. Pure apart from reading the rates.
    static MonetizationSummary build(const MonetizationInputs &inputs, const ReviewRates &rates, const QDateTime &now);
    // With the process's rates, now.
    static MonetizationSummary build(const MonetizationInputs &inputs);
};

// How the apps competing for one term make money.
struct MonetizationSummary
{
    QList<AppMonetization> apps; // distinct apps, at most 50, in input order
    int probed = 0;              // apps with purchase facts
    std::optional<double> typicalIAPPrice;
    int totalCompetitors = 0;
    QList<FeatureRequest> requests;

    bool operator==(const MonetizationSummary &) const = default;

    static constexpr int maxApps = 50;
    static constexpr double defaultDownloadsPerReview = 1500;

    // The sum of the apps' reviews per day times their genre's downloads per review (1500 without a
    // rate or a genre), rounded; none when no app has a review velocity.
    std::optional<qint64> estimatedDailyDownloads(const ReviewRates &rates) const;
    std::optional<qint64> estimatedDailyDownloads() const;
    // The sum of the revenues above 0; none without one.
    std::optional<double> estimatedMonthlyRevenue() const;
    int count(MonetizationModel model) const;

    QJsonObject toJson() const;
    static MonetizationSummary fromJson(const QJsonObject &object);
};

// The upper median: the element at count ÷ 2 of the sorted list; none for an empty list.
std::optional<double> median(QList<double> values);

struct MonetizationInputs
{
    QList<Model::AppStoreApp> apps;
    QHash<qint64, AppIAPInfo> iapById;
    QHash<qint64, double> reviewsPerDayById;
    int totalCompetitors = 0;
    QList<FeatureRequest> requests;
    QHash<qint64, AppMomentum> momentumById;
    QString countryCode; // the storefront the prices and revenues are in
};

} // namespace Velmora::Research
