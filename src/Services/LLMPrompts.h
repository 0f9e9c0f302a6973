#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The texts sent to the language models, fixed word for word, and the user texts built from them.
namespace Velmora::Services::LLMPrompts {

// Fixed system texts and on-device instructions.
QString relatedSeedSystem();
QString relatedCategorySystem();
QString relatedSeedInstructions();
QString relatedCategoryInstructions();
QString listingSystem();
QString listingInstructions();
QString ideaSystem();
QString ideaInstructions();
QString themesSystem();
QString themesInstructions();
QString rivalsSystem();
QString rivalsInstructions();
QString relevanceText();
QString verdictSystem();
QString verdictInstructions();
QString conceptInstructions();
// Appended to every Anthropic system prompt; OpenAI relies on its JSON format option instead.
QString anthropicJSONSuffix();
// The connection test's request.
QString pingSystem();
QString pingUser();

// Related phrases. Category mode applies when the seed is empty after trimming spaces and tabs.
bool isCategoryMode(const QString &seed);
QString relatedUserText(const QString &seed, const QStringList &categories, const QStringList &suggestions);
QString relatedOnDevicePrompt(const QString &seed, const QStringList &categories);

// "App name: <name>\n\nDescription:\n<description>", for both engines.
QString listingUserText(const QString &name, const QString &description);
// "Idea: <idea>\n\nDescription:\n<description>", for both engines.
QString ideaUserText(const QString &idea, const QString &description);
QString ideaComponentDescription(const QString &componentName);

QString themesUserText(const QString &numberedLines);
QString themesOnDevicePrompt(const QString &numberedLines);

// Cut the description to its first 1200 (rivals) or 2000 (relevance) characters.
QString rivalsUserText(const QString &name, const QString &description, const QStringList &candidates);
QString relevanceUserText(const QString &name, const QString &description, const QStringList &terms);

struct VerdictComponent
{
    QString name;
    qint64 score = 0;
    bool operator==(const VerdictComponent &) const = default;
};

struct VerdictFinding
{
    QString verdict; // "pass", "warn" or "fail"
    QString headline;
    QString detail;
    bool operator==(const VerdictFinding &) const = default;
};

QString verdictHostedUserText(const QString &name, const QString &place, qint64 score, const QString &band,
                              const QList<VerdictComponent> &components, const QList<VerdictFinding> &findings);
QString verdictOnDeviceUserText(const QString &name, qint64 score, const QString &band,
                                const QList<VerdictFinding> &findings);

QString conceptPrompt(const QString &conceptText);

} // namespace Velmora::Services::LLMPrompts
