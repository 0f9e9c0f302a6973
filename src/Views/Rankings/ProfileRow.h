#pragma once

#include "Model/AppKeywordRank.h"
#include "Model/TrackedApp.h"

#include <QPointer>
#include <QWidget>

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class MetricBar;
class PositionBadge;
class TextCell;
class TrackTermButton;

// One term of an app's keyword profile: the app's place, the term, its popularity and difficulty,
// and the control that tracks the term for the target app (an empty slot without one).
class ProfileRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProfileRow)

public:
    static constexpr int rowHeight = 42;
    static constexpr int trackSlotWidth = 30;

    ProfileRow(Store::AppStore &store, const Model::AppKeywordRank &rank, Model::TrackedApp *target,
               QWidget *parent = nullptr);

    // New figures for the same term, or another target app.
    void setRank(const Model::AppKeywordRank &rank);
    void setTarget(Model::TrackedApp *target);

    const Model::AppKeywordRank &rank() const { return m_rank; }
    Model::TrackedApp *target() const { return m_target.data(); }
    bool isHovering() const { return m_hovering; }
    TrackTermButton *trackButton() const { return m_trackButton; }
    QWidget *trackSlot() const { return m_trackSlot; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void rebuildTrackControl();

    Store::AppStore &m_store;
    Model::AppKeywordRank m_rank;
    QPointer<Model::TrackedApp> m_target;
    bool m_hovering = false;

    PositionBadge *m_badge = nullptr;
    TextCell *m_term = nullptr;
    MetricBar *m_popularity = nullptr;
    MetricBar *m_difficulty = nullptr;
    QWidget *m_trackSlot = nullptr;
    TrackTermButton *m_trackButton = nullptr;
};

} // namespace Velmora::Views
