/*
 * Shows one finished analysis as a sentence, a row of count tiles and a note on how the apps were
 * found. The constructor creates the labels and an empty tile row, then hands over to setSpace(),
 * which also serves later updates. What to show is worked out by the static tiles() and
 * explanation(), which touch no widgets, and setSpace() puts their results on screen. The tiles
 * last shown are kept so that an unchanged set is not rebuilt.
 */
#include "Views/Market/SpaceCrowdingHeader.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// One count tile: the count in its colour over a label and a caption, on a faint rounded card.
class CrowdingTile final : public QWidget
{
public:
    // Reads the tile only while building its labels and has no setter, so a changed count means a
    // new widget.
    CrowdingTile(const SpaceCrowdingHeader::Tile &tile, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(10, 10, 10, 10);
        column->setSpacing(2);
        auto *count = new TextCell(tile.count, Typography::systemFont(20, QFont::DemiBold), tile.colour, this);
        count->setTabular(true);
        column->addWidget(count);
        column->addWidget(new ThemedLabel(tile.label, 11, QFont::Medium, PaletteRole::primary, this));
        column->addWidget(new ThemedLabel(tile.caption, 10, QFont::Normal, PaletteRole::secondary, this));
        // Ignoring the width hint keeps a long caption from widening its tile; with equal stretch
        // in the row, the tiles share the width evenly.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a point inwards, so the one-point outline lies wholly inside the widget instead of
        // being cut at its edge.
        const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(Palette::subtleFill(palette()), 1));
        p.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.03));
        p.drawRoundedRect(card, 9, 9);
    }
};

} // namespace

SpaceCrowdingHeader::SpaceCrowdingHeader(const Research::SpaceIntelligence &space, const QString &appName,
                                         QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_verdict = new ThemedLabel(QString(), 13, QFont::Normal, PaletteRole::primary, this);
    m_verdict->setWordWrap(true);
    // Plain text keeps the label from guessing at rich text, so characters such as < appear as
    // written.
    m_verdict->setTextFormat(Qt::PlainText);
    column->addWidget(m_verdict);
    m_tileRow = new QHBoxLayout;
    m_tileRow->setSpacing(10);
    column->addLayout(m_tileRow);
    m_explanation = new ThemedLabel(QString(), 10, QFont::Normal, PaletteRole::secondary, this);
    m_explanation->setWordWrap(true);
    m_explanation->setTextFormat(Qt::PlainText);
    column->addWidget(m_explanation);
    // Comes last because setSpace() uses both labels and the tile row.
    setSpace(space, appName);
}

void SpaceCrowdingHeader::setSpace(const Research::SpaceIntelligence &space, const QString &appName)
{
    m_verdict->setText(space.verdict());
    const QList<Tile> shown = tiles(space);
    // tiles() returns at least three entries and m_tiles starts empty, so the first call builds
    // the row. Later calls with equal tiles keep the existing widgets.
    if (shown != m_tiles) {
        m_tiles = shown;
        while (QLayoutItem *item = m_tileRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const Tile &tile : std::as_const(m_tiles))
            m_tileRow->addWidget(new CrowdingTile(tile, this), 1);
    }
    const Explanation said = explanation(space, appName);
    m_explanation->setText(said.text);
    // Set along with the text, since a later analysis can switch between the attention and the
    // secondary colour.
    m_explanation->setColor(said.colour);
}

QList<SpaceCrowdingHeader::Tile> SpaceCrowdingHeader::tiles(const Research::SpaceIntelligence &space)
{
    // The matched count wins over the length of the list when it is set: with matched at 40 and 25
    // apps in the list, the tile says 40.
    const qint64 doing = space.matched.value_or(space.apps.size());
    const qint64 growing = space.growingApps().size();
    QList<Tile> shown;
    shown.append({QString::number(doing), tr("do what you do"),
                  space.considered ? tr("of ") + QString::number(*space.considered) + tr(" apps discovered")
                                   : tr("found by discovery"),
                  PaletteRole::primary});
    QString growingCaption = tr("10+ ratings a day");
    // Used when nothing grows fast enough but a fastest app exists. Without a fastest app the
    // general caption stays, even at a count of 0.
    if (growing == 0 && space.fastestApp())
        growingCaption = tr("none clear 10 ratings a day");
    // Growing rivals are coloured as bad news and, in the next tile, stalled ones as good. A count
    // of 0 here is neutral.
    shown.append({QString::number(growing), tr("are growing"), growingCaption,
                  growing > 0 ? PaletteRole::poor : PaletteRole::secondary});
    shown.append({QString::number(space.dormantApps().size()), tr("are stalled"), tr("under 1 rating a day"),
                  PaletteRole::good});
    if (const auto rank = space.ownMomentumRank())
        shown.append({QStringLiteral("#") + QString::number(*rank), tr("is where you sit"), tr("by rating growth"),
                      PaletteRole::accent});
    return shown;
}

SpaceCrowdingHeader::Explanation SpaceCrowdingHeader::explanation(const Research::SpaceIntelligence &space,
                                                                  const QString &appName)
{
    // Only a value equal to false leads to this text; otherwise the text below says that the
    // narrowing took place. The app's name is used only there.
    if (space.purposeJudged == false) {
        // Only hosted language models can run the narrowing here; there is no on-device one to offer.
        return {tr("These are apps overlapping yours by keyword and listing, not yet narrowed to the ones doing the "
                   "same job: that step needs a language model. Turn one on in Settings, Intelligence."),
                PaletteRole::attention};
    }
    return {tr("Discovered from your tracked keywords and from searches written off %1's own listing, then narrowed "
               "to the apps doing substantially the same job. An app that merely ranks near you is not counted here. "
               "Momentum is how fast each app gains ratings, which is 20 to 50 times denser than written reviews and "
               "does not let a handful of reviews outrank an app with thousands.")
                .arg(appName),
            PaletteRole::secondary};
}

} // namespace Velmora::Views
