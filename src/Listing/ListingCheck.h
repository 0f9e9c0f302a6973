#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Listing {

// The grade of one listing check. The raw values are stored inside cached reports.
enum class CheckVerdict {
    pass,    // the field or signal is in good shape
    warn,    // room to improve
    fail,    // a clear problem
    unknown, // not assessed: an input was missing; the listing score leaves it out
};

// "pass", "warn", "fail", "unknown".
QString checkVerdictRawValue(CheckVerdict verdict);
// None for any other text.
std::optional<CheckVerdict> checkVerdictFromRawValue(const QString &rawValue);

// One finding about an app's product page: what was looked at, the finding with the app's own
// numbers, and why it matters.
struct ListingCheck
{
    QString id;
    CheckVerdict verdict = CheckVerdict::unknown;
    QString topic;
    QString headline;
    QString detail;

    bool operator==(const ListingCheck &) const = default;

    // {"id", "verdict", "topic", "headline", "detail"}, all required when decoding; an unknown
    // verdict is refused. Throws Support::JsonDecodeError naming the key.
    QJsonObject toJson() const;
    static ListingCheck fromJson(const QJsonObject &object);
};

} // namespace Velmora::Listing
