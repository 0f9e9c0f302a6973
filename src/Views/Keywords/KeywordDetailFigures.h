#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QCoreApplication>
#include <QList>
#include <QString>

#include <optional>

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Views {

// What the keyword detail shows of a keyword's current figures, worked out apart from the widgets.
class KeywordDetailFigures final
{
    Q_DECLARE_TR_FUNCTIONS(KeywordDetailFigures)

public:
    KeywordDetailFigures() = delete;

    // One of the five gauge cards.
    struct Card
    {
        QString label;
        int value = -1;
        ThemeColor color = PaletteRole::accent;
        std::optional<QString> valueText;
        std::optional<QString> caption;
        std::optional<QString> help;
        bool operator==(const Card &) const = default;
    };

    // The grade of a value on a scale that turns medium at mediumFrom and high at highFrom;
    // a negative value falls in the lowest band.
    static int grade(int value, int mediumFrom, int highFrom);
    // "Low", "Medium", "High" for grades 0 to 2; none for a value below 0.
    static std::optional<QString> caption(int value, int grade);

    // Demand, Popularity, Difficulty, Opportunity, Position, in that order.
    static QList<Card> cards(const Model::Keyword &keyword);

    // The weekly movement's text and colour; none without a change.
    struct Movement
    {
        QString text;
        PaletteRole color = PaletteRole::secondary;
        bool operator==(const Movement &) const = default;
    };
    static std::optional<Movement> movement(std::optional<int> weeklyChange);

    // The storefront's flag, a space and its name.
    static QString storefrontText(const QString &countryCode);
    // The confidence label followed by " confidence"; none when the level has no label.
    static std::optional<QString> confidenceText(const std::optional<QString> &label);
};

} // namespace Velmora::Views
