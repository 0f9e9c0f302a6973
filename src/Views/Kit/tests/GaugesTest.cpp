/*
 * Checks how gauges, metric bars and gauge cards turn a score into colour, geometry, text and
 * pixels. The plain rules are called as static functions with boundary values. Painting is checked
 * in two ways: a counting paint device records which kinds of drawing calls arrive, and rendering
 * into an image lets two states be compared pixel by pixel. The card checks measure contrast and
 * hue of the figure under the light and dark palettes.
 */
#include "Views/Kit/GaugeCard.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/Theme.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <gtest/gtest.h>

using namespace Velmora::Views;
using R = PaletteRole;

TEST(GaugesTest, BandsChangeExactlyAtTheirBoundaries)
{
    struct Case
    {
        int value;
        R demand;
        R difficulty;
        R popularity;
    };
    // The rows come in pairs on either side of a boundary: demand changes at 20 and 50, difficulty
    // at 45 and 70, popularity at 40 and 70. Difficulty runs the other way, so a high value is
    // poor. Negative values mean not measured and give the track colour in all three; values above
    // 100 stay in the top band.
    const std::vector<Case> cases{
        {-1, R::track, R::track, R::track}, {-50, R::track, R::track, R::track},
        {0, R::poor, R::good, R::poor},     {19, R::poor, R::good, R::poor},
        {20, R::fair, R::good, R::poor},    {39, R::fair, R::good, R::poor},
        {40, R::fair, R::good, R::fair},    {44, R::fair, R::good, R::fair},
        {45, R::fair, R::fair, R::fair},    {49, R::fair, R::fair, R::fair},
        {50, R::good, R::fair, R::fair},    {69, R::good, R::fair, R::fair},
        {70, R::good, R::poor, R::good},    {100, R::good, R::poor, R::good},
        {130, R::good, R::poor, R::good},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ScoreBands::demand(c.value), c.demand) << c.value;
        EXPECT_EQ(ScoreBands::difficulty(c.value), c.difficulty) << c.value;
        EXPECT_EQ(ScoreBands::popularity(c.value), c.popularity) << c.value;
    }
}

TEST(GaugesTest, RingGeometryAndText)
{
    EXPECT_DOUBLE_EQ(RingGauge::lineWidth(20), 2.5);
    // The width is not simply proportional to the size: the share used at 60 would give 2.2 at 20,
    // less than the 2.5 expected above.
    EXPECT_NEAR(RingGauge::lineWidth(60), 6.6, 1e-9);
    EXPECT_DOUBLE_EQ(RingGauge::fillFraction(-3), 0.0);
    EXPECT_DOUBLE_EQ(RingGauge::fillFraction(0), 0.0);
    EXPECT_DOUBLE_EQ(RingGauge::fillFraction(42), 0.42);
    // The arc is capped at a full ring, but the text below still shows the real 130.
    EXPECT_DOUBLE_EQ(RingGauge::fillFraction(130), 1.0);
    EXPECT_EQ(RingGauge::centreText(130, std::nullopt), "130");
    EXPECT_EQ(RingGauge::centreText(-1, std::nullopt), "—");
    // A given text wins over both the number and the dash for an unmeasured value.
    EXPECT_EQ(RingGauge::centreText(-1, QString("n/a")), "n/a");
    EXPECT_EQ(RingGauge::centreText(55, QString("55%")), "55%");
}

namespace {

// A paint device that counts what reaches it: pictures copied, and shapes or texts drawn.
class DrawingCounter final : public QPaintDevice
{
public:
    explicit DrawingCounter(QSize size) : m_size(size) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    int pictures() const { return m_engine.pictures; }
    int drawn() const { return m_engine.drawn; }
    int texts() const { return m_engine.texts; }

protected:
    // QPainter and QWidget::render ask the device for these values. The scaled ratio must be
    // multiplied by Qt's own factor, because Qt divides it out again; the default of 96 answers
    // the dots-per-inch queries.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 96;
        }
    }

private:
    struct Engine final : QPaintEngine
    {
        // Claiming every feature keeps QPainter from emulating missing ones through other calls,
        // which would distort the counts.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // Returning false here would make QPainter::begin fail, and nothing would be counted.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        Type type() const override { return User; }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++pictures; }
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override { ++pictures; }
        // Shapes of any kind share one counter, so a test can ask for zero shapes without knowing
        // which primitive a ring would use.
        void drawPath(const QPainterPath &) override { ++drawn; }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++drawn; }
        void drawEllipse(const QRectF &) override { ++drawn; }
        void drawLines(const QLineF *, int) override { ++drawn; }
        void drawTextItem(const QPointF &, const QTextItem &) override { ++texts; }
        int pictures = 0;
        int texts = 0;
        int drawn = 0;
    };
    QSize m_size;
    // paintEngine() is const but has to hand out a non-const engine, whose counters change while
    // painting.
    mutable Engine m_engine;
};

QImage pixelsOf(RingGauge &gauge)
{
    // A new QImage has uninitialised pixels; without the fill, two renders of the same gauge could
    // differ.
    QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    gauge.render(&image);
    return image;
}

} // namespace

TEST(GaugesTest, AGaugeKeepsItsPictureUntilWhatItShowsChanges)
{
    // Without motion a new value shows in the next render, so the images compared below are final
    // states and not frames of an animation.
    Motion::setEnabled(false);
    RingGauge gauge(40, PaletteRole::good, 30);
    // Painted again around an unchanged gauge (its row repainted), it copies its picture: its
    // antialiased ring is not drawn anew, which Qt's raster engine spreads over its threads.
    for (int paint = 0; paint < 2; ++paint) {
        // A fresh counter for each pass keeps the counts per paint. The first pass also expects no
        // shapes, so even then the ring has to reach the target as part of the picture.
        DrawingCounter counter(gauge.size());
        gauge.render(&counter, QPoint(), QRegion(), QWidget::RenderFlags()); // the gauge alone, no background
        EXPECT_EQ(counter.drawn(), 0) << paint;
        EXPECT_EQ(counter.pictures(), 1) << paint;
        EXPECT_GE(counter.texts(), 1) << paint << ": the figure is text, for whatever reads a widget's text";
    }

    // Whatever it shows changes its picture: the value, the text, the colour and the palette.
    QImage last = pixelsOf(gauge);
    // Two renders with no change between them must match; otherwise the inequality checks below
    // would prove nothing.
    EXPECT_EQ(pixelsOf(gauge), last);
    const std::function<void()> changes[] = {
        [&] { gauge.setValue(75); },
        [&] { gauge.setValueText(QStringLiteral("75%")); },
        [&] { gauge.setColor(PaletteRole::poor); },
        [&] {
            // palette() returns a read-only reference, so a copy is edited and set back. Several
            // roles change at once, so the check doesn't depend on which one the gauge draws with.
            QPalette palette = gauge.palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            palette.setColor(QPalette::Text, Qt::red);
            palette.setColor(QPalette::Mid, Qt::green);
            palette.setColor(QPalette::Base, Qt::blue);
            palette.setColor(QPalette::Window, Qt::blue);
            gauge.setPalette(palette);
        },
    };
    // The changes pile up on one gauge, so each picture is compared with the one just before it,
    // not with the first.
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        const QImage now = pixelsOf(gauge);
        EXPECT_NE(now, last) << "change " << i;
        last = now;
    }
    Motion::setEnabled(true);
}

TEST(GaugesTest, FactoriesColourByBandAndSizeTheFrame)
{
    // The factories return parentless widgets through raw pointers, so the test has to own them.
    std::unique_ptr<RingGauge> gauge(RingGauge::difficulty(72, 60));
    EXPECT_EQ(gauge->size(), QSize(60, 60));
    std::unique_ptr<MetricBar> bar(MetricBar::popularity(10));
    // The number cell (27) and 8 of spacing sit in front of the 70-point bar.
    EXPECT_EQ(bar->sizeHint().width(), 27 + 8 + 70);
    // With the last argument false there is no number cell and no spacing, which leaves just the
    // 70 of the bar.
    std::unique_ptr<MetricBar> bare(new MetricBar(10, R::good, 70, false));
    EXPECT_EQ(bare->sizeHint().width(), 70);
}

TEST(GaugesTest, BarFillKeepsAStubForMeasuredZero)
{
    // On a 70 wide bar a value of 5 would fill 3.5, so it is raised to the stub of 6, and so is a
    // measured 0. Not measured (-1) gets no fill at all, and values above 100 stop at the full
    // width.
    EXPECT_DOUBLE_EQ(MetricBar::fillWidth(0, 70), 6.0);
    EXPECT_DOUBLE_EQ(MetricBar::fillWidth(5, 70), 6.0);
    EXPECT_DOUBLE_EQ(MetricBar::fillWidth(50, 70), 35.0);
    EXPECT_DOUBLE_EQ(MetricBar::fillWidth(130, 70), 70.0);
    EXPECT_DOUBLE_EQ(MetricBar::fillWidth(-1, 70), 0.0);
    EXPECT_EQ(MetricBar::valueText(-1), "—");
    EXPECT_EQ(MetricBar::valueText(130), "130");
}

// A card lays its gauge on a grey fill darker (in Light) or lighter (in Dark) than the backgrounds
// a bare text is made readable on: the figure in the band's hue still reads there at 4.5:1.
TEST(GaugesTest, TheFigureOnACardReadsOnTheCardInItsOwnHueInBothAppearances)
{
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        const bool dark = Palette::appearanceOf(palette) == Appearance::dark;
        for (const R role : {R::good, R::fair, R::poor, R::accent, R::attention}) {
            GaugeCard card(QStringLiteral("Demand"), role, 55, std::nullopt, std::nullopt, true);
            // The palette arrives after construction, so the gauge inside has to follow a palette
            // change on its card.
            card.setPalette(palette);
            const QColor figure = card.gauge()->figureColour();
            EXPECT_GE(Palette::contrastRatio(figure, GaugeCard::cardColour(palette)), 4.5)
                << (dark ? "dark" : "light") << " role " << int(role);
            // Lightness may move to reach the contrast, but the hue may not. Hue runs from 0 to 1
            // here, so 0.01 allows 3.6 degrees.
            EXPECT_NEAR(figure.hslHueF(), Palette::color(role, palette).hslHueF(), 0.01) << dark << " role " << int(role);
        }
        // Not measured: the dash in the secondary colour, as on a bare gauge.
        GaugeCard unmeasured(QStringLiteral("Popularity"), R::track, -1);
        unmeasured.setPalette(palette);
        EXPECT_EQ(unmeasured.gauge()->figureColour(), Palette::secondary(palette));
    }
    // A bare gauge keeps the colour made for the text backgrounds.
    RingGauge bare(55, R::good, 38);
    bare.setPalette(Theme::lightPalette());
    EXPECT_EQ(bare.figureColour(), Palette::text(R::good, Theme::lightPalette()));
}
