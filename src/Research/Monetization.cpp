/*
 * Estimates how the apps competing for a search earn money and how much. AppMonetization::build
 * takes the collected inputs, classes each app by business model, derives a price label and a
 * monthly revenue from review pace and prices, and gathers the results in a MonetizationSummary.
 * The summary's own methods then add up downloads and revenue over its apps. Throughout, an empty
 * optional means the figure is unknown, which is kept apart from zero. The JSON methods store the
 * finished estimates, so reading a summary back does not work them out again.
 */
#include "Research/Monetization.h"

#include "Research/JsonList.h"
#include "Research/ReviewRates.h"

#include "Services/MetricRounding.h"
#include "Support/Json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace Velmora::Research {

namespace {

constexpr double daysPerMonth = 30;
// This share and the next are the fractions of a month's downloads counted as paying, for
// subscriptions and for one-time purchases.
constexpr double subscribingShare = 0.03;
constexpr double purchasingShare = 0.025;

bool containsAny(const QString &lowered, const QStringList &needles)
{
    return std::any_of(needles.cbegin(), needles.cend(),
                       [&](const QString &needle) { return lowered.contains(needle); });
}

MonetizationModel modelOf(const Model::AppStoreApp &app, const std::optional<AppIAPInfo> &iap)
{
    const bool hasIAP = iap && iap->hasIAP;
    // The phrases are lower-case and the search is case-sensitive, so the description has to be
    // lowered first.
    const bool described = containsAny(app.description.toLower(), subscriptionPhrases());
    const bool named = iap && std::any_of(iap->items.cbegin(), iap->items.cend(), [](const IAPItem &item) {
                           return containsAny(item.name.toLower(), subscriptionWords());
                       });
    // Without purchase data the description alone decides. Once data is there, a text that
    // mentions a free trial no longer suffices: the app must also have in-app purchases.
    if (described && !iap)
        return MonetizationModel::subscription;
    if (hasIAP && (described || named))
        return MonetizationModel::subscription;
    // Purchases without any sign of a subscription leave the price to decide: an app that costs
    // money up front counts as paid even though it also sells items.
    if (hasIAP)
        return app.price > 0 ? MonetizationModel::paid : MonetizationModel::freemium;
    return app.price > 0 ? MonetizationModel::paid : MonetizationModel::free;
}

double downloadsPerReview(const ReviewRates &rates, const std::optional<QString> &genre)
{
    // An app without a genre and a genre without a known rate both fall back to the same default.
    if (!genre)
        return MonetizationSummary::defaultDownloadsPerReview;
    return rates.rate(*genre).value_or(MonetizationSummary::defaultDownloadsPerReview);
}

std::optional<double> revenueOf(MonetizationModel model, const Model::AppStoreApp &app, double medianPrice,
                                bool hasPrices, std::optional<double> reviewsPerDay, const ReviewRates &rates)
{
    // A free app earns a known 0, whatever its review pace. This has to come before the next
    // check, which would otherwise report it as unknown when no pace was measured.
    if (model == MonetizationModel::free)
        return 0.0;
    // The negated comparison turns away zero and negative paces and also NaN, which would pass a
    // plain "<= 0" test.
    if (!reviewsPerDay || !(*reviewsPerDay > 0))
        return std::nullopt;
    // Reviews stand in for downloads. At 2 reviews a day and 100 downloads per review this is 2 ×
    // 100 × 30 = 6000 downloads a month; with a median price of 10, a subscription app then comes
    // to 6000 × 0.03 × 10 = 1800 and a freemium one to 1500.
    const double monthlyDownloads = *reviewsPerDay * downloadsPerReview(rates, app.primaryGenreName) * daysPerMonth;
    switch (model) {
    case MonetizationModel::subscription:
        if (hasPrices && medianPrice > 0)
            return medianPrice * monthlyDownloads * subscribingShare;
        return std::nullopt;
    case MonetizationModel::freemium:
        if (hasPrices && medianPrice > 0)
            return medianPrice * monthlyDownloads * purchasingShare;
        return std::nullopt;
    case MonetizationModel::paid:
        // Only the up-front price counts here, paid once per download; in-app items of a paid app
        // add nothing to its estimate.
        if (app.price > 0)
            return app.price * monthlyDownloads;
        return std::nullopt;
    case MonetizationModel::free:
        break;
    }
    return std::nullopt;
}

template<class T>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    // An empty value writes no key, so the optional reads in fromJson give it back as empty.
    if (value)
        object.insert(key, *value);
}

} // namespace

QString monetizationModelText(MonetizationModel model)
{
    // These texts are also what toJson stores as the model. Changing one makes records saved with
    // the old text fail to decode.
    switch (model) {
    case MonetizationModel::subscription: return QStringLiteral("Subscription");
    case MonetizationModel::freemium: return QStringLiteral("One-time IAP");
    case MonetizationModel::paid: return QStringLiteral("Paid upfront");
    case MonetizationModel::free: return QStringLiteral("Free");
    }
    return {};
}

MonetizationModel monetizationModelFromText(const QString &text)
{
    // Going through monetizationModelText keeps both directions in step, but a new model must be
    // added to this list or its stored text will be refused.
    for (const MonetizationModel model : {MonetizationModel::subscription, MonetizationModel::freemium,
                                          MonetizationModel::paid, MonetizationModel::free}) {
        if (monetizationModelText(model) == text)
            return model;
    }
    throw Support::JsonDecodeError(QString(), QStringLiteral("unknown business model \"%1\"").arg(text));
}

const QStringList &subscriptionPhrases()
{
    // Entries are looked for anywhere inside a lowered description, so they must be lower-case
    // themselves, and a short one would match inside other words.
    static const QStringList phrases{
        QStringLiteral("subscription"),   QStringLiteral("auto-renew"),      QStringLiteral("auto renew"),
        QStringLiteral("renews automatically"), QStringLiteral("billed monthly"), QStringLiteral("billed annually"),
        QStringLiteral("billed yearly"),  QStringLiteral("free trial"),      QStringLiteral("per month"),
        QStringLiteral("per year"),       QStringLiteral("/month"),          QStringLiteral("/mo."),
        QStringLiteral("/year"),          QStringLiteral("/yr"),             QStringLiteral("monthly plan"),
        QStringLiteral("annual plan"),    QStringLiteral("yearly plan"),     QStringLiteral("premium membership"),
    };
    return phrases;
}

const QStringList &subscriptionWords()
{
    // Item names are short, so single words are enough here: "month" matches both "1 Month Pro"
    // and "Monthly".
    static const QStringList words{
        QStringLiteral("month"), QStringLiteral("year"),         QStringLiteral("annual"),
        QStringLiteral("week"),  QStringLiteral("subscription"), QStringLiteral("membership"),
    };
    return words;
}

std::optional<double> median(QList<double> values)
{
    if (values.isEmpty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    // For an even number this takes the upper of the two middle values, not their average: 1, 2,
    // 3, 4 gives 3. The result is thus one of the given values.
    return values.at(values.size() / 2);
}

QJsonObject AppMonetization::toJson() const
{
    QJsonObject object{
        {QStringLiteral("appId"), appId},
        {QStringLiteral("name"), name},
        {QStringLiteral("iconURL"), iconURL},
        {QStringLiteral("model"), monetizationModelText(model)},
        {QStringLiteral("priceLabel"), priceLabel},
    };
    // The optional figures are left out when unknown, so a missing key must not be taken for a
    // zero.
    insertOptional(object, QStringLiteral("reviewsPerDay"), reviewsPerDay);
    insertOptional(object, QStringLiteral("genre"), genre);
    insertOptional(object, QStringLiteral("estMonthlyRevenue"), estMonthlyRevenue);
    object.insert(QStringLiteral("rating"), rating);
    object.insert(QStringLiteral("ratingCount"), ratingCount);
    if (momentum)
        object.insert(QStringLiteral("momentum"), momentum->toJson());
    return object;
}

AppMonetization AppMonetization::fromJson(const QJsonObject &object)
{
    AppMonetization app;
    app.appId = Support::requireInt64(object, QStringLiteral("appId"));
    app.name = Support::requireString(object, QStringLiteral("name"));
    app.iconURL = Support::requireString(object, QStringLiteral("iconURL"));
    // An unknown model text throws and so fails the whole record, since no model is assumed in its
    // place.
    app.model = Support::inJsonPath(QStringLiteral("model"), [&] {
        return monetizationModelFromText(Support::requireString(object, QStringLiteral("model")));
    });
    app.priceLabel = Support::requireString(object, QStringLiteral("priceLabel"));
    app.reviewsPerDay = Support::optionalDouble(object, QStringLiteral("reviewsPerDay"));
    app.genre = Support::optionalString(object, QStringLiteral("genre"));
    app.estMonthlyRevenue = Support::optionalDouble(object, QStringLiteral("estMonthlyRevenue"));
    app.rating = Support::requireDouble(object, QStringLiteral("rating"));
    app.ratingCount = Support::requireInt64(object, QStringLiteral("ratingCount"));
    if (const auto momentum = Support::optionalObject(object, QStringLiteral("momentum")))
        app.momentum = Support::inJsonPath(QStringLiteral("momentum"), [&] { return AppMomentum::fromJson(*momentum); });
    return app;
}

MonetizationSummary AppMonetization::build(const MonetizationInputs &inputs, const ReviewRates &rates,
                                           const QDateTime &now)
{
    QList<Model::AppStoreApp> apps;
    QSet<qint64> seen;
    for (const Model::AppStoreApp &app : inputs.apps) {
        // The first entry with an id wins and the given order is kept. Repeats are skipped before
        // the limit is checked, so they take no place from other apps.
        if (seen.contains(app.trackId))
            continue;
        seen.insert(app.trackId);
        apps.append(app);
        if (apps.size() == MonetizationSummary::maxApps)
            break;
    }
    const std::optional<Model::Currency> currency = Model::Currency::ofStorefront(inputs.countryCode);

    MonetizationSummary summary;
    QList<double> pool;
    for (const Model::AppStoreApp &app : apps) {
        // No entry for the id means the app's purchases were not looked up, while an entry may
        // still say that it has none. modelOf treats the two differently, and only apps with an
        // entry count as probed.
        const auto found = inputs.iapById.constFind(app.trackId);
        const std::optional<AppIAPInfo> iap =
            found == inputs.iapById.cend() ? std::nullopt : std::optional<AppIAPInfo>(*found);
        if (iap)
            ++summary.probed;
        QList<double> prices;
        if (iap) {
            for (const IAPItem &item : iap->items)
                prices.append(item.price);
        }
        // The 0 only fills in for a missing median; whether there were prices at all is handed to
        // revenueOf separately.
        const double medianPrice = median(prices).value_or(0);

        AppMonetization entry;
        entry.appId = app.trackId;
        entry.name = app.trackName;
        entry.iconURL = app.artworkUrl512.value_or(app.artworkUrl100);
        entry.model = modelOf(app, iap);
        switch (entry.model) {
        case MonetizationModel::paid: entry.priceLabel = app.formattedPrice; break;
        case MonetizationModel::free: break;
        case MonetizationModel::subscription:
        case MonetizationModel::freemium:
            // Without item prices the label stays empty. Only subscription and freemium apps reach
            // this point, so the items of paid apps do not influence the typical price.
            if (!prices.isEmpty()) {
                entry.priceLabel = QStringLiteral("IAP ~") + Model::formatPrice(medianPrice, currency);
                pool += prices;
            }
            break;
        }
        const auto velocity = inputs.reviewsPerDayById.constFind(app.trackId);
        if (velocity != inputs.reviewsPerDayById.cend())
            entry.reviewsPerDay = *velocity;
        entry.genre = app.primaryGenreName;
        // The model and the review pace must be set by now, as the estimate depends on both. An
        // app without a measured pace gets no revenue unless it is free.
        entry.estMonthlyRevenue = revenueOf(entry.model, app, medianPrice, !prices.isEmpty(), entry.reviewsPerDay, rates);
        entry.rating = app.averageUserRating;
        entry.ratingCount = app.userRatingCount;
        const auto given = inputs.momentumById.constFind(app.trackId);
        // A momentum handed in takes precedence; otherwise it is worked out from the app alone as
        // of the given time.
        entry.momentum = given != inputs.momentumById.cend() ? std::optional<AppMomentum>(*given)
                                                             : Research::momentum(std::nullopt, app, now);
        summary.apps.append(entry);
    }
    // The median runs over all single prices, so an app with many items weighs more. Prices 1, 2,
    // 3 from one app and 10 from another give 3, whereas the median of their medians 2 and 10
    // would be 10.
    summary.typicalIAPPrice = median(pool);
    // The size is that of the list as given, repeats and apps past the limit included, so the
    // total is never below it.
    summary.totalCompetitors = std::max(inputs.totalCompetitors, int(inputs.apps.size()));
    summary.requests = inputs.requests;
    return summary;
}

MonetizationSummary AppMonetization::build(const MonetizationInputs &inputs)
{
    return build(inputs, ReviewRates::shared(), QDateTime::currentDateTimeUtc());
}

std::optional<qint64> MonetizationSummary::estimatedDailyDownloads(const ReviewRates &rates) const
{
    bool any = false;
    double total = 0;
    for (const AppMonetization &app : apps) {
        // Apps without a measured pace are left out of the sum, which therefore covers only part
        // of the list when some are missing.
        if (!app.reviewsPerDay)
            continue;
        any = true;
        total += *app.reviewsPerDay * downloadsPerReview(rates, app.genre);
    }
    // Without any measured pace the answer is unknown; a measured pace of 0 still yields a total
    // of 0.
    if (!any)
        return std::nullopt;
    // Rounding happens once, on the sum, so fractions from several apps can add up: 0.4 and 0.4
    // give 1, not 0.
    return Services::roundHalfAwayFromZero(total);
}

std::optional<qint64> MonetizationSummary::estimatedDailyDownloads() const
{
    return estimatedDailyDownloads(ReviewRates::shared());
}

std::optional<double> MonetizationSummary::estimatedMonthlyRevenue() const
{
    // The total starts out empty and only a positive estimate fills it, so a list of nothing but
    // free apps yields no figure instead of 0.
    std::optional<double> total;
    for (const AppMonetization &app : apps) {
        if (app.estMonthlyRevenue && *app.estMonthlyRevenue > 0)
            total = total.value_or(0) + *app.estMonthlyRevenue;
    }
    return total;
}

int MonetizationSummary::count(MonetizationModel model) const
{
    return int(std::count_if(apps.cbegin(), apps.cend(), [model](const AppMonetization &app) { return app.model == model; }));
}

QJsonObject MonetizationSummary::toJson() const
{
    QJsonObject object{
        {QStringLiteral("apps"), encodeList(apps)},
        {QStringLiteral("probed"), probed},
    };
    insertOptional(object, QStringLiteral("typicalIAPPrice"), typicalIAPPrice);
    object.insert(QStringLiteral("totalCompetitors"), totalCompetitors);
    object.insert(QStringLiteral("requests"), encodeList(requests));
    return object;
}

MonetizationSummary MonetizationSummary::fromJson(const QJsonObject &object)
{
    MonetizationSummary summary;
    summary.apps = Support::inJsonPath(QStringLiteral("apps"), [&] {
        return decodeList<AppMonetization>(Support::requireArray(object, QStringLiteral("apps")));
    });
    summary.probed = Support::requireInt(object, QStringLiteral("probed"));
    summary.typicalIAPPrice = Support::optionalDouble(object, QStringLiteral("typicalIAPPrice"));
    summary.totalCompetitors = Support::requireInt(object, QStringLiteral("totalCompetitors"));
    summary.requests = Support::inJsonPath(QStringLiteral("requests"), [&] {
        return decodeFeatureRequests(Support::requireArray(object, QStringLiteral("requests")));
    });
    return summary;
}

} // namespace Velmora::Research
