#pragma once

#include "Model/AppStoreApp.h"

#include <QJsonValue>
#include <QString>

#include <optional>

namespace Velmora::Services {

// Checks applied to data pooled by other installations before this one uses it: a reply that breaks
// any of them is refused whole.
class PooledDataChecks final
{
public:
    static constexpr int maxApps = 200;
    static constexpr int maxIcons = 25;
    static constexpr int maxShortText = 500;    // names, subtitles, genre names, prices as text
    static constexpr int maxLongText = 20000;   // descriptions, release notes
    static constexpr int maxUrlLength = 2048;

    // The service may answer with the value itself or wrapped as {"data": value}.
    static QJsonValue unwrapEnvelope(const QJsonValue &reply);

    static bool isHttpsUrl(const QString &text);
    static bool isFigure(qint64 value) { return value >= 0 && value <= 100; }
    static bool isFiniteInRange(double value, double low, double high);
    // A whole JSON number in [low, high].
    static std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 low, qint64 high);
    // A record listed in a pooled chart: a real App Store id, bounded texts, https artwork, sane figures.
    static bool isAcceptableApp(const Model::AppStoreApp &app);

    PooledDataChecks() = delete;
};

} // namespace Velmora::Services
