#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Services {

// What the shared cache service knows of one app, as other installations contributed it.
struct PooledAppFacts {
    struct Item {
        QString name;
        double price = 0;
        bool operator==(const Item &) const = default;
    };
    struct InAppPurchases {
        bool hasIAP = false;
        QList<Item> items;
        bool operator==(const InAppPurchases &) const = default;
    };

    std::optional<QString> subtitle;
    std::optional<InAppPurchases> iap;
    std::optional<bool> iapProbed; // another client read the page and found no purchase section
    std::optional<double> velocity; // reviews per day

    // Reads the keys "subtitle", "iap" {"hasIAP", "items": [{"name", "price"}]}, "iapProbed", "velocity".
    // None when a key has the wrong type or a value is out of bounds.
    static std::optional<PooledAppFacts> fromJson(const QJsonObject &object);

    bool operator==(const PooledAppFacts &) const = default;
};

} // namespace Velmora::Services
