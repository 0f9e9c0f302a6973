#pragma once

#include <QJsonObject>
#include <QString>

namespace Velmora::Research {

// An explored search term with its demand and how hard ranking for it is. Its identity is its text.
struct ExploredTerm
{
    QString text;       // as the candidate list gave it
    int demand = 0;     // 1…100
    int difficulty = 0; // 0…100

    bool operator==(const ExploredTerm &) const = default;

    // {"text", "demand", "difficulty"}.
    QJsonObject toJson() const;
    // All three keys are required. Throws Support::JsonDecodeError naming the key.
    static ExploredTerm fromJson(const QJsonObject &object);
};

} // namespace Velmora::Research
