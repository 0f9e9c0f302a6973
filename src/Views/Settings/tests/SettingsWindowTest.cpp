#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Settings/SettingsWindow.h"

#include "Model/AppSettings.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace Velmora;
using namespace Velmora::Views;

class SettingsWindowTest : public Testing::StoreWorkspaceFixture
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        Model::AppSettings::setAppearanceHandler([this](Model::AppSettings::Appearance appearance) {
            applied.append(Model::AppSettings::rawValue(appearance));
        });
    }
    void TearDown() override { Model::AppSettings::setAppearanceHandler(nullptr); }

    SettingsContext context() { return SettingsContext{*settings, stores(), nullptr}; }

    QStringList applied;
};

TEST_F(SettingsWindowTest, OpensAt560By480OnGeneralWithTheFourTabsInTheirOrder)
{
    makeWorkspace();
    SettingsWindow window(context());
    window.show();
    ASSERT_NE(window.window(), nullptr);
    EXPECT_EQ(window.window()->size(), QSize(560, 480));
    EXPECT_EQ(window.window()->minimumSize(), window.window()->maximumSize()) << "the tabs never resize the window";
    const QRect available = window.window()->screen()->availableGeometry();
    EXPECT_EQ(window.window()->geometry().center(), available.center()) << "centred on its screen";
    QTabWidget *tabs = window.view()->tabWidget();
    ASSERT_EQ(tabs->count(), 4);
    const QStringList titles{QStringLiteral("General"), QStringLiteral("Intelligence"), QStringLiteral("Connections"),
                             QStringLiteral("Apple Search Ads")};
    for (int at = 0; at < 4; ++at) {
        EXPECT_EQ(tabs->tabText(at), titles[at]);
        EXPECT_EQ(SettingsView::tabs()[at].title, titles[at]);
        EXPECT_FALSE(tabs->tabIcon(at).isNull()) << at;
    }
    EXPECT_EQ(SettingsView::tabs()[2].symbol, QStringLiteral("app.connected.to.app.below.fill"));
    EXPECT_EQ(SettingsView::tabs()[3].symbol, QStringLiteral("chart.bar.doc.horizontal"));
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST_F(SettingsWindowTest, ThereIsOneWindowAndEachOpeningAppliesTheAppearance)
{
    makeWorkspace();
    settings->setAppearance(Model::AppSettings::Appearance::dark);
    SettingsWindow window(context());
    window.show();
    QPointer<QWidget> first = window.window();
    window.view()->tabWidget()->setCurrentIndex(2);
    window.show();
    EXPECT_EQ(window.window(), first.data()) << "an open window comes forward as it is";
    EXPECT_EQ(window.view()->tabWidget()->currentIndex(), 2);
    EXPECT_EQ(applied, (QStringList{QStringLiteral("dark"), QStringLiteral("dark")}));

    // Closing forgets the tab: the next opening starts on General again.
    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(window.window(), nullptr);
    window.show();
    ASSERT_NE(window.window(), nullptr);
    EXPECT_EQ(window.view()->tabWidget()->currentIndex(), 0);
    EXPECT_EQ(applied.size(), 3);
}

TEST_F(SettingsWindowTest, EscapeClosesTheWindowAndTabReachesTheTabs)
{
    makeWorkspace();
    SettingsWindow window(context());
    window.show();
    QWidget *shown = window.window();
    QApplication::setActiveWindow(shown);
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    QTabBar *bar = window.view()->tabWidget()->tabBar();
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(window.view()->tabWidget()->currentIndex(), 1) << "the arrow keys move between the tabs";
    QPointer<QWidget> guard = shown;
    QTest::keyClick(bar, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
