/*
 * Turns raw figures into the short texts and cells that the assistant's widgets show. The two
 * compact functions choose a unit from the magnitude and format through the shared number locale,
 * and the keyword functions turn one keyword row into metric cells or a table row. A missing
 * figure stays missing on the way: it becomes words or an empty optional, not a zero.
 */
#include "Assistant/AgentCompactFigures.h"

#include "Model/NumberLocale.h"

#include <cmath>

namespace Velmora::Assistant {

namespace {

// At most one fraction digit, none when it would be zero.
QString oneDecimal(double value)
{
    const QLocale &locale = Model::numberLocale();
    QString text = locale.toString(value, 'f', 1);
    // The suffix is built from the locale's own decimal point and zero digit, so "2.0" and "2,0"
    // both become "2", while "10" in "10.5" is untouched because the test looks at the end alone.
    const QString zero = locale.decimalPoint() + locale.zeroDigit();
    if (text.endsWith(zero))
        text.chop(zero.size());
    return text;
}

// An empty value stays empty, so an unmeasured figure gets no score. The cast does no range check:
// the figures passed in must fit an int.
std::optional<int> asInt(const std::optional<qint64> &value)
{
    if (!value)
        return std::nullopt;
    return int(*value);
}

QString measured(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("Not measured");
}

} // namespace

QString compactMoneyText(double amount)
{
    // The sign is dropped for choosing the band only; the signed amount is what gets divided and
    // printed.
    const double magnitude = std::fabs(amount);
    if (magnitude >= 1'000'000)
        return u'$' + oneDecimal(amount / 1'000'000) + u'M';
    if (magnitude >= 1'000)
        return u'$' + oneDecimal(amount / 1'000) + u'K';
    return u'$' + Model::numberLocale().toString(amount, 'f', 0);
}

QString compactNumberText(qint64 count)
{
    // The magnitude in unsigned arithmetic, so the smallest count has one too.
    const quint64 magnitude = count < 0 ? quint64(0) - quint64(count) : quint64(count);
    if (magnitude >= 1'000'000)
        return oneDecimal(double(count) / 1'000'000) + u'M';
    // Thousands start at 10,000 and carry no fraction: 9,999 is written in full, while 12,600
    // divides to 12.6 and reads "13K".
    if (magnitude >= 10'000)
        return Model::numberLocale().toString(double(count) / 1'000, 'f', 0) + u'K';
    return Model::numberLocale().toString(count);
}

QList<AgentMetricCell> keywordMetricCells(const MCP::MCPKeywordRow &row)
{
    using Polarity = AgentMetricCell::Polarity;
    // Position has no score because a rank is not a 0-100 index; its text alone tells a ranked
    // keyword from an unranked one.
    QList<AgentMetricCell> cells{
        {QStringLiteral("Demand"), measured(row.demand), asInt(row.demand), Polarity::positive,
         QStringLiteral("0-100 index, not a search count")},
        {QStringLiteral("Difficulty"), measured(row.difficulty), asInt(row.difficulty), Polarity::inverse,
         QStringLiteral("Higher is harder")},
        {QStringLiteral("Opportunity"), measured(row.opportunity), asInt(row.opportunity), Polarity::positive, std::nullopt},
        {QStringLiteral("Position"),
         row.position ? u'#' + QString::number(*row.position) : QStringLiteral("Not ranking"), std::nullopt,
         Polarity::neutral, QString::number(row.competingApps) + QStringLiteral(" apps compete for this")},
    };
    if (row.estDailyDownloads)
        cells.append({QStringLiteral("Est. downloads"), u'~' + Model::numberLocale().toString(*row.estDailyDownloads) + QStringLiteral("/day"),
                      std::nullopt, Polarity::neutral, QStringLiteral("Inferred, not reported")});
    if (row.estMonthlyRevenue)
        cells.append({QStringLiteral("Est. revenue"), u'~' + compactMoneyText(*row.estMonthlyRevenue) + QStringLiteral("/mo"),
                      std::nullopt, Polarity::neutral, QStringLiteral("Inferred, not reported")});
    return cells;
}

AgentKeywordCell keywordTableCell(const MCP::MCPKeywordRow &row)
{
    // The values are matched to fields by position. Several neighbours share the type optional
    // int, so swapping two of them would still compile and put figures in the wrong columns.
    return AgentKeywordCell{row.term,          asInt(row.demand),   asInt(row.difficulty), asInt(row.opportunity),
                            asInt(row.position), asInt(row.weeklyChange), row.estMonthlyRevenue};
}

} // namespace Velmora::Assistant
