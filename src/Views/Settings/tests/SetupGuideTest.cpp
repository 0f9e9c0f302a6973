#include "Views/Kit/Motion.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SetupGuide.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora::Views;

TEST(SetupGuide, OpensAsAskedAndThenFollowsOnlyTheUsersClicks)
{
    Motion::setEnabled(false);
    for (const bool start : {false, true}) {
        SetupGuide guide(QStringLiteral("How to connect Claude"), start,
                         {new SetupStep(1, QStringLiteral("One.")), new SetupStep(2, QStringLiteral("Two."))});
        guide.show();
        EXPECT_EQ(guide.isExpanded(), start);
        EXPECT_EQ(guide.body()->isVisible(), start) << "a closed guide shows only its title";
        QTest::mouseClick(guide.disclosure(), Qt::LeftButton);
        EXPECT_EQ(guide.isExpanded(), !start);
        EXPECT_EQ(guide.body()->isVisible(), !start);
        guide.disclosure()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(guide.disclosure(), Qt::Key_Space);
        EXPECT_EQ(guide.isExpanded(), start);
    }
}

TEST(SetupGuide, AStepRendersItsMarkdownWrapsUnderItsBadgeAndShowsCodeOnlyWhenGiven)
{
    QWidget host;
    host.resize(260, 400);
    auto *bare = new SetupStep(3, QStringLiteral("Paste the key below and choose **Save Key**, then open "
                                                 "[the console](https://console.example.com/keys) and check `sk-ant-`."),
                               std::nullopt, &host);
    auto *coded = new SetupStep(4, QStringLiteral("Run:"), QStringLiteral("claude mcp list"), &host);
    bare->setGeometry(0, 0, 260, bare->heightForWidth(260) > 0 ? bare->heightForWidth(260) : 120);
    coded->setGeometry(0, 200, 260, 100);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(bare->codeLabel(), nullptr);
    const QString rendered = bare->textLabel()->text();
    EXPECT_FALSE(rendered.contains(QStringLiteral("**")));
    EXPECT_TRUE(rendered.contains(QStringLiteral("<code>sk-ant-</code>")));
    EXPECT_TRUE(rendered.contains(QStringLiteral("href=\"https://console.example.com/keys\"")));
    EXPECT_EQ(bare->textLabel()->focusPolicy(), Qt::StrongFocus) << "a link is reachable by keyboard";
    EXPECT_TRUE(bare->textLabel()->wordWrap());
    EXPECT_EQ(bare->badge()->size(), QSize(18, 18));
    EXPECT_EQ(bare->badge()->y(), 0) << "the badge stays at the top of a wrapped step";
    ASSERT_NE(coded->codeLabel(), nullptr);
    EXPECT_EQ(coded->codeLabel()->text(), QStringLiteral("claude mcp list"));
    EXPECT_EQ(coded->codeLabel()->textFormat(), Qt::PlainText);
}

TEST(BringYourOwnKeyNote, ShowsTheKeySymbolBesideItsMarkdown)
{
    BringYourOwnKeyNote note(QStringLiteral("Velmora uses **your own** Anthropic key."));
    EXPECT_EQ(note.icon()->symbol(), QStringLiteral("key.fill"));
    EXPECT_TRUE(note.icon()->colour().isRole(PaletteRole::accent));
    EXPECT_TRUE(note.textLabel()->text().contains(QStringLiteral("your own")));
    EXPECT_FALSE(note.textLabel()->text().contains(QStringLiteral("**")));
    EXPECT_EQ(note.textLabel()->focusPolicy(), Qt::NoFocus) << "no link, no stop on the Tab chain";
}
