#include "ChromeTestEvents.h"

#include "Views/Chrome/PresenceTransition.h"
#include "Views/Kit/Motion.h"

#include <QVariantAnimation>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

// No transition of the widget is still running.
bool settled(QWidget *widget)
{
    for (const QVariantAnimation *animation : widget->findChildren<QVariantAnimation *>(Qt::FindDirectChildrenOnly)) {
        if (animation->state() == QAbstractAnimation::Running)
            return false;
    }
    return true;
}

// With motion on, a presence flipped while its transition still runs ends as last asked.
TEST(PresenceTransition, AQuickFlipEndsAsLastAsked)
{
    Motion::setEnabled(true);
    QWidget parent;
    parent.resize(200, 100);
    auto *child = new QWidget(&parent);
    child->resize(50, 20);
    parent.show();
    ASSERT_TRUE(child->isVisible());

    setPresent(child, false, Transition::Style::fade);
    setPresent(child, true, Transition::Style::fade);
    ASSERT_TRUE(ChromeTestEvents::waitFor([&] { return settled(child); }));
    EXPECT_FALSE(child->isHidden());
    EXPECT_TRUE(isPresent(child));

    setPresent(child, true, Transition::Style::fade); // no change, no new transition
    EXPECT_TRUE(settled(child));

    setPresent(child, false, Transition::Style::fade);
    ASSERT_TRUE(ChromeTestEvents::waitFor([&] { return settled(child); }));
    EXPECT_TRUE(child->isHidden());
    Motion::setEnabled(false);
}

} // namespace
