#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Settings/SettingsFeatureToggle.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsPill.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsSwitch.h"
#include "Views/Settings/SettingsTextArea.h"
#include "Views/Settings/SettingsTextField.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Velmora::Views;

namespace {

QString bullets(int count)
{
    return QString(count, QChar(0x2022));
}

// A window holding the control under test and a plain line edit to move the focus to.
struct Host
{
    Host()
    {
        Motion::setEnabled(false);
        window.resize(420, 300);
        column = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        column->addWidget(other);
    }
    template<typename Control>
    Control *add(Control *control)
    {
        column->insertWidget(0, control);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
        return control;
    }
    QWidget window;
    QVBoxLayout *column;
    QLineEdit *other;
};

} // namespace

TEST(SettingsTextField, MaskedValueCountsCharactersAsAReaderDoes)
{
    const QString acute = QStringLiteral("e\u0301");
    struct Case
    {
        QString text;
        QString masked;
    };
    const QList<Case> cases{
        {QStringLiteral("a"), bullets(6)},
        {QStringLiteral("abcdef"), bullets(6)},
        {QStringLiteral("abcdefg"), bullets(7)},
        // Seven characters of two code points each are seven bullets, not fourteen.
        {acute.repeated(7), bullets(7)},
        {QStringLiteral("abcdefghijklmn"), bullets(14)},
        {QStringLiteral("sk-ant-abcdefgh"), QStringLiteral("sk-ant-\u2026efgh")},
        {QStringLiteral("sk-ant-api03-0123456789abcdefXYZW"), QStringLiteral("sk-ant-\u2026XYZW")},
        // A flag is one character: fifteen in all, and the last four end with it whole.
        {QStringLiteral("sk-ant-abcdefg\U0001F1FA\U0001F1F8"), QStringLiteral("sk-ant-\u2026efg\U0001F1FA\U0001F1F8")},
        {QStringLiteral("\U0001F1FA\U0001F1F8").repeated(6), bullets(6)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsTextField::maskedValue(c.text), c.masked) << c.text.toStdString();
    EXPECT_EQ(SettingsTextField::maskedValue(QStringLiteral("sk-ant-abcdefgh")).size(), 12);
}

TEST(SettingsTextField, AnEmptySecretShowsItsPlaceholderAndOpensAnEditorWhereTypingStarts)
{
    Host host;
    auto *field = host.add(new SettingsTextField(QStringLiteral("API Key"), QStringLiteral("sk-ant-…"), QString(), true,
                                                 QStringLiteral("Stored in the keyring.")));
    EXPECT_EQ(field->displayedText(), QStringLiteral("sk-ant-…"));
    EXPECT_EQ(field->displayLabel()->palette().color(QPalette::WindowText), Palette::tertiary(field->palette()));
    EXPECT_FALSE(field->revealButton()->isVisible());
    EXPECT_TRUE(field->pencil()->isVisible());
    EXPECT_EQ(field->displayRow()->toolTip(), QStringLiteral("Click to edit"));
    EXPECT_EQ(field->displayRow()->height(), 28);
    EXPECT_EQ(field->helpLabel()->text(), QStringLiteral("Stored in the keyring."));

    // A click on the row's padding opens the editor with the keyboard in it.
    QTest::mouseClick(field->displayRow(), Qt::LeftButton, {}, QPoint(3, 3));
    ASSERT_TRUE(field->isEditing());
    EXPECT_FALSE(field->displayRow()->isVisible());
    EXPECT_TRUE(field->editorBox()->isVisible());
    EXPECT_EQ(field->editorBox()->height(), SettingsTextField::editorHeight);
    EXPECT_TRUE(field->editor()->hasFocus());
    EXPECT_TRUE(field->editorBox()->isFocused());
    EXPECT_TRUE(field->editorPlaceholder()->isVisible());
    EXPECT_EQ(field->editorPlaceholder()->pos(), QPoint(13, 8));
    // The first typed character lands where the placeholder starts.
    const QRect caret = field->editor()->cursorRect();
    EXPECT_EQ(field->editor()->viewport()->mapTo(field->editorBox(), caret.topLeft()), QPoint(13, 8));
}

TEST(SettingsTextField, TheEditorDropsLineFeedsAndWritesEachEditOnce)
{
    Host host;
    auto *field = host.add(new SettingsTextField(QStringLiteral("API Key"), QString(), QString(), true));
    QSignalSpy edits(field, &SettingsTextField::textEdited);
    field->beginEditing();
    field->editor()->insertPlainText(QStringLiteral("sk-ant-api03\nABCDEF\n0123"));
    ASSERT_EQ(edits.size(), 1);
    EXPECT_EQ(edits[0][0].toString(), QStringLiteral("sk-ant-api03ABCDEF0123"));
    EXPECT_EQ(field->editor()->toPlainText(), QStringLiteral("sk-ant-api03ABCDEF0123"));
    EXPECT_EQ(field->text(), QStringLiteral("sk-ant-api03ABCDEF0123"));

    QTest::keyClicks(field->editor(), QStringLiteral("xy"));
    ASSERT_EQ(edits.size(), 3) << "one write per keystroke, none again when there was nothing to drop";
    EXPECT_EQ(edits[2][0].toString(), QStringLiteral("sk-ant-api03ABCDEF0123xy"));
}

TEST(SettingsTextField, ReturnOrLeavingTheEditorKeepsTheValueAndShowsTheRowAgain)
{
    for (const bool byReturn : {true, false}) {
        Host host;
        auto *field = host.add(new SettingsTextField(QStringLiteral("API Key"), QString(), QStringLiteral("abc"), true));
        QSignalSpy edits(field, &SettingsTextField::textEdited);
        field->beginEditing();
        QTest::keyClicks(field->editor(), QStringLiteral("def"));
        if (byReturn)
            QTest::keyClick(field->editor(), Qt::Key_Return);
        else
            host.other->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(field->isEditing()) << byReturn;
        EXPECT_TRUE(field->displayRow()->isVisible()) << byReturn;
        EXPECT_EQ(field->text(), QStringLiteral("abcdef")) << byReturn;
        EXPECT_EQ(edits.size(), 3) << "Return inserts nothing and writes nothing";
        EXPECT_EQ(field->displayedText(), SettingsTextField::maskedValue(QStringLiteral("abcdef")));
    }
}

TEST(SettingsTextField, TheEyeRevealsTheWholeValueUpToFourLinesAndKeepsItsStateAcrossEditing)
{
    Host host;
    const QString key = QStringLiteral("sk-ant-api03-") + QStringLiteral("0123456789").repeated(30);
    auto *field = host.add(new SettingsTextField(QStringLiteral("API Key"), QString(), key, true));
    EXPECT_EQ(field->displayedText(), QStringLiteral("sk-ant-\u2026") + key.right(4));
    EXPECT_EQ(field->displayLabel()->palette().color(QPalette::WindowText), Palette::secondary(field->palette()));
    ASSERT_TRUE(field->revealButton()->isVisible());
    EXPECT_EQ(field->revealButton()->symbol(), QStringLiteral("eye"));
    EXPECT_EQ(field->revealButton()->toolTip(), QStringLiteral("Reveal"));

    QTest::mouseClick(field->revealButton(), Qt::LeftButton);
    EXPECT_TRUE(field->isRevealed());
    EXPECT_FALSE(field->isEditing()) << "the eye does not open the editor";
    EXPECT_EQ(field->revealButton()->symbol(), QStringLiteral("eye.slash"));
    EXPECT_EQ(field->revealButton()->toolTip(), QStringLiteral("Hide"));
    EXPECT_EQ(field->revealedView()->toPlainText(), key);
    QApplication::processEvents();
    const int line = QFontMetrics(field->revealedView()->font()).lineSpacing();
    EXPECT_EQ(field->revealedView()->height(), 4 * line + 1) << "a long value shows four lines";
    EXPECT_GT(field->displayRow()->height(), 28);

    field->beginEditing();
    host.other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(field->isRevealed()) << "revealing outlives an edit";
    EXPECT_FALSE(field->displayRow()->isFocused()) << "the display row never draws the focus border";
}

TEST(SettingsTextField, APlainFieldTakesFocusFromAClickOnItsPaddingAndShowsTheAccentBorder)
{
    Host host;
    auto *field = host.add(new SettingsTextField(QStringLiteral("Model ID"), QStringLiteral("claude-opus-5"),
                                                 QString(), false, QStringLiteral("Any model.")));
    EXPECT_EQ(field->fieldPill()->height(), 28);
    EXPECT_EQ(field->lineEdit()->placeholderText(), QStringLiteral("claude-opus-5"));
    EXPECT_EQ(field->fieldPill()->borderLineWidth(), 1.0);
    EXPECT_EQ(field->fieldPill()->borderColour(), Palette::withOpacity(Palette::primary(field->palette()), 0.12));
    QTest::mouseClick(field->fieldPill(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(field->lineEdit()->hasFocus());
    EXPECT_EQ(field->fieldPill()->borderLineWidth(), 1.5);
    EXPECT_EQ(field->fieldPill()->borderColour(), Palette::withOpacity(Palette::accent(field->palette()), 0.8));

    QSignalSpy edits(field, &SettingsTextField::textEdited);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("gpt"));
    EXPECT_EQ(edits.size(), 3);
    EXPECT_EQ(field->text(), QStringLiteral("gpt"));
    field->setText(QStringLiteral("claude-haiku"));
    EXPECT_EQ(edits.size(), 3) << "the program's own writes are not edits";
    host.other->setFocus();
    EXPECT_EQ(field->fieldPill()->borderLineWidth(), 1.0);
}

TEST(SettingsStatusNote, FailuresReadInThePrimaryStyleAndTheOthersInTheSecondary)
{
    struct Case
    {
        SettingsStatusNote::Kind kind;
        const char *symbol;
        PaletteRole icon;
        PaletteRole message;
    };
    const QList<Case> cases{
        {SettingsStatusNote::Kind::success, "checkmark.circle.fill", PaletteRole::good, PaletteRole::secondary},
        {SettingsStatusNote::Kind::failure, "exclamationmark.triangle.fill", PaletteRole::poor, PaletteRole::primary},
        {SettingsStatusNote::Kind::info, "info.circle", PaletteRole::secondary, PaletteRole::secondary},
    };
    for (const Case &c : cases) {
        SettingsStatusNote note(c.kind, QStringLiteral("Key saved and verified in the keyring."));
        EXPECT_EQ(SettingsStatusNote::symbol(c.kind), QLatin1String(c.symbol));
        EXPECT_TRUE(SettingsStatusNote::iconColour(c.kind).isRole(c.icon)) << c.symbol;
        EXPECT_TRUE(SettingsStatusNote::messageColour(c.kind).isRole(c.message)) << c.symbol;
        EXPECT_EQ(note.messageLabel()->palette().color(QPalette::WindowText),
                  ThemeColor(c.message).resolve(note.palette()));
        EXPECT_EQ(note.message(), QStringLiteral("Key saved and verified in the keyring."));
        EXPECT_TRUE(note.messageLabel()->wordWrap());
    }
}

TEST(SettingsFeatureToggle, TheSubtitleRendersMarkdownWhileTheTitleStaysLiteralAndOnlyTheUserFlipsIt)
{
    Host host;
    auto *toggle = host.add(new SettingsFeatureToggle(QStringLiteral("Use **bold** here"),
                                                      QStringLiteral("Uses **your own** key, `code`, [docs](https://example.com/x)."),
                                                      false));
    EXPECT_EQ(toggle->titleLabel()->text(), QStringLiteral("Use **bold** here"));
    EXPECT_EQ(toggle->titleLabel()->textFormat(), Qt::PlainText);
    const QString subtitle = toggle->subtitleLabel()->text();
    EXPECT_FALSE(subtitle.contains(QStringLiteral("**")));
    EXPECT_TRUE(subtitle.contains(QStringLiteral("<code>code</code>")));
    EXPECT_TRUE(subtitle.contains(QStringLiteral("href=\"https://example.com/x\"")));

    QSignalSpy flips(toggle, &SettingsFeatureToggle::toggled);
    toggle->setOn(true);
    EXPECT_TRUE(toggle->isOn());
    EXPECT_TRUE(flips.isEmpty());
    QTest::mouseClick(toggle->toggle(), Qt::LeftButton);
    ASSERT_EQ(flips.size(), 1);
    EXPECT_FALSE(flips[0][0].toBool());
    toggle->toggle()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(toggle->toggle(), Qt::Key_Space);
    ASSERT_EQ(flips.size(), 2);
    EXPECT_TRUE(flips[1][0].toBool());
    EXPECT_DOUBLE_EQ(toggle->toggle()->knobPosition(), 1.0);
}

TEST(SettingsTextArea, ThePlaceholderGoesWithTheFirstCharacterAndReturnsWhenEmptied)
{
    Host host;
    auto *area = host.add(new SettingsTextArea(QStringLiteral("Private key"), QStringLiteral("-----BEGIN PRIVATE KEY-----"),
                                               QString(), 120, QStringLiteral("Paste the whole key.")));
    EXPECT_EQ(area->box()->height(), 120);
    EXPECT_TRUE(area->placeholderLabel()->isVisible());
    EXPECT_EQ(area->placeholderLabel()->pos(), QPoint(13, 8));
    const QRect caret = area->editor()->cursorRect();
    EXPECT_EQ(area->editor()->viewport()->mapTo(area->box(), caret.topLeft()), QPoint(13, 8));

    QSignalSpy edits(area, &SettingsTextArea::textEdited);
    area->editor()->setFocus();
    EXPECT_TRUE(area->box()->isFocused());
    QTest::keyClicks(area->editor(), QStringLiteral("a"));
    EXPECT_FALSE(area->placeholderLabel()->isVisible());
    QTest::keyClick(area->editor(), Qt::Key_Return);
    QTest::keyClicks(area->editor(), QStringLiteral("b"));
    EXPECT_EQ(area->text(), QStringLiteral("a\nb")) << "Return is a line break here";
    EXPECT_EQ(edits.size(), 3);
    area->editor()->selectAll();
    QTest::keyClick(area->editor(), Qt::Key_Delete);
    EXPECT_TRUE(area->placeholderLabel()->isVisible());

    SettingsTextArea bare(QStringLiteral("Notes"), QString(), QString(), 80);
    EXPECT_FALSE(bare.placeholderLabel()->isVisibleTo(&bare)) << "an empty placeholder draws nothing";
    EXPECT_FALSE(bare.helpLabel()->isVisibleTo(&bare));
}
