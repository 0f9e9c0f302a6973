#pragma once

#include "Research/MarketSummary.h"

#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace Velmora::Views {

// The read of one App Store category's market: its verdict, the demand, competition and opportunity
// gauges, the pulse of its leaders' reviews with a download estimate, its head terms and what the
// leaders' users ask for. Without a summary the same layout holds breathing placeholders, so the
// page does not jump when the read arrives. Loads nothing itself.
class MarketReadSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MarketReadSection)

public:
    MarketReadSection(std::optional<Research::MarketSummary> summary, const QString &marketName,
                      const QString &subject, QWidget *parent = nullptr);

    void setSummary(std::optional<Research::MarketSummary> summary);
    const std::optional<Research::MarketSummary> &summary() const { return m_summary; }

    // "Based on 1 head term across the Games category", "Based on 12 head terms across …".
    static QString basisText(int sampleSize, const QString &subject);
    // "Leaders here earn 2.4 written reviews a day, roughly 3,525 downloads/day (est.) across the top
    // 8 apps."
    static QString pulseSentence(const Research::MarketPulse &pulse);
    // Whether the asks block shows: while loading, or when the pulse carries at least one request.
    static bool showsAsks(const std::optional<Research::MarketSummary> &summary);

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildGauges();
    QWidget *buildPulse();
    QWidget *buildTerms();
    QWidget *buildAsks();

    std::optional<Research::MarketSummary> m_summary;
    QString m_marketName;
    QString m_subject;
    QVBoxLayout *m_column = nullptr;
};

} // namespace Velmora::Views
