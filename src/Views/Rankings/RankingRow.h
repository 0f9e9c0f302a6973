#pragma once

#include "Model/AppKeywordRank.h"
#include "Store/Workspace.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class DownloadsCell;
class PositionBadge;
class RevenueCell;
class RingGauge;
class TrackTermButton;

// The ranking screen's columns, in points: rank, term, popularity, difficulty, downloads, revenue;
// the top apps take the rest, and the track button at least trackColumn.
struct RankingColumns
{
    static constexpr int rank = 56;
    static constexpr int term = 220;
    static constexpr int popularity = 60;
    static constexpr int difficulty = 60;
    static constexpr int downloads = 74;
    static constexpr int revenue = 74;
    static constexpr int track = 80;
    static constexpr int spacing = 12;
    static constexpr int rowHeight = 52;
};

// The wide pages' column: content centred in at most 1240 points, 24 points (or `padding`) in from
// its edges.
struct WideColumn
{
    static constexpr int maxWidth = 1240;
    static constexpr int padding = 24;
    // The left (and right) inset of the content in a width.
    static int inset(int width, int padding = WideColumn::padding);
    // Keeps the widget's layout inside the column as the widget resizes.
    static void keep(QWidget *widget, int top = 0, int bottom = 0, int padding = WideColumn::padding);
};

// One term of the ranking screen: its place, the term, popularity and difficulty rings, the money
// of its top apps, the top apps and a track button. A double click opens the term.
class RankingRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingRow)

public:
    RankingRow(Store::Workspace &workspace, std::function<void(const Model::AppKeywordRank &)> onOpen,
               QWidget *parent = nullptr);

    // Shows the term of the app; its money figures are read in the storefront `countryCode`.
    void setRank(const Model::AppKeywordRank &rank, Model::TrackedApp *app, const QString &countryCode);
    const Model::AppKeywordRank &rank() const { return m_rank; }
    bool hovering() const { return m_hovering; }

    QLabel *termLabel() const { return m_term; }
    PositionBadge *positionBadge() const { return m_position; }
    DownloadsCell *downloadsCell() const { return m_downloads; }
    RevenueCell *revenueCell() const { return m_revenue; }
    // The top apps' icons, or null when the row shows "–".
    QWidget *topAppsIcons() const { return m_icons; }
    QLabel *topAppsDash() const { return m_dash; }
    TrackTermButton *trackButton() const { return m_track; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void setHovering(bool hovering);
    void refreshMoney();
    void refreshTerm();

    Store::Workspace &m_workspace;
    std::function<void(const Model::AppKeywordRank &)> m_onOpen;
    Model::AppKeywordRank m_rank;
    QString m_countryCode;
    QString m_moneyKey;
    bool m_hovering = false;

    PositionBadge *m_position;
    QLabel *m_term;
    RingGauge *m_popularity;
    RingGauge *m_difficulty;
    DownloadsCell *m_downloads;
    RevenueCell *m_revenue;
    QWidget *m_topApps;
    QWidget *m_icons = nullptr;
    QLabel *m_dash;
    TrackTermButton *m_track = nullptr;
    QWidget *m_trackSlot;
};

// A section's title bar: the title above its detail, on the bar material between two lines.
class RankSectionHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankSectionHeader)

public:
    RankSectionHeader(const QString &title, const QString &detail, QWidget *parent = nullptr);
    void setDetail(const QString &detail);
    QString title() const;
    QString detail() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_detail;
};

// The column titles of the results, each with its full title and help, on the bar material.
class RankingColumnTitles final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RankingColumnTitles)

public:
    explicit RankingColumnTitles(const QString &appName, QWidget *parent = nullptr);

    struct Title
    {
        QString title;
        QString fullTitle;
        QString help;
        int width = 0; // 0: the remaining width
    };
    static QList<Title> titles(const QString &appName);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Paints the bar material (the window colour under section headers and column titles).
void paintBarMaterial(QWidget *widget);

} // namespace Velmora::Views
