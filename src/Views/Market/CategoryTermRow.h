#pragma once

#include "Research/ExploredTerm.h"
#include "Store/Workspace.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class DownloadsCell;
class RevenueCell;
class RingGauge;
class TrackTermButton;

// The columns of the explorer's term table, shared by its header and rows.
struct TermColumns
{
    static constexpr int term = 220;
    static constexpr int ring = 72;
    static constexpr int money = 84;
    static constexpr int track = 96;
    static constexpr int spacing = 12;
    static constexpr int rowHeight = 44;
    static constexpr int headerHeight = 30;
    // Rows are at most 1240 points wide, centred, and padded this much inside.
    static constexpr int padding = 16;
};

// One popular term of a category: its text, demand and difficulty rings, the downloads and new
// revenue the apps ranking for it make, and the control that tracks it into the selected app. On
// being made (or shown for another term or storefront) it has the store read the term's money
// figures unless they are held.
class CategoryTermRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CategoryTermRow)

public:
    CategoryTermRow(Store::Workspace &workspace, const Research::ExploredTerm &term, QWidget *parent = nullptr);

    const Research::ExploredTerm &term() const { return m_term; }
    void setTerm(const Research::ExploredTerm &term);
    bool hovering() const { return m_hovering; }

    DownloadsCell *downloadsCell() const { return m_downloads; }
    RevenueCell *revenueCell() const { return m_revenue; }
    // The track control while an app is selected, else null.
    TrackTermButton *trackButton() const { return m_track; }
    // "select an app" while no app is selected, else null.
    QLabel *selectHint() const { return m_hint; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rekey();
    void refreshMoney();
    void refreshTrack();

    Store::Workspace &m_workspace;
    Research::ExploredTerm m_term;
    QString m_countryCode;
    QString m_moneyKey;
    bool m_hovering = false;
    QLabel *m_text = nullptr;
    RingGauge *m_demand = nullptr;
    RingGauge *m_difficulty = nullptr;
    DownloadsCell *m_downloads = nullptr;
    RevenueCell *m_revenue = nullptr;
    QWidget *m_trackSlot = nullptr;
    TrackTermButton *m_track = nullptr;
    QLabel *m_hint = nullptr;
    QPointer<Model::TrackedApp> m_trackApp;
};

} // namespace Velmora::Views
