#pragma once

#include "Research/SpaceIntelligence.h"
#include "Views/Kit/ThemeColor.h"

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;

namespace Velmora::Views {

class ThemedLabel;

// How crowded a tracked app's space is: the verdict sentence, three or four count tiles (apps
// doing the same job, growing, stalled, and where the app sits by rating growth) and how those
// apps were found. A pure view of one finished analysis.
class SpaceCrowdingHeader final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SpaceCrowdingHeader)

public:
    struct Tile
    {
        QString count;
        QString label;
        QString caption;
        ThemeColor colour;
        bool operator==(const Tile &) const = default;
    };
    struct Explanation
    {
        QString text;
        ThemeColor colour;
        bool operator==(const Explanation &) const = default;
    };

    SpaceCrowdingHeader(const Research::SpaceIntelligence &space, const QString &appName, QWidget *parent = nullptr);

    void setSpace(const Research::SpaceIntelligence &space, const QString &appName);

    // The tiles in order; the fourth only when the app's momentum has a rank.
    static QList<Tile> tiles(const Research::SpaceIntelligence &space);
    // How the apps were found: narrowed to the same job, or (without a language model) only overlapping.
    static Explanation explanation(const Research::SpaceIntelligence &space, const QString &appName);

    ThemedLabel *verdictLabel() const { return m_verdict; }
    ThemedLabel *explanationLabel() const { return m_explanation; }
    const QList<Tile> &shownTiles() const { return m_tiles; }

private:
    ThemedLabel *m_verdict;
    QHBoxLayout *m_tileRow;
    ThemedLabel *m_explanation;
    QList<Tile> m_tiles;
};

} // namespace Velmora::Views
