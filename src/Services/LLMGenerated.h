#pragma once

#include "Services/OnDeviceModel.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The structured answers asked of the on-device model. Each gives its schema (properties in
// field order with their guides), reads itself from generated content (a missing or mistyped
// property fails, which callers treat as a failed generation) and converts back.
namespace Velmora::Services {

struct RelatedPhrases
{
    QStringList phrases;
    bool operator==(const RelatedPhrases &) const = default;
    static GenerationSchema schema();
    static std::optional<RelatedPhrases> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

struct MappedPhrases
{
    QStringList phrases;
    bool operator==(const MappedPhrases &) const = default;
    static GenerationSchema schema();
    static std::optional<MappedPhrases> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

struct IdeaParts
{
    QStringList componentNames;
    QStringList compoundPhrases;
    bool operator==(const IdeaParts &) const = default;
    static GenerationSchema schema();
    static std::optional<IdeaParts> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

// Parallel lists; nothing makes the model give them the same length.
struct GeneratedThemes
{
    QStringList titles;
    QList<qint64> counts;
    QList<bool> buildable;
    bool operator==(const GeneratedThemes &) const = default;
    static GenerationSchema schema();
    static std::optional<GeneratedThemes> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

struct GeneratedRivals
{
    QList<qint64> rivals;
    bool operator==(const GeneratedRivals &) const = default;
    static GenerationSchema schema();
    static std::optional<GeneratedRivals> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

struct KeptTerms
{
    QList<qint64> keep;
    bool operator==(const KeptTerms &) const = default;
    static GenerationSchema schema();
    static std::optional<KeptTerms> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

struct GeneratedVerdict
{
    QString summary;
    QStringList strengths;
    QStringList weaknesses;
    QStringList fixes;
    bool operator==(const GeneratedVerdict &) const = default;
    static GenerationSchema schema();
    static std::optional<GeneratedVerdict> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

// The concept expander's search phrases.
struct SearchPhrases
{
    QStringList phrases;
    bool operator==(const SearchPhrases &) const = default;
    static GenerationSchema schema();
    static std::optional<SearchPhrases> fromGenerated(const QJsonObject &content);
    QJsonObject toGenerated() const;
};

} // namespace Velmora::Services
