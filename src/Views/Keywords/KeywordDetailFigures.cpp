/*
 * Turns a keyword's raw numbers into the texts and colours the detail panel shows, without
 * touching a widget. Each graded card passes its value through grade to pick a band, which then
 * selects the colour and, through caption, the wording. The remaining functions word the header's
 * movement, storefront and confidence, with an empty optional meaning that there is nothing to
 * show.
 */
#include "Views/Keywords/KeywordDetailFigures.h"

#include "Model/Country.h"
#include "Model/Keyword.h"

namespace Velmora::Views {

// Both limits are inclusive: with 20 and 50, 19 gives 0, 20 gives 1 and 50 gives 2. The high limit
// is tested first, so mediumFrom must not exceed highFrom.
int KeywordDetailFigures::grade(int value, int mediumFrom, int highFrom)
{
    if (value >= highFrom)
        return 2;
    return value >= mediumFrom ? 1 : 0;
}

std::optional<QString> KeywordDetailFigures::caption(int value, int grade)
{
    // Tested before the grade, because a negative value has grade 0 and would otherwise read
    // "Low".
    if (value < 0)
        return std::nullopt;
    switch (grade) {
    case 0: return tr("Low");
    case 1: return tr("Medium");
    default: return tr("High");
    }
}

QList<KeywordDetailFigures::Card> KeywordDetailFigures::cards(const Model::Keyword &keyword)
{
    // A rising scale: poor, fair, good. Difficulty runs the other way.
    const auto rising = [](const QString &label, int value, int mediumFrom, int highFrom) {
        // The grade is always 0, 1 or 2, so it can index the three colours directly.
        const int g = grade(value, mediumFrom, highFrom);
        static const PaletteRole colours[] = {PaletteRole::poor, PaletteRole::fair, PaletteRole::good};
        return Card{label, value, colours[g], std::nullopt, caption(value, g), std::nullopt};
    };
    Card demand = rising(tr("Demand"), keyword.currentDemand(), 20, 50);
    demand.help = keyword.demandSourceCaption();
    const Card popularity = rising(tr("Popularity"), keyword.currentPopularity(), 40, 70);
    // Only the colours are reversed, not the caption: a difficulty of 72 has grade 2, reads "High"
    // and gets the poor colour.
    const int difficultyGrade = grade(keyword.currentDifficulty(), 45, 70);
    static const PaletteRole difficultyColours[] = {PaletteRole::good, PaletteRole::fair, PaletteRole::poor};
    const Card difficulty{tr("Difficulty"), keyword.currentDifficulty(), difficultyColours[difficultyGrade],
                          std::nullopt, caption(keyword.currentDifficulty(), difficultyGrade), std::nullopt};
    const Card opportunity = rising(tr("Opportunity"), keyword.opportunity(), 35, 60);
    const int position = keyword.currentPosition();
    // The position is shown as text instead of a value: 3 becomes "#3", and anything below 1
    // becomes a dash.
    const Card rank{tr("Position"), -1, PaletteRole::accent,
                    position >= 1 ? QStringLiteral("#%1").arg(position) : QStringLiteral("\u2013"), std::nullopt,
                    std::nullopt};
    return {demand, popularity, difficulty, opportunity, rank};
}

std::optional<KeywordDetailFigures::Movement> KeywordDetailFigures::movement(std::optional<int> weeklyChange)
{
    // No value and zero differ: the first yields no movement at all, the second reads as stable.
    if (!weeklyChange)
        return std::nullopt;
    if (*weeklyChange == 0)
        return Movement{tr("Stable this week"), PaletteRole::secondary};
    if (*weeklyChange > 0)
        return Movement{tr("\u25B2 %1 this week").arg(*weeklyChange), PaletteRole::good};
    // Widened before negating, since the lowest int has no positive counterpart in int. A change
    // of -4 shows as 4 behind the down arrow.
    return Movement{tr("\u25BC %1 this week").arg(-qint64(*weeklyChange)), PaletteRole::poor};
}

QString KeywordDetailFigures::storefrontText(const QString &countryCode)
{
    const Model::Country country = Model::Country::lookup(countryCode);
    return Model::Country::flag(country.code) + QLatin1Char(' ') + country.name;
}

std::optional<QString> KeywordDetailFigures::confidenceText(const std::optional<QString> &label)
{
    if (!label)
        return std::nullopt;
    return tr("%1 confidence").arg(*label);
}

} // namespace Velmora::Views
