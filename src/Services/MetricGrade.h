#pragma once

#include <QString>

#include <optional>

namespace Velmora::Services {

// The grade of a figure or an answer. The thresholds belong to whoever grades.
enum class MetricGrade { low, medium, high };

// "low", "medium" or "high".
QString metricGradeName(MetricGrade grade);

// The grade named by exactly "low", "medium" or "high"; none for any other text.
std::optional<MetricGrade> metricGradeFromName(const QString &name);

} // namespace Velmora::Services
