// Renders every kit component, in the light and the dark appearance, to PNG
// files for review: velmora-gallery [output folder] (default ./gallery).

#include "Views/Kit/AppIconView.h"
#include "Views/Kit/AppLogoMark.h"
#include "Views/Kit/AppRatingBadge.h"
#include "Views/Kit/AppRatingButton.h"
#include "Views/Kit/ConfidenceDot.h"
#include "Views/Kit/FeatureRequestRow.h"
#include "Views/Kit/GaugeCard.h"
#include "Views/Kit/GrowthMark.h"
#include "Views/Kit/InfoDot.h"
#include "Views/Kit/InfoLabel.h"
#include "Views/Kit/LoadingStatusLabel.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/MonetizationMixBar.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/SelectableKeywordRow.h"
#include "Views/Kit/StorefrontGrid.h"
#include "Views/Kit/TableLoadingBar.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceMenuLabel.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

using namespace Velmora::Views;
using Velmora::Model::Country;

namespace {

// File addresses of the two test icons. main() fills them before it builds a sheet, and the files
// live in its temporary folder.
QString g_iconUrl;
QString g_wideIconUrl;

// A sheet: a titled column of captioned rows of components.
class Sheet final
{
public:
    // The root has no parent and this class does not delete it. The Sheet object is gone when a
    // builder returns; the widget lives on and render() deletes it.
    explicit Sheet(const QString &title) : m_root(new QWidget)
    {
        // Makes the root paint its palette's background, so the picture shows the light or dark
        // page behind the components.
        m_root->setAutoFillBackground(true);
        m_layout = new QVBoxLayout(m_root);
        m_layout->setContentsMargins(20, 16, 20, 20);
        m_layout->setSpacing(12);
        auto *heading = new QLabel(title);
        heading->setFont(Typography::systemFont(15, QFont::Bold));
        m_layout->addWidget(heading);
    }
    QWidget *root() const { return m_root; }

    // One captioned row; the widgets sit side by side, 16 apart.
    void row(const QString &caption, const QList<QWidget *> &widgets, bool stretch = true)
    {
        // Created without a parent; adding it to the layout below makes the root its owner, and
        // the widgets of the row follow in the same way.
        auto *line = new QWidget;
        auto *h = new QHBoxLayout(line);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(16);
        auto *label = new QLabel(caption);
        label->setFont(Typography::systemFont(11));
        // One width for the captions, so the components of different rows start at the same x.
        label->setFixedWidth(190);
        label->setWordWrap(true);
        QPalette pal = label->palette();
        // The colour is fixed here from the application's palette. A sheet must therefore be built
        // after the appearance is applied, not kept for both.
        pal.setColor(QPalette::WindowText, Palette::mutedText(QApplication::palette()));
        label->setPalette(pal);
        h->addWidget(label, 0, Qt::AlignVCenter);
        for (QWidget *w : widgets)
            h->addWidget(w, 0, Qt::AlignVCenter);
        // Takes up the spare width, so the components stay together at the left instead of being
        // spread over the line.
        if (stretch)
            h->addStretch(1);
        m_layout->addWidget(line);
    }
    // A full-width block under a caption.
    void block(const QString &caption, QWidget *widget)
    {
        // The caption stands above and not beside, which leaves the sheet's full width to the
        // widget.
        auto *label = new QLabel(caption);
        label->setFont(Typography::systemFont(11));
        m_layout->addWidget(label);
        m_layout->addWidget(widget);
    }

private:
    QWidget *m_root;
    QVBoxLayout *m_layout;
};

// Hands the widget back, so it can be wrapped in place inside a row's list.
QWidget *fixedWidth(QWidget *w, int width)
{
    w->setFixedWidth(width);
    return w;
}

// Puts several widgets under each other as one, for use where a single widget is expected. The
// fixed width decides where long texts in the rows wrap.
QWidget *stack(const QList<QWidget *> &widgets, int width, int spacing = 0)
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    for (QWidget *w : widgets)
        v->addWidget(w);
    box->setFixedWidth(width);
    return box;
}

QWidget *paletteSheet()
{
    Sheet sheet(QStringLiteral("Palette"));
    const QList<std::pair<QString, PaletteRole>> roles{
        {QStringLiteral("accent"), PaletteRole::accent}, {QStringLiteral("attention"), PaletteRole::attention},
        {QStringLiteral("good"), PaletteRole::good},     {QStringLiteral("fair"), PaletteRole::fair},
        {QStringLiteral("poor"), PaletteRole::poor},     {QStringLiteral("track"), PaletteRole::track},
        {QStringLiteral("subtleFill"), PaletteRole::subtleFill},
        {QStringLiteral("mutedText"), PaletteRole::mutedText},
        {QStringLiteral("gold"), PaletteRole::gold},     {QStringLiteral("silver"), PaletteRole::silver},
        {QStringLiteral("bronze"), PaletteRole::bronze},
    };
    QList<QWidget *> swatches;
    for (const auto &[name, role] : roles) {
        auto *swatch = new QLabel(name);
        swatch->setFixedSize(72, 48);
        swatch->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        swatch->setFont(Typography::systemFont(9));
        // Resolved against the current application palette, so the light and the dark sheet show
        // different values where a role has them.
        const QColor c = Palette::color(role, QApplication::palette());
        // Red, green and blue go in as 0 to 255, the alpha as a fraction from 0 to 1, so a
        // translucent role lets the page show through.
        swatch->setStyleSheet(QStringLiteral("background: rgba(%1,%2,%3,%4); border-radius: 6px;")
                                  .arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF()));
        swatches << swatch;
    }
    sheet.row(QStringLiteral("the eleven members"), swatches.mid(0, 6));
    // The eleven swatches are split six and five. The empty caption still takes its 190 pixels,
    // which lines this row up with the one above.
    sheet.row(QString(), swatches.mid(6));
    return sheet.root();
}

QWidget *iconSheet()
{
    Sheet sheet(QStringLiteral("AppIconView and AppLogoMark"));
    // The first name has leading spaces before its letter, the last is nothing but white space and
    // counts as having no letter.
    sheet.row(QStringLiteral("empty url: letter tile (\"  tally\"), grey tile (none, blank)"),
              {new AppIconView(QString(), 48, 11, QStringLiteral("  tally")),
               new AppIconView(QString(), 48, 11, std::nullopt),
               new AppIconView(QString(), 48, 11, QStringLiteral(" \t "))});
    // The wide image is 400 by 200. Scaled to the tile's height of 64 it would be 128 wide, so
    // filling the square crops away half of its width.
    sheet.row(QStringLiteral("loaded (square, and wide image cropped to fill), 64/14 and 32/7"),
              {new AppIconView(g_iconUrl, 64, 14, QStringLiteral("Icon")),
               new AppIconView(g_wideIconUrl, 64, 14, QStringLiteral("Wide")),
               new AppIconView(g_iconUrl, 32, 7, QStringLiteral("Icon"))});
    // Two ways to fail: a well-formed address with no file behind it, and a text that is no
    // address. The second name begins with a letter whose upper case is two letters, an edge case
    // for a letter tile.
    sheet.row(QStringLiteral("failed load (bad address): placeholder"),
              {new AppIconView(QStringLiteral("file:///nonexistent/icon.png"), 48, 11, QStringLiteral("Nope")),
               new AppIconView(QStringLiteral("not a url"), 48, 11, QStringLiteral("ßeta"))});
    sheet.row(QStringLiteral("AppLogoMark 20, 32, 64"), {new AppLogoMark(20), new AppLogoMark(32), new AppLogoMark(64)});
    return sheet.root();
}

QWidget *ratingSheet()
{
    Sheet sheet(QStringLiteral("AppRatingBadge and AppRatingButton"));
    using S = AppRatingScore;
    // Score and band are passed as a pair written out by hand; nothing here derives one from the
    // other.
    sheet.row(QStringLiteral("badge: 0 invisible, 35 established, 62 strong, 100 leading"),
              {new AppRatingBadge(S{0, RatingBand::invisible}, AppRatingBadge::Size::regular, false),
               new AppRatingBadge(S{35, RatingBand::established}, AppRatingBadge::Size::regular, false),
               new AppRatingBadge(S{62, RatingBand::strong}, AppRatingBadge::Size::regular, false),
               new AppRatingBadge(S{100, RatingBand::leading}, AppRatingBadge::Size::regular, false)});
    // Neither badge has a score, so the last flag is the whole difference between not measured and
    // building.
    sheet.row(QStringLiteral("badge: not measured, building"),
              {new AppRatingBadge(std::nullopt, AppRatingBadge::Size::regular, false),
               new AppRatingBadge(std::nullopt, AppRatingBadge::Size::regular, true)});
    sheet.row(QStringLiteral("button: 78 leading, 20 emerging"),
              {new AppRatingButton(S{78, RatingBand::leading}, false, {}),
               new AppRatingButton(S{20, RatingBand::emerging}, false, {})});
    // The last button has both a score and the flag set: an earlier result while a new one is
    // being made.
    sheet.row(QStringLiteral("button: not measured, measuring, result while building"),
              {new AppRatingButton(std::nullopt, false, {}), new AppRatingButton(std::nullopt, true, {}),
               new AppRatingButton(S{48, RatingBand::established}, true, {})});
    return sheet.root();
}

QWidget *confidenceSheet()
{
    Sheet sheet(QStringLiteral("ConfidenceDot, GaugeCard, FeatureRequestRow"));
    // 3 and -1 lie on either side of the 0 to 2 range and show how a dot treats a level outside
    // it.
    sheet.row(QStringLiteral("dots 2, 1, 0, 3, -1 at 8 and 12"),
              {new ConfidenceDot(2, 8), new ConfidenceDot(1, 8), new ConfidenceDot(0, 8), new ConfidenceDot(3, 8),
               new ConfidenceDot(-1, 8), new ConfidenceDot(2, 12), new ConfidenceDot(0, 12)});
    // A card would otherwise take the width its own texts ask for; the fixed width makes the three
    // comparable. The last one passes -1 for a value that was not measured.
    sheet.row(QStringLiteral("GaugeCard regular: caption; no caption; not measured"),
              {fixedWidth(new GaugeCard(QStringLiteral("Demand"), PaletteRole::good, 72, std::nullopt,
                                        QStringLiteral("Strong demand")), 220),
               fixedWidth(new GaugeCard(QStringLiteral("Difficulty"), PaletteRole::fair, 55), 220),
               fixedWidth(new GaugeCard(QStringLiteral("Popularity"), PaletteRole::track, -1, std::nullopt,
                                        QStringLiteral("Not measured")), 220)});
    // At 180 the long label does not fit, which is what brings out the shrinking and truncating.
    // The middle card passes its own text, "40%", in place of the plain number.
    sheet.row(QStringLiteral("GaugeCard compact; valueText; long label shrinks then truncates"),
              {fixedWidth(new GaugeCard(QStringLiteral("Demand"), PaletteRole::poor, 12, std::nullopt,
                                        QStringLiteral("Quiet"), true), 180),
               fixedWidth(new GaugeCard(QStringLiteral("Paid split"), PaletteRole::accent, 40, QStringLiteral("40%"),
                                        QStringLiteral("Medium"), true), 180),
               fixedWidth(new GaugeCard(QStringLiteral("A very long label for a small card"), PaletteRole::good, 90,
                                        std::nullopt, QStringLiteral("And a long caption too"), true), 180)});
    // A fixed moment, handed to each row as well, so the ages come out the same whenever the
    // gallery is run: one day, 15 days, three hours and 40 days.
    const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(12, 0));
    auto *rows = stack({new FeatureRequestRow({QStringLiteral("Please add an export to CSV so I can share my budget."),
                                               QStringLiteral("Budget Buddy"), 4, now.addDays(-1)}, nullptr, now),
                        new FeatureRequestRow({QStringLiteral("The app keeps crashing when I open the calendar view "
                                                              "after the last update, and the sync with my other "
                                                              "devices has stopped working entirely since then."),
                                               QStringLiteral("Day Planner Pro"), 1, now.addDays(-15)}, nullptr, now),
                        new FeatureRequestRow({QStringLiteral("Dark mode, please."), QStringLiteral("Notely"), 0,
                                               now.addSecs(-3 * 3600)}, nullptr, now),
                        new FeatureRequestRow({QStringLiteral("Five stars but needs widgets."), QStringLiteral("Tally"),
                                               7, now.addDays(-40)}, nullptr, now)},
                       520);
    // Ratings 0 and 7 lie outside one to five stars and show how a row treats them.
    sheet.block(QStringLiteral("FeatureRequestRow: 4 stars yesterday; long wrapping 1 star; 0 stars; rating 7"), rows);
    return sheet.root();
}

QWidget *growthSheet()
{
    Sheet sheet(QStringLiteral("GrowthMark"));
    // 0.459 stands beside 0.46 so that a change of drawing at that point can be seen between two
    // neighbours.
    sheet.row(QStringLiteral("growth 0, 0.3, 0.46, 0.459, 0.75, 1 (size 80)"),
              {new GrowthMark(0, 80, false), new GrowthMark(0.3, 80, false), new GrowthMark(0.46, 80, false),
               new GrowthMark(0.459, 80, false), new GrowthMark(0.75, 80, false), new GrowthMark(1, 80, false)});
    // 1.3 is above the full growth of 1 and shows how the mark handles a value past its range.
    sheet.row(QStringLiteral("with potential: 0, 0.5 at 80; 0.6 at 160; 1.3 at 40"),
              {new GrowthMark(0, 80, true), new GrowthMark(0.5, 80, true), new GrowthMark(0.6, 160, true),
               new GrowthMark(1.3, 40, true)});
    return sheet.root();
}

QWidget *infoSheet()
{
    Sheet sheet(QStringLiteral("InfoLabel, InfoDot and its popover"));
    sheet.row(QStringLiteral("title only; help; sort ascending; help + descending"),
              {new InfoLabel(QStringLiteral("Keyword")),
               new InfoLabel(QStringLiteral("Pop"), QStringLiteral("Popularity"),
                             QStringLiteral("How often people search for this phrase.")),
               new InfoLabel(QStringLiteral("Diff"), std::nullopt, std::nullopt, InfoLabel::SortState::ascending),
               new InfoLabel(QStringLiteral("Position"), std::nullopt, QStringLiteral("Where your app ranks."),
                             InfoLabel::SortState::descending)});
    auto *shown = new InfoDot(QStringLiteral("Demand"), QStringLiteral("x"));
    // A mark for render(), which looks for this property and sends the dot an enter event. It
    // cannot be done here, as the sheet is not shown yet.
    shown->setProperty("galleryShown", true);
    sheet.row(QStringLiteral("InfoDot off; on (hovered)"), {new InfoDot(QStringLiteral("a"), QStringLiteral("b")), shown});
    // The body is put on the sheet as a plain widget. grab() takes in the sheet and its children,
    // so a popover in a window of its own would be missing from the picture.
    sheet.row(QStringLiteral("InfoTooltip (popover body), 250 wide"),
              {InfoDot::createTooltip(QStringLiteral("Estimated Revenue"),
                                      QStringLiteral("What the apps ranking for this phrase earn in a month, "
                                                     "summed from their estimated downloads and prices. Treat "
                                                     "it as a guide, not an exact figure."))});
    return sheet.root();
}

QWidget *gaugeSheet()
{
    Sheet sheet(QStringLiteral("RingGauge and MetricBar"));
    // Values come in neighbouring pairs, 19 and 20, 49 and 50, so a change of colour between them
    // shows side by side. The next row does the same for difficulty and popularity.
    sheet.row(QStringLiteral("demand 19, 20, 49, 50, -1; size 40"),
              {RingGauge::demand(19, 40), RingGauge::demand(20, 40), RingGauge::demand(49, 40),
               RingGauge::demand(50, 40), RingGauge::demand(-1, 40)});
    sheet.row(QStringLiteral("difficulty 44, 45, 69, 70; popularity 39, 40, 70"),
              {RingGauge::difficulty(44, 40), RingGauge::difficulty(45, 40), RingGauge::difficulty(69, 40),
               RingGauge::difficulty(70, 40), RingGauge::popularity(39, 40), RingGauge::popularity(40, 40),
               RingGauge::popularity(70, 40)});
    // 130 is more than a full ring and -5 less than an empty one; the last gauge also brings its
    // own text in place of a number.
    sheet.row(QStringLiteral("sizes 20, 60; value 130; 0; negative with valueText"),
              {RingGauge::demand(64, 20), RingGauge::demand(64, 60), RingGauge::demand(130, 48),
               RingGauge::demand(0, 48), new RingGauge(-5, PaletteRole::accent, 48, QStringLiteral("n/a"))});
    sheet.row(QStringLiteral("MetricBar demand 0, 35, 80, -1"),
              {MetricBar::demand(0), MetricBar::demand(35), MetricBar::demand(80), MetricBar::demand(-1)});
    sheet.row(QStringLiteral("difficulty 30, popularity 75, value 130, no number"),
              {MetricBar::difficulty(30), MetricBar::popularity(75), MetricBar::popularity(130),
               new MetricBar(50, PaletteRole::accent, 70, false)});
    // A row leaves its spare width to the trailing stretch, so the bar needs this fixed 300 to
    // have something to fill.
    sheet.row(QStringLiteral("no bar width: stretches (300 offered)"),
              {fixedWidth(new MetricBar(60, PaletteRole::good, std::nullopt, true), 300)});
    return sheet.root();
}

QWidget *moneySheet()
{
    Sheet sheet(QStringLiteral("RevenueCell, DownloadsCell, MonetizationMixBar"));
    const auto usd = Velmora::Model::Currency::ofStorefront(QStringLiteral("us"));
    // In order: revenue, downloads, whether there are apps to estimate from, and the currency.
    const MonetizationFigures rich{12'300, 4'200, true, usd};
    const MonetizationFigures big{2'500'000, 12'345, true, usd};
    // This record and the next hold no amounts, so their currency is left at its default; they
    // differ in the flag for apps alone.
    const MonetizationFigures none{std::nullopt, std::nullopt, true, {}};
    const MonetizationFigures empty{std::nullopt, std::nullopt, false, {}};
    // A record without amounts is not the same as no record. With std::nullopt in place of the
    // record, the flag beside it tells computing from nothing.
    sheet.row(QStringLiteral("revenue: 12,300; 2.5M; no estimate with apps; without apps; computing; nothing"),
              {new RevenueCell(rich, false), new RevenueCell(big, false), new RevenueCell(none, true),
               new RevenueCell(empty, false), new RevenueCell(std::nullopt, true), new RevenueCell(std::nullopt, false)});
    sheet.row(QStringLiteral("downloads: 4,200; 12,345; no estimate computing; no estimate; nothing"),
              {new DownloadsCell(rich, false), new DownloadsCell(big, false), new DownloadsCell(none, true),
               new DownloadsCell(none, false), new DownloadsCell(std::nullopt, false)});
    using B = BusinessModel;
    // 99 free and one paid make the paid share one percent: 3.6 of the 360 points, below the
    // minimum of 8 that the row is there to show.
    QList<B> many(99, B::free);
    many << B::paid;
    // The two subscriptions do not stand next to each other in the list, so the picture shows
    // whether they are gathered into one part.
    sheet.row(QStringLiteral("mix: 2 subscription + 1 free"),
              {fixedWidth(new MonetizationMixBar({B::subscription, B::free, B::subscription}), 360)});
    // Eight apps: three free, two freemium, one paid, two subscription. Apart from gaps that makes
    // 135, 90, 45 and 90 of the 360 points.
    sheet.row(QStringLiteral("mix: all four models"),
              {fixedWidth(new MonetizationMixBar({B::free, B::freemium, B::paid, B::subscription, B::subscription,
                                                  B::freemium, B::free, B::free}), 360)});
    sheet.row(QStringLiteral("mix: 1 paid of 100 (8-point minimum); empty list"),
              {fixedWidth(new MonetizationMixBar(many), 360), fixedWidth(new MonetizationMixBar({}), 120)});
    return sheet.root();
}

QWidget *positionSheet()
{
    Sheet sheet(QStringLiteral("PositionBadge and RankingIconsRow"));
    // Positions 1 to 3 are within the threshold, 4 and 27 beyond it; 0 is no rank at all.
    sheet.row(QStringLiteral("threshold 3: positions 1, 2, 3, 4, 27, 0"),
              {new PositionBadge(1, 3), new PositionBadge(2, 3), new PositionBadge(3, 3), new PositionBadge(4, 3),
               new PositionBadge(27, 3), new PositionBadge(0, 3)});
    // With threshold 0 even position 1 is outside, and -4 is a position below the range.
    sheet.row(QStringLiteral("threshold 1: 1, 2; threshold 0: 1; position -4"),
              {new PositionBadge(1, 1), new PositionBadge(2, 1), new PositionBadge(1, 0), new PositionBadge(-4, 3)});
    // Two of the five addresses are empty, so the row also shows what stands in for an icon that
    // cannot be loaded.
    const QStringList five{g_iconUrl, QString(), g_wideIconUrl, g_iconUrl, QString()};
    // A total of 42 leaves 37 apps beyond the five icons. In the next row a total of 5 leaves
    // none, and with no icons the whole 12 remain.
    sheet.row(QStringLiteral("five icons, total 42"), {new RankingIconsRow(five, 42, 22)});
    sheet.row(QStringLiteral("five icons, total 5; no icons, total 12"),
              {new RankingIconsRow(five, 5, 22), new RankingIconsRow({}, 12, 22)});
    return sheet.root();
}

QWidget *rowSheet()
{
    Sheet sheet(QStringLiteral("SelectableKeywordRow and TagChip"));
    auto *hovered = new SelectableKeywordRow(QStringLiteral("habit tracker widget"), std::nullopt, QStringLiteral("12"),
                                             std::nullopt, false, {});
    // Read by render(), which sends this row an enter event once the sheet is shown. The row is
    // built apart from the others because the property has to be set on it.
    hovered->setProperty("galleryHover", true);
    // The third row has a text for its detail but no detail, so "ignored" should not appear in the
    // picture.
    auto *rows = stack({new SelectableKeywordRow(QStringLiteral("budget planner"), QStringLiteral("chart.bar.fill"),
                                                 QStringLiteral("12,500"), QStringLiteral("Searches a month"), true, {}),
                        new SelectableKeywordRow(QStringLiteral("expense tracker"), std::nullopt, QStringLiteral("48"),
                                                 std::nullopt, false, {}),
                        new SelectableKeywordRow(QStringLiteral("money manager"), QStringLiteral("star"), std::nullopt,
                                                 QStringLiteral("ignored"), false, {}),
                        hovered},
                       460);
    sheet.block(QStringLiteral("selected with icon + detail; unselected; no detail; hovered"), rows);
    // Of the two removable chips one has a handler that does nothing and the other has none, to
    // compare their look.
    sheet.row(QStringLiteral("chips: accent, poor removable, fair, long tag"),
              {new TagChip(QStringLiteral("core"), PaletteRole::accent, false),
               new TagChip(QStringLiteral("competitor"), PaletteRole::poor, true, [] {}),
               new TagChip(QStringLiteral("seasonal"), PaletteRole::fair, true),
               new TagChip(QStringLiteral("a long tag that stays on one line"), PaletteRole::good, false)});
    return sheet.root();
}

QWidget *controlsSheet()
{
    Sheet sheet(QStringLiteral("Workspace controls"));
    auto *narrow = new WorkspaceMenuLabel(QStringLiteral("A very long chart category title that truncates"),
                                          QStringLiteral("square.grid.2x2"));
    // Narrower than the title needs, which forces the truncation.
    narrow->setFixedWidth(180);
    sheet.row(QStringLiteral("menu labels; long title truncated at 180"),
              {new WorkspaceMenuLabel(QStringLiteral("Top Free"), QStringLiteral("chart.bar.fill")),
               new WorkspaceMenuLabel(QStringLiteral("United States"), QStringLiteral("globe")), narrow});
    const QList<WorkspaceSegmentedControl::Option> three{{1, QStringLiteral("Charts")},
                                                         {2, QStringLiteral("Trending")},
                                                         {3, QStringLiteral("New")}};
    // The second control is given 9, which is no option's value, so no segment is chosen.
    sheet.row(QStringLiteral("segmented 240: second selected; none selected"),
              {new WorkspaceSegmentedControl(three, 2, 240), new WorkspaceSegmentedControl(three, 9, 240)});
    // Two options share the value 1, which is also the selected one; the picture shows how the
    // control settles that.
    sheet.row(QStringLiteral("segmented 300: the same value twice"),
              {new WorkspaceSegmentedControl({{1, QStringLiteral("One")}, {1, QStringLiteral("Also one")},
                                              {2, QStringLiteral("Two")}}, 1, 300)});
    sheet.row(QStringLiteral("LoadingStatusLabel"), {new LoadingStatusLabel(QStringLiteral("Loading suggestions…"))});
    // Total 0 has no fraction to show, 3 of 12 is a quarter and 12 of 12 the full bar.
    sheet.block(QStringLiteral("TableLoadingBar: total 0; 3 of 12; 12 of 12"),
                stack({new TableLoadingBar(QStringLiteral("Refreshing keywords…"), 0, 0),
                       new TableLoadingBar(QStringLiteral("Refreshing 12 keywords…"), 3, 12),
                       new TableLoadingBar(QStringLiteral("Refreshing 12 keywords…"), 12, 12)},
                      560, 8));
    return sheet.root();
}

// The query reaches the grid untrimmed, as a user might type it. Germany stays the chosen
// storefront whatever the query: "  DE " leaves its card among the matches, "zz " leaves none.
QWidget *storefrontSheet(const QString &query, const QString &title)
{
    Sheet sheet(title);
    auto *grid = new StorefrontGrid(Country::lookup(QStringLiteral("de")), 260);
    grid->setFixedWidth(560);
    grid->setQuery(query);
    sheet.block(query.isEmpty() ? QStringLiteral("empty query, Germany chosen")
                                : QStringLiteral("query \"%1\"").arg(query),
                grid);
    return sheet.root();
}

// Lets icon loads from local files finish before grabbing.
void settle()
{
    // Runs the event loop instead of sleeping, because loads and layout need their events
    // delivered. The wait is a fixed 300 milliseconds and does not ask whether the loads are done.
    QEventLoop loop;
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
}

// Takes over the sheet: it is shown, grabbed, saved and deleted here, so the caller must not use
// it afterwards. The result tells whether the picture was written.
bool render(QWidget *sheet, const QString &path)
{
    // The sheet goes through showing, with layout and show events, without a window appearing on
    // the screen.
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    // Not adjustSize(): it caps the size at a share of the (small) offscreen screen.
    sheet->resize(sheet->sizeHint().expandedTo(sheet->minimumSizeHint()));
    sheet->show();
    settle();
    // Hover and popover states drawn as they look under the pointer.
    for (auto *dot : sheet->findChildren<InfoDot *>())
        if (dot->property("galleryShown").toBool()) {
            // Sent by hand, as no pointer is there to enter the dot. The event goes straight to
            // the widget, so the position just has to be a plausible one.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(dot, &enter);
        }
    for (auto *row : sheet->findChildren<SelectableKeywordRow *>())
        if (row->property("galleryHover").toBool()) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(row, &enter);
        }
    // Measured again, because loaded icons and hover states may have changed the size the sheet
    // asks for since the first time.
    sheet->resize(sheet->sizeHint().expandedTo(sheet->minimumSizeHint()));
    // grab() works in device pixels: at the default scale factor of 2, a sheet 600 wide gives a
    // picture 1200 wide.
    const bool ok = sheet->grab().save(path);
    // Popovers opened for the picture are closed before the sheet and its dots are deleted.
    for (auto *dot : sheet->findChildren<InfoDot *>())
        dot->setShown(false);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    delete sheet;
    return ok;
}

// Draws a test icon and returns its address as a file URL, the form the icon views are given. The
// folder must exist and outlive the loads.
QString makeIcon(const QString &dir, const QString &name, QSize size, QColor a, QColor b)
{
    QImage img(size, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    // A new QImage holds undefined pixels; this fill covers them all, and both colours passed in
    // are opaque.
    p.fillRect(img.rect(), g);
    p.setPen(QPen(Qt::white, size.height() / 12.0));
    p.setBrush(Qt::NoBrush);
    // The ring is measured by the height alone, so it stays a circle in the wide image. At 400 by
    // 200 its radius is 56 around the middle, well inside the 200 by 200 square left after
    // cropping.
    p.drawEllipse(QPointF(size.width() / 2.0, size.height() / 2.0), size.height() * 0.28, size.height() * 0.28);
    p.end();
    const QString path = dir + QLatin1Char('/') + name;
    img.save(path);
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before QApplication is created, which reads it. A factor given by the caller
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    Theme::install();
    // Without this a grab could catch a component halfway through an animation.
    Motion::setEnabled(false);
    // Numbers and dates are then written alike on different machines, such as 12,300 with a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath() + QStringLiteral("/gallery");
    // Makes missing parent folders too, and an existing folder is no error.
    QDir().mkpath(out);
    // Deletes the folder with its icons when main() returns, so it must stay in scope until the
    // last sheet is rendered.
    QTemporaryDir scratch;
    g_iconUrl = makeIcon(scratch.path(), QStringLiteral("icon.png"), {256, 256}, QColor(255, 120, 80), QColor(200, 40, 120));
    g_wideIconUrl = makeIcon(scratch.path(), QStringLiteral("wide.png"), {400, 200}, QColor(60, 140, 255), QColor(20, 200, 160));

    // Holds functions and not widgets: a sheet is built anew for each appearance, since render()
    // deletes it and its colours are fixed while it is built.
    const QList<std::pair<QString, std::function<QWidget *()>>> sheets{
        {QStringLiteral("palette"), paletteSheet},
        {QStringLiteral("app-icon"), iconSheet},
        {QStringLiteral("app-rating"), ratingSheet},
        {QStringLiteral("confidence-gauge-card-requests"), confidenceSheet},
        {QStringLiteral("growth-mark"), growthSheet},
        {QStringLiteral("info-label"), infoSheet},
        {QStringLiteral("gauges"), gaugeSheet},
        {QStringLiteral("money"), moneySheet},
        {QStringLiteral("position-ranking"), positionSheet},
        {QStringLiteral("rows-chips"), rowSheet},
        {QStringLiteral("controls"), controlsSheet},
        {QStringLiteral("storefront-grid"), [] { return storefrontSheet(QString(), QStringLiteral("StorefrontGrid")); }},
        {QStringLiteral("storefront-grid-de"), [] { return storefrontSheet(QStringLiteral("  DE "), QStringLiteral("StorefrontGrid")); }},
        {QStringLiteral("storefront-grid-zz"), [] { return storefrontSheet(QStringLiteral("zz "), QStringLiteral("StorefrontGrid")); }},
    };
    bool ok = true;
    // 14 sheets in two appearances make 28 pictures, named like "palette-light.png". The
    // appearance is applied before the sheets of its round are built.
    for (const char *appearance : {"light", "dark"}) {
        Theme::applyAppearance(QLatin1String(appearance));
        // render() stands on the left of the &&, so a failed sheet does not keep the later ones
        // from being drawn, and one failure still holds to the end.
        for (const auto &[name, build] : sheets)
            ok = render(build(), out + QLatin1Char('/') + name + QLatin1Char('-') + QLatin1String(appearance)
                                     + QStringLiteral(".png"))
                 && ok;
    }
    // A script can tell from the exit code that at least one picture was not written.
    return ok ? 0 : 1;
}
