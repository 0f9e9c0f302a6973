/*
 * Maps grades to names and back. The reverse lookup compares with the forward function's output,
 * so each spelling is written for both in one switch; a new grade needs a case there and an entry
 * in the loop's list.
 */
#include "Services/MetricGrade.h"

namespace Velmora::Services {

QString metricGradeName(MetricGrade grade)
{
    switch (grade) {
    case MetricGrade::low:
        return QStringLiteral("low");
    case MetricGrade::medium:
        return QStringLiteral("medium");
    case MetricGrade::high:
        return QStringLiteral("high");
    }
    return QStringLiteral("low");
}

std::optional<MetricGrade> metricGradeFromName(const QString &name)
{
    for (const MetricGrade grade : {MetricGrade::low, MetricGrade::medium, MetricGrade::high}) {
        if (metricGradeName(grade) == name)
            return grade;
    }
    return std::nullopt;
}

} // namespace Velmora::Services
