#pragma once

#include "Research/ExploredTerm.h"

#include <QWidget>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class TrackTermButton;

// One explored term: its demand ring, its text and, while an app is selected, the button that
// tracks it into that app. Hovering tints the row.
class ExploredTermRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExploredTermRow)

public:
    static constexpr int rowHeight = 42;

    ExploredTermRow(Store::AppStore &store, const Research::ExploredTerm &term, Model::TrackedApp *app,
                    QWidget *parent = nullptr);

    QString term() const { return m_term; }
    bool isHovering() const { return m_hovering; }
    // Null without a selected app.
    TrackTermButton *trackButton() const { return m_track; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovering(bool hovering);

    QString m_term;
    bool m_hovering = false;
    TrackTermButton *m_track = nullptr;
};

} // namespace Velmora::Views
