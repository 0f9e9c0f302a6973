#pragma once

#include <QWidget>

namespace Velmora::Views {

// The widths of the top charts page's two tables. The app columns are those of a wide ranked app
// row, so the titles line up with the rows below them.
struct ChartColumns
{
    static constexpr int headerHeight = 32;
    static constexpr int keywordRowHeight = 42;

    static constexpr int appSpacing = 11;
    static constexpr int appPadding = 12;
    static constexpr int appRank = 40;
    static constexpr int appIcon = 32;
    static constexpr int appNameGap = 6;
    static constexpr int appCategory = 120;
    static constexpr int appPrice = 56;
    static constexpr int appRating = 96;
    static constexpr int appAction = 28;

    static constexpr int keywordSpacing = 12;
    static constexpr int keywordPadding = 16;
    static constexpr int keywordRank = 26;
    static constexpr int keywordApps = 88;
    static constexpr int keywordButton = 26;
};

// The column titles above a top chart's apps or above the terms its apps share, each title with
// its help, on the bar material with a fine line along the bottom.
class ChartColumnTitles final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartColumnTitles)

public:
    enum class Table { apps, keywords };

    explicit ChartColumnTitles(Table table, QWidget *parent = nullptr);

    Table table() const { return m_table; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildApps();
    void buildKeywords();

    Table m_table;
};

} // namespace Velmora::Views
