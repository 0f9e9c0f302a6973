#pragma once

#include "Research/KeywordSuggestion.h"

#include <QPointer>
#include <QWidget>

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class SymbolGlyph;
class TextCell;
class TrackTermButton;

// One term of the top charts page's keyword list: its place, the term, how many of the charting
// apps target it, and a button that tracks it for the target app. Without a target the button's
// place stays empty, so the columns keep their line. The row has no click of its own.
class ChartKeywordRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartKeywordRow)

public:
    ChartKeywordRow(Store::AppStore &store, QWidget *parent = nullptr);

    // Shows another term (rows are reused as the list scrolls) or another target.
    void setEntry(int rank, const Research::KeywordSuggestion &suggestion, Model::TrackedApp *target);

    int rank() const { return m_rank; }
    const Research::KeywordSuggestion &suggestion() const { return m_suggestion; }
    Model::TrackedApp *target() const;
    bool hovering() const { return m_hovering; }
    // "12 apps".
    static QString frequencyText(int frequency);
    // "12 of the top apps are built around this term".
    static QString frequencyHelp(int frequency);

    TextCell *rankCell() const { return m_rankCell; }
    TextCell *termCell() const { return m_term; }
    TextCell *appsCell() const { return m_apps; }
    QWidget *appsColumn() const { return m_appsColumn; }
    // Null while no target is set.
    TrackTermButton *trackButton() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);

    int m_rank = 0;
    Research::KeywordSuggestion m_suggestion;
    QPointer<Model::TrackedApp> m_target;
    bool m_hovering = false;
    TextCell *m_rankCell;
    TextCell *m_term;
    QWidget *m_appsColumn;
    TextCell *m_apps;
    TrackTermButton *m_track;
};

} // namespace Velmora::Views
