#include "Views/Kit/Motion.h"
#include "Views/Shell/KeywordDetailOverlay.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// A tall page of coloured bands, so that a copied piece of it shows where it does not belong.
class Bands final : public QWidget
{
public:
    Bands() { setFixedSize(700, 4000); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        for (int y = event->rect().top() / 40 * 40; y <= event->rect().bottom(); y += 40)
            p.fillRect(0, y, width(), 40, (y / 40) % 2 ? QColor(40, 120, 200) : QColor(240, 200, 60));
    }
};

// Runs the event loop until the condition holds (or two seconds pass); every pending paint is done.
bool settle(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents();
    } while (!condition() && clock.elapsed() < 2000);
    return condition();
}

// The detail's body: a scroller alone, or an opaque panel of a fixed size with a header and a
// scroller down to the bottom corners, as the keyword detail is built.
QWidget *scrollerBody(QWidget *parent, QScrollArea **scroll)
{
    *scroll = new QScrollArea(parent);
    (*scroll)->setFrameShape(QFrame::NoFrame);
    (*scroll)->setWidget(new Bands);
    return *scroll;
}

QWidget *panelBody(QWidget *parent, QScrollArea **scroll)
{
    auto *body = new QWidget(parent);
    body->setFixedSize(640, 520);
    body->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QWidget(body);
    header->setFixedHeight(60);
    column->addWidget(header);
    *scroll = new QScrollArea(body);
    (*scroll)->setFrameShape(QFrame::NoFrame);
    (*scroll)->setWidgetResizable(true);
    (*scroll)->setWidget(new Bands);
    column->addWidget(*scroll);
    return body;
}

} // namespace

TEST(KeywordDetailOverlayTest, ACardScrolledByTheWheelShowsWhatAFreshDrawingShows)
{
    // Motion off: the card rests with its shadow at once.
    Motion::setEnabled(false);
    const std::pair<const char *, QWidget *(*)(QWidget *, QScrollArea **)> bodies[] = {
        {"a scroller", scrollerBody}, {"a panel with a scroller", panelBody}};
    for (const auto &[name, build] : bodies) {
        QWidget window;
        window.resize(900, 700);
        window.show();
        ASSERT_TRUE(settle([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
        QScrollArea *scroll = nullptr;
        auto *overlay = new KeywordDetailOverlay(
            nullptr, {},
            [&scroll, build = build](Velmora::Model::Keyword *, std::function<void()>, QWidget *parent) {
                return build(parent, &scroll);
            },
            &window);
        overlay->attach();
        ASSERT_NE(scroll, nullptr);
        ASSERT_TRUE(settle([&] { return scroll->isVisible(); }));
        for (int step = 0; step < 12; ++step) {
            QWidget *viewport = scroll->viewport();
            const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
            QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(viewport, &wheel);
            settle([] { return true; });
        }
        ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << name;
        // What the window shows (copied by each scroll) against the same window drawn afresh: a
        // corner the card's mask gives up and a scroll copied into stays until something repaints it.
        const QImage onScreen =
            window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage fresh = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(onScreen.size(), fresh.size()) << name;
        int differing = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x)
                if (onScreen.pixel(x, y) != fresh.pixel(x, y))
                    ++differing;
        EXPECT_EQ(differing, 0) << name << ": pixels left behind by the scrolls";
    }
}
