#pragma once

#include "Services/ConceptDemand.h"
#include "Services/MetricGrade.h"
#include "Views/Kit/ThemeColor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace Velmora::Research {
struct MonetizationSummary;
}

namespace Velmora::Views {

// One plain question about a term's market, answered with a graded verdict and its evidence.
struct BottomLineAnswer
{
    QString question;
    Services::MetricGrade grade = Services::MetricGrade::low;
    QString verdict;
    QString evidence;
    bool operator==(const BottomLineAnswer &) const = default;
};

// What the bottom line reads of a term's market: whether any app ranks for it and, when some do,
// how the four answers come out for the term's demand, difficulty and stronger related search.
struct BottomLineMarket
{
    bool hasApps = false;
    std::function<QList<BottomLineAnswer>(int demand, int difficulty,
                                          const std::optional<Services::RelatedSearch> &strongerRelated)>
        answers;
};

// The "Bottom Line" of a keyword: four graded answers about the market behind the term, built
// from the market read of its ranking apps, its demand and difficulty, and its related searches.
class KeywordBottomLine final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordBottomLine)

public:
    enum class State { loading, noMarket, answers };

    // Loads the market read of a term in a storefront; none while there is nothing to read.
    using MarketLoader = std::function<QCoro::Task<std::optional<BottomLineMarket>>(QString term, QString country)>;

    // Without a loader the section keeps its loading state.
    KeywordBottomLine(const QString &term, const QString &country, int demand, int difficulty,
                      const std::optional<Services::ConceptDemand> &conceptDemand, MarketLoader loader = {},
                      QWidget *parent = nullptr);

    // A new term or storefront loads again; the shown market stays until the new one arrives.
    void setTerm(const QString &term, const QString &country);
    void setFigures(int demand, int difficulty);
    void setConcept(const std::optional<Services::ConceptDemand> &conceptDemand);
    // The market read as the load delivers it.
    void setMarket(const std::optional<BottomLineMarket> &market);

    State state() const;
    QList<BottomLineAnswer> answers() const { return m_answers; }

    // Among the related searches the one of highest demand (the first of equals), when its demand
    // is at least 50 and more than 20 above the term's (a negative demand counting as 0).
    static std::optional<Services::RelatedSearch> strongerRelatedSearch(int demand,
                                                                         const std::optional<Services::ConceptDemand> &conceptDemand);
    static State stateFor(const std::optional<BottomLineMarket> &market);
    // The market read of a term from the monetization of the apps ranking for it in the storefront:
    // the four niche answers.
    static BottomLineMarket marketOf(const Research::MonetizationSummary &summary, const QString &countryCode);
    // The symbol and colour of a grade.
    static QString gradeSymbol(Services::MetricGrade grade);
    static PaletteRole gradeColor(Services::MetricGrade grade);
    static QString loadingText();
    static QString noMarketText();

    QStackedWidget *pages() const { return m_pages; }

private:
    void startLoad();
    void rebuildAnswers();

    QString m_term;
    QString m_country;
    int m_demand;
    int m_difficulty;
    std::optional<Services::ConceptDemand> m_concept;
    MarketLoader m_loader;
    std::optional<BottomLineMarket> m_market;
    QList<BottomLineAnswer> m_answers;
    quint64 m_generation = 0;

    QStackedWidget *m_pages = nullptr;
    QWidget *m_answerBox = nullptr;
    QVBoxLayout *m_answerLayout = nullptr;
};

} // namespace Velmora::Views
