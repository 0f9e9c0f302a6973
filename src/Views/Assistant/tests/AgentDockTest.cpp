/*
 * Runs the assistant's dock over a plain 1200 by 800 area and checks when it shows, where the
 * button and panel lie, and what gets counted as an opening. Tests act through clicks, direct
 * calls, settings and posted notifications, then compare the dock's widgets with the session's
 * open state. Whether a provider is usable comes from a flag in the fixture that the dock reads
 * through a callback, so changing it has no effect until something makes the dock ask again. The
 * panel is created on opening, so its pointer is null beforehand.
 */
#include "AssistantViewsBench.h"

#include "Views/Assistant/AgentBubbleButton.h"
#include "Views/Assistant/AgentDock.h"
#include "Views/Shell/NotificationCenter.h"

#include "Model/AppSettings.h"

#include <QPaintEvent>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Assistant;
using namespace Velmora::Assistant::Testing;

namespace {

void post(const QString &name)
{
    NotificationCenter::defaultCenter().post(name);
}

} // namespace

class AgentDockTest : public Views::Testing::AssistantViewsBench
{
protected:
    // A window whose content area the dock lies over; the provider's usability is ours to set.
    std::unique_ptr<AgentDock> makeDock(bool configured)
    {
        // The flag is set before the dock is built, and the callback below reads the member at
        // each call, so a test can change the answer later.
        hosted = configured;
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        area = new QWidget(window.get());
        area->setGeometry(0, 0, 1200, 800);
        AgentDock::Environment environment;
        environment.hostedAvailable = [this] { return hosted; };
        // Only the event name is kept, since the tests count openings and do not look at the
        // properties.
        environment.capture = [this](const QString &event, const Model::AnalyticsProperties &) { captured_.append(event); };
        auto dock = std::make_unique<AgentDock>(makeSession(), *settings, sources(), configured, area, environment);
        // Qt reports a child as visible only when its window is shown too, so the visibility
        // checks depend on this call.
        window->show();
        return dock;
    }

    void TearDown() override
    {
        // The dock is local to the test body and already gone here. The window goes before the
        // bench that supplied the session and settings.
        window.reset();
        AssistantViewsBench::TearDown();
    }

    bool hosted = false;
    QStringList captured_;
    std::unique_ptr<QWidget> window;
    QWidget *area = nullptr;
};

TEST_F(AgentDockTest, WithoutAUsableProviderNothingShowsAndTheMenuCommandDoesNothing)
{
    // The setting is on, so the missing provider alone must account for the hidden dock and the
    // ignored command.
    settings->setAssistantEnabled(true);
    auto dock = makeDock(false);
    EXPECT_FALSE(dock->isVisible());
    post(NotificationCenter::toggleAssistant);
    EXPECT_FALSE(session->isOpen());
    EXPECT_TRUE(captured_.isEmpty());
}

TEST_F(AgentDockTest, EachOpeningCountsOnceWhetherByButtonOrMenuCommand)
{
    auto dock = makeDock(true);
    ASSERT_TRUE(dock->isVisible());
    ASSERT_TRUE(dock->button()->isVisible());
    EXPECT_EQ(dock->panel(), nullptr);

    QTest::mouseClick(dock->button(), Qt::LeftButton, {}, dock->button()->rect().center());
    EXPECT_TRUE(session->isOpen());
    ASSERT_NE(dock->panel(), nullptr);
    EXPECT_TRUE(dock->button()->isOpen());
    EXPECT_EQ(dock->button()->toolTip(), QStringLiteral("Close the assistant"));
    post(NotificationCenter::toggleAssistant); // closes
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(dock->button()->toolTip(), QStringLiteral("Ask the assistant"));
    post(NotificationCenter::toggleAssistant); // opens
    dock->close();
    // One opening came from the click and one from the menu command; neither way of closing adds
    // an entry.
    EXPECT_EQ(captured_, QStringList({QStringLiteral("assistant_opened"), QStringLiteral("assistant_opened")}));
}

TEST_F(AgentDockTest, PanelSitsAboveTheButtonInTheBottomRightCorner)
{
    auto dock = makeDock(true);
    dock->toggle();
    QCoreApplication::processEvents();
    // The button widget is 2 larger on every side than its visible face, so the margin is taken
    // off before measuring. The face then starts at 1200 - 18 - 44 = 1138 across and 800 - 16 - 44
    // = 740 down.
    const QRect face = dock->button()->geometry().adjusted(2, 2, -2, -2);
    EXPECT_EQ(face, QRect(1200 - 18 - 44, 800 - 16 - 44, 44, 44));
    const QRect panel = dock->panel()->geometry();
    EXPECT_EQ(panel.size(), QSize(420, 560));
    EXPECT_EQ(panel.right(), face.right());
    // QRect's bottom() is the last row inside the rectangle, so the edge below it is one further.
    EXPECT_EQ(panel.bottom() + 1 + AgentDock::spacing, face.top());
    EXPECT_FALSE(panel.intersects(face));

    // The panel may take the area's height less 108, here 500 - 108 = 392. Its width of 420 is
    // under the 600 - 40 = 560 allowed and stays.
    area->resize(600, 500);
    EXPECT_EQ(dock->panel()->size(), QSize(420, 392)) << "the width fits; the height is capped";
}

namespace {

// An opaque page under the dock that notes what of it was painted.
class PaintedPage final : public QWidget
{
public:
    // Filling its own background keeps the page opaque, and the region adds up over several paint
    // events until a test clears it.
    explicit PaintedPage(QWidget *parent) : QWidget(parent) { setAutoFillBackground(true); }
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override { painted += event->region(); }
};

} // namespace

TEST_F(AgentDockTest, ClosingThePanelRepaintsThePageWhereItAndItsShadowWere)
{
    auto dock = makeDock(true);
    auto *page = new PaintedPage(area);
    page->setGeometry(area->rect());
    page->show();
    // The page was created after the dock and would lie on top of it, so the dock is raised again.
    dock->raise();
    dock->toggle();
    QCoreApplication::processEvents();
    const QRect panel = dock->panel()->geometry();
    // The opened panel has been painted by now; clearing the record leaves only what closing
    // repaints. Those paints wait in the event loop, hence the processing after close.
    page->painted = QRegion();
    dock->close();
    QCoreApplication::processEvents();
    // The shadow reaches a few points past the panel on every side.
    const QRegion stale = QRegion(panel.adjusted(-8, -4, 8, 12)) - page->painted;
    EXPECT_TRUE(stale.isEmpty()) << "not repainted: " << stale.boundingRect().x() << "," << stale.boundingRect().y() << " "
                                 << stale.boundingRect().width() << "x" << stale.boundingRect().height();
}

TEST_F(AgentDockTest, SwitchingTheAssistantOffClosesThePanelAndOnAgainShowsItClosed)
{
    auto dock = makeDock(true);
    dock->toggle();
    // Switching off ends the open state as well as hiding the dock, so switching on again brings
    // back the button alone.
    settings->setAssistantEnabled(false);
    EXPECT_FALSE(session->isOpen());
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(dock->panel(), nullptr);
    settings->setAssistantEnabled(true);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(dock->panel(), nullptr);
}

TEST_F(AgentDockTest, AProviderLostWhileOpenHidesTheDockButKeepsItOpenForItsReturn)
{
    auto dock = makeDock(true);
    dock->toggle();
    hosted = false;
    EXPECT_TRUE(dock->isVisible()) << "not polled: only the notification re-reads";
    post(NotificationCenter::assistantConfigurationChanged);
    EXPECT_FALSE(dock->isVisible());
    // Losing the provider hides the dock but leaves the session open, unlike the setting. That is
    // what brings the panel back without a click.
    EXPECT_TRUE(session->isOpen());
    hosted = true;
    post(NotificationCenter::assistantConfigurationChanged);
    EXPECT_TRUE(dock->isVisible());
    ASSERT_NE(dock->panel(), nullptr);
    EXPECT_TRUE(dock->panel()->isVisible());
    EXPECT_EQ(captured_.size(), 1) << "coming back on screen is not an opening";
}

TEST_F(AgentDockTest, TheArcTurnsWhileATurnRunsAndStartsAgainFromZero)
{
    serveProvider(QStringLiteral("anthropic"));
    // Pieces 100 ms apart keep the turn running long enough to be seen.
    replies.push_back(sseReply(events(QStringLiteral("Done.")), Cut::wholeEvents, 100ms));
    auto dock = makeDock(true);
    session->send(QStringLiteral("Hi"));
    EXPECT_TRUE(dock->button()->isRunning()) << "whether or not the panel is open";
    // The sweep is moved off zero by hand, so the zero at the end shows a reset and not merely a
    // value nobody touched.
    dock->button()->setSweep(200);
    ASSERT_TRUE(finished());
    EXPECT_FALSE(dock->button()->isRunning());
    EXPECT_EQ(dock->button()->sweep(), 0);
}
