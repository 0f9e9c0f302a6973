#pragma once

#include "Research/Competitor.h"
#include "Store/Workspace.h"

#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QGraphicsOpacityEffect;
class QHBoxLayout;

namespace Velmora::Views {

class AnimatedValue;
class MetricBar;
class PositionBadge;
class SheetButton;
class SymbolGlyph;
class TextCell;

// The competitors table's column widths and heights.
struct CompetitorColumns
{
    static constexpr int padding = 20; // left and right of every row
    static constexpr int spacing = 16;
    static constexpr int app = 240; // at least, while there is room; the column takes the remaining width
    static constexpr int rating = 84;
    static constexpr int category = 130;
    static constexpr int shared = 92;
    static constexpr int visibility = 150;
    static constexpr int best = 74;
    static constexpr int actions = 168;
    // Where the page is narrower than all of the above, the app, category, shared and visibility
    // columns give up room in that order, down to these widths; the others hold what they show.
    static constexpr int appLeast = 150;
    static constexpr int categoryLeast = 90;
    static constexpr int sharedLeast = 72;
    static constexpr int visibilityLeast = 130;
    static constexpr int columnCount = 7;
    static constexpr int barWidth = 96;
    static constexpr int rowHeight = 52;
    static constexpr int headerHeight = 38;
    // The narrowest row: the app column at its least, the fixed columns, the spacing and padding.
    // A narrower page scrolls the table sideways.
    static constexpr int tableWidth = 2 * padding + appLeast + rating + categoryLeast + sharedLeast + visibilityLeast
                                      + best + actions + 6 * spacing;

    // The width of each column, left to right, in a row whose cells and the spacing between them
    // have `width`.
    static std::array<int, columnCount> widths(int width);
};

// The column titles of the competitors table on the bar material; the app column's help names the
// tracked app.
class CompetitorColumnTitles final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorColumnTitles)

public:
    explicit CompetitorColumnTitles(QWidget *parent = nullptr);
    void setAppName(const QString &name);
    // Extra room at the right, so the titles stay over their columns beside the list's scroll bar.
    void setTrailingInset(int inset);
    static QString appHelp(const QString &appName);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QHBoxLayout *m_row;
    QWidget *m_appTitle = nullptr;
    QString m_appName;
};

// One competitor of a tracked app: icon, name and seller, rating, category, the analysed terms it
// shares with the app, its visibility across them, its best position, and two actions: its keyword
// gaps against the app, and tracking it as an app of its own. Rows are reused as the list scrolls.
class CompetitorRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorRow)

public:
    using Extract = std::function<void(const Research::Competitor &)>;

    CompetitorRow(Store::Workspace &workspace, Extract onExtract, QWidget *parent = nullptr);

    void setCompetitor(const Research::Competitor &competitor, int termsUsed);
    const Research::Competitor &competitor() const { return m_competitor; }
    int termsUsed() const { return m_termsUsed; }

    // The share of the analysed terms the competitor ranks for, 0 without terms.
    int visibility() const { return m_competitor.sharePercent(m_termsUsed); }
    bool isTracked() const;
    bool hovering() const { return m_hovering; }
    // The actions' emphasis the row is heading for: full while hovered or tracked, else dimmed.
    qreal actionsOpacity() const;
    static qreal actionsOpacity(bool hovering, bool tracked);
    // "12,345 ratings", grouped so under every locale.
    static QString ratingHelp(const Model::AppStoreApp &app);
    // The cell's text is cut short at its present width.
    static bool isElided(const TextCell *cell);

    TextCell *nameCell() const { return m_name; }
    TextCell *sellerCell() const { return m_seller; }
    TextCell *ratingCell() const { return m_rating; }
    QWidget *ratingColumn() const { return m_ratingColumn; }
    TextCell *categoryCell() const { return m_category; }
    TextCell *sharedCell() const { return m_shared; }
    MetricBar *visibilityBar() const { return m_visibility; }
    PositionBadge *bestBadge() const { return m_best; }
    SheetButton *keywordsButton() const { return m_keywords; }
    SheetButton *trackButton() const { return m_track; }
    SymbolGlyph *trackedMark() const { return m_tracked; }

    // Opens the competitor's keyword gaps; tracks it.
    void extract();
    void track();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setHovering(bool hovering);
    // A name or seller cut short shows in full as the cell's help.
    void refreshFullTextHelp();
    void refreshTracked();
    void applyActionsOpacity();

    Store::Workspace &m_workspace;
    Extract m_onExtract;
    Research::Competitor m_competitor;
    int m_termsUsed = 0;
    bool m_hovering = false;
    AnimatedValue *m_hover = nullptr;

    QWidget *m_iconSlot;
    QWidget *m_icon = nullptr;
    TextCell *m_name;
    TextCell *m_seller;
    QWidget *m_ratingColumn;
    TextCell *m_rating;
    TextCell *m_category;
    QWidget *m_sharedColumn;
    TextCell *m_shared;
    MetricBar *m_visibility;
    PositionBadge *m_best;
    QWidget *m_actions;
    QGraphicsOpacityEffect *m_actionsEffect = nullptr;
    SheetButton *m_keywords;
    SheetButton *m_track;
    SymbolGlyph *m_tracked;
};

} // namespace Velmora::Views
