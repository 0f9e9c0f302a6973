#pragma once

#include "Research/IdeaReport.h"
#include "Views/Kit/ThemeColor.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace Velmora::Views {

// What the Idea Lab shows of a report, and the report's view.

// The report card's headline by evidence level: its symbol, text and tier colour.
struct IdeaHeadline
{
    QString symbol;
    QString text;
    PaletteRole colour;
    bool operator==(const IdeaHeadline &) const = default;
};
IdeaHeadline ideaHeadline(const Research::IdeaReport &report);

// A niche's name in capitalised form: every word's first letter upper-case, the rest lower-case
// ("iPhone games" → "Iphone Games").
QString capitalizedName(const QString &name);

// The chip of a niche's card: "No live demand" (poor) without phrases; "4 of 9 apps charge" with a
// market (fair below 3 charging, good from 3); none with phrases but no market.
struct ChargeChip
{
    QString text;
    PaletteRole colour;
    bool operator==(const ChargeChip &) const = default;
};
std::optional<ChargeChip> chargeChip(const Research::IdeaComponent &component);

// The first six phrases of a niche, each with two spaces and its demand ("pet quiz  42").
QStringList keywordLabels(const Research::IdeaComponent &component);

// A wrapping grid of small accent chips: as many equal columns as fit (each at least 130 wide,
// 6 apart), rows 6 apart, each chip leading in its cell.
class FlowHStack final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FlowHStack)

public:
    static constexpr int minimumColumn = 130;
    static constexpr int gap = 6;

    explicit FlowHStack(const QStringList &items, QWidget *parent = nullptr);

    // How many columns fit a width (at least one).
    static int columnCount(int width);
    const QStringList &items() const { return m_items; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int chipHeight() const;

    QStringList m_items;
};

// The scrolling report: the verdict card, one card per component market and the crossover
// evidence.
QWidget *ideaReportView(const Research::IdeaReport &report, QWidget *parent);

} // namespace Velmora::Views
