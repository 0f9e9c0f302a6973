/*
 * Builds small widget screens with known faults, runs the audit on them and compares what it
 * reports with what was planted. Findings are flattened to strings, so a whole result can be
 * compared at once and a surplus finding fails a test as surely as a missing one. The colour
 * checks work on a shown screen and a picture grabbed from it, so a test lays out and shows its
 * widgets before it grabs. Object names matter throughout, because the paths in the findings are
 * built from them. Names of missing symbols are remembered outside the screen, so the test that
 * counts them clears that record before and after.
 */
#include "Views/Kit/Palette.h"
#include "Views/Kit/SymbolAudit.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Theme.h"
#include "Views/Kit/audit/ScreenAudit.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora::Views;

namespace {

// Joins a finding to "check:path:text" and keeps the order of the findings. One without text still
// ends in the second colon, as in "overlap:screen/tagFilter:".
QStringList checksOf(const QList<ScreenAudit::Finding> &found)
{
    QStringList checks;
    for (const ScreenAudit::Finding &f : found)
        checks.append(f.check + QLatin1Char(':') + f.path + QLatin1Char(':') + f.text);
    return checks;
}

// A widget that draws a symbol, as the kit's symbol views do.
class SymbolView final : public QWidget
{
public:
    SymbolView(const QString &name, QWidget *parent) : QWidget(parent), m_name(name) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The name is handed over at paint time, so a missing symbol can be noted only once the
        // view has been shown or grabbed.
        Symbols::draw(p, rect(), m_name, 14, Qt::black);
    }

private:
    QString m_name;
};

// A chip that paints its own text on its own fill, as the kit's figure chips do.
class PaintedChip final : public QWidget
{
public:
    PaintedChip(const QString &text, QColor fill, QColor ink, QWidget *parent)
        : QWidget(parent), m_text(text), m_fill(fill), m_ink(ink)
    {
        // The fixed width gives the overlap test its numbers: a chip moved to x = 4 covers 4 to
        // 93.
        setFixedSize(90, 24);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // No pen for the fill, or the rounded shape would get an outline; the ink is set
        // afterwards, for the text alone.
        p.setPen(Qt::NoPen);
        p.setBrush(m_fill);
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setPen(m_ink);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
    QColor m_fill;
    QColor m_ink;
};

// The screen of the painted-text tests, in Light, with a column for its parts.
QVBoxLayout *lightScreen(QWidget &screen)
{
    Theme::applyAppearance("light");
    // This name is the first part of the paths the tests expect, such as "screen/label".
    screen.setObjectName("screen");
    screen.resize(300, 200);
    // The screen owns the layout. A test that places its widgets by hand can leave the returned
    // pointer unused.
    return new QVBoxLayout(&screen);
}

} // namespace

// Splits the work between two checks: text painted by a widget belongs to paintedContrast(), a
// label's text to contrast(), and neither may report the other's.
TEST(ScreenAuditTest, TextAWidgetPaintsItselfIsJudgedOnTheFillItIsPaintedOn)
{
    QWidget screen;
    QVBoxLayout *column = lightScreen(screen);
    const QColor beige(0xf7, 0xec, 0xd2);
    struct Case {
        const char *name;
        const char *text;
        QColor fill;
        QColor ink;
        bool unreadable;
    };
    // The faint ink on beige has a contrast of about 1.5 to 1. The translucent ink is black at 40
    // of 255, which over white comes out as a grey of 215, about 1.4 to 1; judged without its
    // alpha it would pass as black on white.
    const Case cases[] = {
        {"faint", "Medium", beige, QColor(0xe8, 0xc0, 0x6a), true},
        {"dark", "Medium", beige, QColor(0x6b, 0x4a, 0x00), false},
        // Light text on a dark fill of the same page: judged on its own fill, not the page's.
        {"inverse", "High", QColor(0x20, 0x60, 0x40), Qt::white, false},
        {"translucent", "Low", Qt::white, QColor(0, 0, 0, 40), true},
    };
    for (const Case &c : cases) {
        auto *chip = new PaintedChip(QLatin1String(c.text), c.fill, c.ink, &screen);
        chip->setObjectName(QLatin1String(c.name));
        column->addWidget(chip);
    }
    // A label's text is judged by its palette already: it is not reported twice.
    auto *label = new QLabel(QStringLiteral("Faint label"), &screen);
    label->setObjectName("label");
    QPalette faint = label->palette();
    faint.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    label->setPalette(faint);
    column->addWidget(label);
    // Faint text hidden under an opaque panel is not what the user reads.
    auto *hidden = new PaintedChip(QStringLiteral("Hidden"), beige, QColor(0xe8, 0xc0, 0x6a), &screen);
    // Both chips are 90 by 24 and stand at the same point outside the column. A later sibling is
    // stacked above an earlier one, so Cover lies over Hidden's text.
    hidden->move(200, 10);
    auto *cover = new PaintedChip(QStringLiteral("Cover"), Qt::white, Qt::black, &screen);
    cover->move(200, 10);
    screen.show();
    QCoreApplication::processEvents();

    const QList<ScreenAudit::PaintedText> runs = ScreenAudit::paintedTexts(&screen);
    // Two chips paint "Medium"; the search takes the first run, which is the faint chip's as it
    // was added first.
    const auto faintRun = std::find_if(runs.begin(), runs.end(),
                                       [](const ScreenAudit::PaintedText &run) { return run.text == QStringLiteral("Medium"); });
    // Stops the test here when nothing was found, since the next lines dereference the iterator.
    ASSERT_NE(faintRun, runs.end());
    EXPECT_EQ(faintRun->colour, QColor(0xe8, 0xc0, 0x6a));
    // geometry() is in the coordinates of the chip's parent, the screen, so this also checks that
    // a run's rectangle is given in the screen's coordinates.
    EXPECT_TRUE(screen.findChild<QWidget *>("faint")->geometry().contains(faintRun->rect.center().toPoint()));

    const QImage picture = screen.grab().toImage();
    // Built from the table in its own order, so the findings must come in the order the chips were
    // added. The inverse, hidden and covering chips must be absent.
    QStringList expected;
    for (const Case &c : cases)
        if (c.unreadable)
            expected.append(QStringLiteral("unreadable colour:screen/%1:%2").arg(QLatin1String(c.name), QLatin1String(c.text)));
    EXPECT_EQ(checksOf(ScreenAudit::paintedContrast(&screen, picture, QStringLiteral("fixture"))), expected);
    EXPECT_EQ(checksOf(ScreenAudit::contrast(&screen, picture, QStringLiteral("fixture"))),
              QStringList{QStringLiteral("unreadable colour:screen/label:Faint label")});
}

// A card drawn through a graphics effect (the keyword detail's shadow, a fade that has ended) paints
// its children into the effect's picture first: their texts are judged all the same, and the card
// keeps its effect.
TEST(ScreenAuditTest, TextOfACardDrawnThroughAnEffectIsJudged)
{
    QWidget screen;
    QVBoxLayout *column = lightScreen(screen);
    const QColor beige(0xf7, 0xec, 0xd2);
    const QColor faintInk(0xe8, 0xc0, 0x6a);
    auto *shadowed = new QWidget(&screen);
    shadowed->setObjectName("shadowed");
    auto *shadow = new QGraphicsDropShadowEffect(shadowed);
    shadow->setBlurRadius(24);
    shadowed->setGraphicsEffect(shadow);
    auto *faded = new QWidget(&screen);
    faded->setObjectName("faded");
    auto *fade = new QGraphicsOpacityEffect(faded);
    // Fully opaque, so the fade leaves the chip's colours as they are and the effect's presence is
    // what is tested.
    fade->setOpacity(1.0);
    faded->setGraphicsEffect(fade);
    // The two chips share a name; the card's part of the path tells their findings apart.
    for (QWidget *card : {shadowed, faded}) {
        auto *inside = new QVBoxLayout(card);
        auto *chip = new PaintedChip(QStringLiteral("Medium"), beige, faintInk, card);
        chip->setObjectName("chip");
        inside->addWidget(chip);
        column->addWidget(card);
    }
    screen.show();
    QCoreApplication::processEvents();

    const QImage picture = screen.grab().toImage();
    EXPECT_EQ(checksOf(ScreenAudit::paintedContrast(&screen, picture, QStringLiteral("fixture"))),
              (QStringList{QStringLiteral("unreadable colour:screen/shadowed/chip:Medium"),
                           QStringLiteral("unreadable colour:screen/faded/chip:Medium")}));
    // The pointer shows that the effect was not replaced, the flags below that neither effect was
    // left switched off.
    EXPECT_EQ(shadowed->graphicsEffect(), shadow);
    EXPECT_TRUE(shadow->isEnabled());
    EXPECT_TRUE(fade->isEnabled());
}

// Plants seven faults on one screen, expects exactly those, then removes them and expects an empty
// result.
TEST(ScreenAuditTest, EachCheckFindsItsFaultAndNamesTheWidgetAndText)
{
    Theme::applyAppearance("light");
    QWidget screen;
    screen.setObjectName("screen");
    screen.resize(400, 300);
    auto *column = new QVBoxLayout(&screen);

    auto *wrapped = new QLabel(QStringLiteral("A wrapped text that needs three lines at this narrow width"), &screen);
    wrapped->setObjectName("wrapped");
    wrapped->setWordWrap(true);
    auto *narrow = new QLabel(QStringLiteral("A one-line text much wider than its box"), &screen);
    narrow->setObjectName("narrow");
    auto *button = new QPushButton(QStringLiteral("Add Keywords"), &screen);
    button->setObjectName("squeezed");
    auto *dark = new QLabel(QStringLiteral("Dark on dark"), &screen);
    dark->setObjectName("dark");
    // Makes the label paint its own Window colour. Without it the dark text would stand on the
    // light page and be readable.
    dark->setAutoFillBackground(true);
    QPalette darkPalette = dark->palette();
    darkPalette.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    darkPalette.setColor(QPalette::WindowText, QColor(0x1d, 0x1d, 0x1f));
    dark->setPalette(darkPalette);
    auto *overlapA = new QPushButton(QStringLiteral("A"), &screen);
    overlapA->setObjectName("tagFilter");
    auto *overlapB = new QPushButton(QStringLiteral("B"), &screen);
    overlapB->setObjectName("suggestions");
    auto *symbol = new SymbolView(QStringLiteral("no.such.symbol"), &screen);
    auto *scroll = new QScrollArea(&screen);
    scroll->setObjectName("table");
    auto *wide = new QWidget;
    // Three times as wide as the 300 of the scroll area, so the table has to scroll sideways.
    wide->setFixedSize(900, 40);
    scroll->setWidget(wide);
    scroll->setFixedSize(300, 80);
    // Placed by hand, as a squeezed row would place them.
    for (QWidget *w : {static_cast<QWidget *>(wrapped), static_cast<QWidget *>(narrow), static_cast<QWidget *>(button),
                       static_cast<QWidget *>(dark), static_cast<QWidget *>(overlapA), static_cast<QWidget *>(overlapB),
                       static_cast<QWidget *>(symbol), static_cast<QWidget *>(scroll)})
        column->addWidget(w);
    screen.show();
    // A disabled layout leaves the widgets alone. Left enabled, it could undo the positions set
    // below at its next pass.
    column->setEnabled(false);
    wrapped->setGeometry(0, 0, 120, 18);
    narrow->setGeometry(0, 20, 80, 18);
    button->setGeometry(0, 40, 50, 24);
    dark->setGeometry(0, 70, 200, 20);
    // Covers x from 210 to 269, while the next button starts at 250 on the same line: 20 pixels
    // are shared. The pair gives one finding, under the first button's name.
    overlapA->setGeometry(210, 40, 60, 24);
    overlapB->setGeometry(250, 40, 60, 24);
    symbol->move(0, 95);
    scroll->move(0, 120);
    // Showing the screen may already have painted the unknown symbol; after this, what the audit
    // itself draws is what counts.
    SymbolAudit::forgetMissingSymbols();

    QImage picture;
    const QStringList found = checksOf(ScreenAudit::auditScreen(&screen, QStringLiteral("fixture"), true, &picture));
    EXPECT_FALSE(picture.isNull());
    const QStringList expected{
        "cut text:screen/wrapped:A wrapped text that needs three lines at this narrow width",
        "cut text:screen/narrow:A one-line text much wider than its box",
        "cut text:screen/squeezed:Add Keywords",
        "unreadable colour:screen/dark:Dark on dark",
        "overlap:screen/tagFilter:",
        "missing symbol:screen:no.such.symbol",
        "sideways scroll:screen/table:",
    };
    // Looks for the faults in whatever order they come. Together with the size check below this
    // means the same set, with nothing extra.
    for (const QString &fault : expected)
        EXPECT_TRUE(found.contains(fault)) << fault.toStdString() << "\nfound:\n" << found.join('\n').toStdString();
    // Nothing else: the roomy, readable widgets pass.
    EXPECT_EQ(found.size(), expected.size()) << found.join('\n').toStdString();

    // Given room and colour, the same screen passes.
    column->setEnabled(true);
    // Room cures the cut texts; the overlap, the wide table and the unknown symbol are taken away
    // by hiding their widgets.
    screen.resize(700, 600);
    dark->setPalette(QPalette());
    overlapB->hide();
    scroll->hide();
    // Lays the column out at once, because the test processes no events before the next audit.
    column->activate();
    SymbolAudit::forgetMissingSymbols();
    symbol->hide();
    EXPECT_EQ(checksOf(ScreenAudit::auditScreen(&screen, QStringLiteral("fixture"), true)), QStringList{});
    // Leaves the record empty for tests that run later in the same process.
    SymbolAudit::forgetMissingSymbols();
}

// Chips that paint their own text, left where a list placed them for fewer chips: two drawn
// over each other are found, as two labels would be; side by side, and a text-less backdrop
// under them, are not.
TEST(ScreenAuditTest, WidgetsThatPaintTheirOwnTextOverlapLikeLabels)
{
    QWidget screen;
    lightScreen(screen);
    auto *list = new QWidget(&screen);
    list->setObjectName("excluded");
    list->setGeometry(0, 0, 300, 40);
    auto *backdrop = new QWidget(list);
    // Same rectangle as the list, so it lies under both chips; having no text, it must not count
    // as overlapping them.
    backdrop->setGeometry(0, 0, 300, 40);
    auto *first = new PaintedChip(QStringLiteral("free"), QColor(0xe0e0e0), Qt::black, list);
    first->setObjectName("first");
    auto *second = new PaintedChip(QStringLiteral("ad blocker"), QColor(0xe0e0e0), Qt::black, list);
    second->setObjectName("second");
    // Covers x from 4 to 93, and the second chip starts at 40, so they share 54 pixels.
    first->move(4, 8);
    second->move(40, 8);
    screen.show();
    EXPECT_EQ(checksOf(ScreenAudit::overlap(&screen, QStringLiteral("fixture"))),
              QStringList{QStringLiteral("overlap:screen/excluded/first:")});
    // Now 6 pixels clear of the first chip, which ends at 93.
    second->move(100, 8);
    EXPECT_EQ(checksOf(ScreenAudit::overlap(&screen, QStringLiteral("fixture"))), QStringList{});
}

TEST(ScreenAuditTest, ContrastRatiosAreThoseOfTheReadabilityGuidelines)
{
    EXPECT_NEAR(ScreenAudit::contrastRatio(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(ScreenAudit::contrastRatio(Qt::white, Qt::white), 1.0, 0.01);
    // A ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance. This grey has about
    // 0.181, so 1.05 / 0.231 gives 4.54; black on white gives 1.05 / 0.05 = 21.
    EXPECT_NEAR(ScreenAudit::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.02);
}

TEST(ScreenAuditTest, APopoverOffScreenAndASheetOffItsWindowAreFound)
{
    QWidget window;
    window.setObjectName("window");
    window.resize(400, 300);
    window.move(50, 50);
    window.show();
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    QWidget popover(&window, Qt::Popup);
    popover.setObjectName("popover");
    popover.resize(200, 100);
    // The popover is 200 wide and starts 50 short of the right edge, so about 150 pixels of it lie
    // off the screen.
    popover.move(available.right() - 50, 100);
    popover.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(ScreenAudit::placement(&popover, false, "fixture").size(), 1);
    popover.move(available.left() + 10, available.top() + 10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ScreenAudit::placement(&popover, false, "fixture").isEmpty());
    // A sheet drawn at the screen's corner instead of over its window.
    QWidget sheet(&window, Qt::Dialog | Qt::FramelessWindowHint);
    sheet.setObjectName("sheet");
    sheet.resize(200, 100);
    // The window was put at (50, 50), so the sheet hangs out over its top left corner.
    sheet.move(available.topLeft());
    sheet.show();
    QCoreApplication::processEvents();
    const QList<ScreenAudit::Finding> found = ScreenAudit::placement(&sheet, true, "fixture");
    // Guards the index below: an empty list would be read out of range.
    ASSERT_EQ(found.size(), 1);
    // The path starts at the audited widget, although the sheet has the window as its parent.
    EXPECT_EQ(found[0].path, QStringLiteral("sheet"));
    // QRect's centre of a 200 by 100 sheet lies at (99, 49) from its corner, so this puts the
    // sheet's centre on the window's. With the window at (50, 50) the sheet starts at (150, 150),
    // inside by 100 on each side.
    sheet.move(window.geometry().center() - QPoint(99, 49));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ScreenAudit::placement(&sheet, true, "fixture").isEmpty());
}
