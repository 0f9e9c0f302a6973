#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Velmora::Services {

// The hosted language-model providers, in display order.
enum class LLMProvider { anthropic, openai };

QString llmProviderRawValue(LLMProvider provider);
// Only the exact, case-sensitive raw values give a provider.
std::optional<LLMProvider> llmProviderFromRawValue(const QString &rawValue);
QList<LLMProvider> allLLMProviders();

// The written reading of a listing report. `fromEngine` is false only for the empty verdict.
struct ListingVerdict
{
    QStringList strengths;
    QStringList weaknesses;
    QStringList fixes;
    QString summary;
    bool fromEngine = false;

    bool operator==(const ListingVerdict &) const = default;

    // Keys "strengths", "weaknesses", "fixes", "summary", "fromEngine"; reading needs all five.
    QJsonObject toJson() const;
    static std::optional<ListingVerdict> fromJson(const QJsonObject &object, QString *error = nullptr);
};

// One theme as a model proposed it. `indexes` are 1-based request numbers (empty when the
// on-device model proposed it); `approximateCount` stands in for them when they are empty.
struct ThemeProposal
{
    QString title;
    QList<qint64> indexes;
    qint64 approximateCount = 0;
    bool actionable = true;

    bool operator==(const ThemeProposal &) const = default;
};

// One proven niche a product idea draws from, with searches typed in it today.
struct IdeaComponentProposal
{
    QString name;
    QStringList phrases;

    bool operator==(const IdeaComponentProposal &) const = default;
};

// The answer of the idea split: two empty lists when no model answered.
struct IdeaPartsResult
{
    QList<IdeaComponentProposal> components;
    QStringList compoundPhrases;

    bool operator==(const IdeaPartsResult &) const = default;
};

// The connection test's answer to the user.
struct ConnectionTestResult
{
    bool ok = false;
    QString message;

    bool operator==(const ConnectionTestResult &) const = default;
};

} // namespace Velmora::Services
