#pragma once

#include "Model/Currency.h"

#include <QString>

#include <optional>

namespace Velmora::Views {

// What the money cells read of a monetisation read of a term's ranking apps.
struct MonetizationFigures
{
    std::optional<double> estimatedMonthlyRevenue;
    std::optional<qint64> estimatedDailyDownloads;
    bool hasApps = false;
    // The currency of the storefront the revenue was estimated in; none writes no sign.
    std::optional<Model::Currency> currency;

    bool operator==(const MonetizationFigures &) const = default;
};

// How an app makes money, in the mix bar's order.
enum class BusinessModel { subscription, freemium, paid, free };

// "Subscription", "One-time IAP", "Paid upfront", "Free".
QString businessModelRawValue(BusinessModel model);

// What a money cell shows: a spinner, or a text in one of three styles.
struct MoneyCellContent
{
    enum class Style { good, secondary, tertiary };

    bool spinner = false;
    QString text;
    Style style = Style::tertiary;
    bool emphasised = false;

    bool operator==(const MoneyCellContent &) const = default;
};

} // namespace Velmora::Views
