#pragma once

#include "Listing/AppRatingReport.h"
#include "Listing/ListingTrend.h"

#include <QList>
#include <QWidget>

#include <optional>

class QLabel;

namespace Velmora::Views {

class RingGauge;
class ScoreCapsuleBar;
class TextCell;
class ThemedLabel;

// The top of the listing report: the score as a ring in its band's colour, the band's title with
// the score's recent movement, the facts behind the score and what it is scored against.
class AppRatingHeadline final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingHeadline)

public:
    explicit AppRatingHeadline(QWidget *parent = nullptr);

    void setReport(const Listing::AppRatingReport &report, const std::optional<Listing::ARTrend> &trend,
                   const QDateTime &now);

    RingGauge *ring() const { return m_ring; }
    QString titleText() const;
    // The chip beside the title; hidden when the score did not move.
    QWidget *trendChip() const { return m_chip; }
    QString factsText() const;
    QString scopeText() const;

private:
    RingGauge *m_ring;
    ThemedLabel *m_title;
    QWidget *m_chip;
    QLabel *m_facts;
    QLabel *m_scope;
};

// "What the score is made of": each component with its share of the score, its value, a bar and
// what it measures.
class AppRatingComponents final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingComponents)

public:
    explicit AppRatingComponents(QWidget *parent = nullptr);

    void setReport(const Listing::AppRatingReport &report);

    // The value text and the bar of a component's row.
    TextCell *valueLabel(Listing::ARComponent component) const;
    ScoreCapsuleBar *bar(Listing::ARComponent component) const;

private:
    QList<TextCell *> m_values;
    QList<ScoreCapsuleBar *> m_bars;
};

} // namespace Velmora::Views
