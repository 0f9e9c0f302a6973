#pragma once

#include "Research/MarketSummary.h"

#include <QWidget>

namespace Velmora::Views {

// One head term of a market read: the term, its demand, popularity and difficulty bars, and its
// opportunity.
class MarketTermRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketTermRow)

public:
    static constexpr int rowHeight = 48;

    explicit MarketTermRow(const Research::MarketTerm &term, QWidget *parent = nullptr);

    // The full name of a gauge's short label ("Dem" → "Demand"); a label it does not know is its own.
    static QString gaugeHelp(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Velmora::Views
