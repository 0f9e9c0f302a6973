#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <variant>

namespace Velmora::Assistant {

// What a tool shows the user beside its JSON answer: held in memory only, never sent to a
// provider or written to disk. Scores are whole numbers on the 0-100 scales; positions are
// App Store search ranks (1 is the top result).

struct AgentKeywordCell
{
    QString term;
    std::optional<int> demand;
    std::optional<int> difficulty;
    std::optional<int> opportunity;
    std::optional<int> position;
    // Positive when the app moved up over about a week.
    std::optional<int> weeklyChange;
    std::optional<double> estMonthlyRevenue;
};

struct AgentKeywordTable
{
    QString title;
    QList<AgentKeywordCell> rows;
};

struct AgentTermCell
{
    QString term;
    std::optional<int> demand;
    std::optional<int> difficulty;
    std::optional<QString> note;
    bool alreadyTracked = false;
};

struct AgentTermTable
{
    QString title;
    // The tracked app the terms concern; none for lists that concern no tracked app.
    std::optional<qint64> appId;
    QList<AgentTermCell> rows;
};

struct AgentAppCell
{
    qint64 appId = 0;
    QString name;
    std::optional<QString> iconURL;
    std::optional<QString> subtitle;
    std::optional<double> rating;
    std::optional<qint64> ratingCount;
    std::optional<double> estMonthlyRevenue;
    // The storefront whose currency the revenue is counted in.
    QString countryCode;
};

struct AgentAppTable
{
    QString title;
    QList<AgentAppCell> rows;
};

struct AgentMetricCell
{
    // positive: higher is better; inverse: lower is better; neutral: not graded.
    enum class Polarity { positive, inverse, neutral };

    QString label;
    QString value;
    std::optional<int> score;
    Polarity polarity = Polarity::neutral;
    std::optional<QString> footnote;
};

struct AgentHistoryPoint
{
    QDateTime date;
    std::optional<int> position;
    std::optional<int> demand;
    std::optional<int> difficulty;
};

struct AgentHistorySeries
{
    QString title;
    QList<AgentHistoryPoint> points;
};

struct AgentThemeCell
{
    QString title;
    int mentions = 0;
    int appCount = 0;
    // True: an opening a new app could win users with; false: a grievance with the incumbents.
    bool buildable = false;
    std::optional<QString> example;
};

struct AgentReviewCell
{
    QUuid id = QUuid::createUuid();
    QString text;
    QString app;
    int rating = 0;
    std::optional<QDateTime> date;
    bool isComplaint = false;
};

struct AgentCampaignCell
{
    qint64 id = 0;
    QString name;
    // As Apple Ads reports it; "ENABLED" in any letter case means running.
    QString status;
    // None when the campaign draws on a shared budget.
    std::optional<QString> dailyBudget;
    std::optional<QString> detail;

    bool isRunning() const { return status.compare(QLatin1String("ENABLED"), Qt::CaseInsensitive) == 0; }
};

struct AgentChangeCard
{
    QString summary;
    QStringList details;
    // "Can increase spend", "No effect on spend" or "Cannot increase spend".
    QString impact;
    std::optional<QString> budgetNote;

    // The panel warns when the change can raise spending.
    bool canIncreaseSpend() const { return impact.contains(QLatin1String("can increase"), Qt::CaseInsensitive); }
};

using AgentWidget = std::variant<AgentKeywordTable, AgentTermTable, AgentAppTable, QList<AgentMetricCell>,
                                 AgentHistorySeries, QList<AgentThemeCell>, QList<AgentReviewCell>,
                                 QList<AgentCampaignCell>, AgentChangeCard>;

} // namespace Velmora::Assistant
