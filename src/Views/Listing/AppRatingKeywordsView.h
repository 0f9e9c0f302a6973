#pragma once

#include "Listing/ListingTrend.h"
#include "Views/Kit/ThemeColor.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;

namespace Velmora::Views {

class ScoreCapsuleBar;

// What one tile of the keyword standing shows.
struct StandingTile
{
    QString label;
    QString value;
    PaletteRole valueColour = PaletteRole::primary;
    // The bar's fill (0–100) on the scored tiles; none shows the track alone, faded.
    std::optional<int> fill;
    QString caption;

    bool operator==(const StandingTile &) const = default;
};

// The tiles of a standing, in order, those without a figure left out; none when nothing is tracked.
QList<StandingTile> standingTiles(const Listing::ARKeywordStanding &standing);

// One figure of the keyword standing: label, value, bar and a caption two lines high.
class StandingTileView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandingTileView)

public:
    explicit StandingTileView(const StandingTile &tile, QWidget *parent = nullptr);

    const StandingTile &tile() const { return m_tile; }
    ScoreCapsuleBar *bar() const { return m_bar; }
    // The value's font after shrinking it to the tile's width (never below 70 % of 16).
    QFont valueFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    StandingTile m_tile;
    QWidget *m_value;
    ScoreCapsuleBar *m_bar;
    QLabel *m_caption;
};

// "Your keywords": how the app stands on the keywords tracked for it in the storefront, as tiles
// in as many columns of at least 132 points as fit, with a hint on the terms it could win.
class AppRatingKeywordsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRatingKeywordsView)

public:
    AppRatingKeywordsView(std::function<void()> onOpenKeywords, QWidget *parent = nullptr);

    void setStanding(const Listing::ARKeywordStanding &standing);

    QAbstractButton *openButton() const { return m_open; }
    QList<StandingTileView *> tiles() const { return m_tiles; }
    // The empty text or the gaps hint while shown, else empty.
    QString emptyText() const;
    QString gapsText() const;
    // Columns the grid uses at its current width.
    int columnCount() const;

    // How many 132-point columns 8 points apart fit in the width (at least one).
    static int columnsFor(int width);

private:
    std::function<void()> m_onOpenKeywords;
    QAbstractButton *m_open;
    QLabel *m_empty;
    class StandingGrid *m_grid;
    QWidget *m_gaps;
    QLabel *m_gapsText;
    QList<StandingTileView *> m_tiles;
};

} // namespace Velmora::Views
