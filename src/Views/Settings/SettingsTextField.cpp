/*
 * Builds one of two widget trees between a title and a help line, chosen once by isSecret: a line
 * edit, or a display row paired with a hidden multi-line editor. User edits go from the widget
 * into m_text and out through textEdited; setText() goes the other way and reports nothing. For a
 * secret, setEditing() swaps row and editor, and refreshDisplay() works out what the row shows
 * from m_text, m_revealed and the stored mask. The pointers of the tree that was not built stay
 * null, so shared methods must check m_secret or the pointer first.
 */
#include "Views/Settings/SettingsTextField.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsPill.h"

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

constexpr int padding = 9;
// Where the first typed character of an editor sits: its padding plus the text's own lead-in.
constexpr int editorInset = 8;
constexpr int editorTextLead = 5;

// Splits the text into characters as a reader sees them, so that a letter with a combining accent,
// or a character made of two UTF-16 units, is never cut in half. Empty text gives an empty list.
QStringList graphemes(const QString &text)
{
    QStringList parts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        parts.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return parts;
}

// Sets both roles because a label draws its text with WindowText and a text edit with Text.
void setColour(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
}

} // namespace

// For example, "abcdefghijklmno" has 15 characters and becomes "abcdefg…lmno", leaving out the
// four from h to k. With 10 characters the result is 10 bullets; with 3, or none, it is 6, so very
// short lengths do not show.
QString SettingsTextField::maskedValue(const QString &text)
{
    const QStringList characters = graphemes(text);
    const qsizetype count = characters.size();
    if (count < 15)
        return QString(std::max<qsizetype>(count, 6), QChar(0x2022));
    return characters.mid(0, 7).join(QString()) + QChar(0x2026) + characters.mid(count - 4).join(QString());
}

SettingsTextField::SettingsTextField(const QString &title, const QString &placeholder, const QString &text,
                                     bool isSecret, const std::optional<QString> &help, QWidget *parent)
    : QWidget(parent), m_text(text), m_placeholder(placeholder), m_secret(isSecret)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_title = new SettingsLabel(title, 11, QFont::DemiBold, PaletteRole::secondary, this);
    column->addWidget(m_title);
    // Both builders add to this widget's layout and read the title label, so they run after those
    // exist. The help line is added afterwards to end up at the bottom.
    if (isSecret)
        buildSecret();
    else
        buildPlain();
    m_help = new SettingsLabel(help.value_or(QString()), 10.5, QFont::Normal, PaletteRole::tertiary, this);
    m_help->setWordWrap(true);
    m_help->setVisible(help.has_value());
    column->addWidget(m_help);
    applyColours();
    refreshDisplay();
}

void SettingsTextField::buildPlain()
{
    m_fieldPill = new SettingsPill(this);
    m_fieldPill->setFixedHeight(fieldHeight);
    auto *row = new QHBoxLayout(m_fieldPill);
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(6);
    m_line = new QLineEdit(m_text, m_fieldPill);
    m_line->setFrame(false);
    m_line->setFont(Typography::monoFont(12));
    m_line->setPlaceholderText(m_placeholder);
    m_line->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    m_line->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_line->setAccessibleName(m_title->sourceText());
    QPalette pal = m_line->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    m_line->setPalette(pal);
    m_line->installEventFilter(this);
    row->addWidget(m_line, 1);
    layout()->addWidget(m_fieldPill);
    connect(m_fieldPill, &SettingsPill::tapped, m_line, [this] { m_line->setFocus(Qt::MouseFocusReason); });
    // QLineEdit::textEdited fires for user edits only, not for setText(), so this path needs no
    // m_syncing check.
    connect(m_line, &QLineEdit::textEdited, this, [this](const QString &value) {
        m_text = value;
        emit textEdited(value);
    });
}

// Creates the display row and the editor box together. Both stay in the layout for good and only
// their visibility changes; the editor box starts hidden to match m_editing being false.
void SettingsTextField::buildSecret()
{
    // The display row: the value (placeholder, masked or whole), then the eye and the pencil.
    m_displayRow = new SettingsPill(this);
    m_displayRow->setMinimumHeight(fieldHeight);
    m_displayRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_displayRow->setToolTip(tr("Click to edit"));
    m_displayRow->setFocusPolicy(Qt::TabFocus);
    m_displayRow->setAccessibleName(m_title->sourceText());
    m_displayRow->installEventFilter(this);
    auto *row = new QHBoxLayout(m_displayRow);
    row->setContentsMargins(padding, 6, padding, 6);
    row->setSpacing(6);
    m_displayLabel = new QLabel(m_displayRow);
    m_displayLabel->setFont(Typography::monoFont(12));
    m_displayLabel->setTextFormat(Qt::PlainText);
    row->addWidget(m_displayLabel, 1);
    m_revealedView = new QTextEdit(m_displayRow);
    m_revealedView->setReadOnly(true);
    m_revealedView->setFrameShape(QFrame::NoFrame);
    m_revealedView->setFont(Typography::monoFont(12));
    m_revealedView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The height is set by fitRevealed() from the wrapped line count. A scroll bar appearing would
    // narrow the text and change that count.
    m_revealedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_revealedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_revealedView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_revealedView->setFocusPolicy(Qt::NoFocus);
    m_revealedView->document()->setDocumentMargin(0);
    m_revealedView->viewport()->setAutoFillBackground(false);
    // Mouse events of a scroll area arrive at its viewport, while the resize handled in
    // eventFilter() is that of the view itself, so both are watched.
    m_revealedView->viewport()->installEventFilter(this);
    m_revealedView->installEventFilter(this);
    m_revealedView->hide();
    row->addWidget(m_revealedView, 1);
    m_reveal = new SettingsIconButton(QStringLiteral("eye"), 11, PaletteRole::secondary, m_displayRow);
    connect(m_reveal, &QAbstractButton::clicked, this, [this] { setRevealed(!m_revealed); });
    row->addWidget(m_reveal);
    m_pencil = new SettingsSymbol(QStringLiteral("pencil"), 11, PaletteRole::tertiary, m_displayRow);
    row->addWidget(m_pencil);
    layout()->addWidget(m_displayRow);
    connect(m_displayRow, &SettingsPill::tapped, this, &SettingsTextField::beginEditing);
    // The eye comes first on the Tab chain: reaching the row itself opens the editor.
    setTabOrder(m_reveal, m_displayRow);

    // The editor: a small multi-line box whose placeholder sits where the first character will.
    m_editorBox = new SettingsPill(this);
    m_editorBox->setFixedHeight(editorHeight);
    auto *box = new QVBoxLayout(m_editorBox);
    box->setContentsMargins(editorInset + editorTextLead, editorInset, editorInset, editorInset);
    m_editor = new QPlainTextEdit(m_editorBox);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Typography::monoFont(12));
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(m_title->sourceText());
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setAutoFillBackground(false);
    m_editor->installEventFilter(this);
    box->addWidget(m_editor);
    m_editorPlaceholder = new QLabel(m_placeholder, m_editorBox);
    m_editorPlaceholder->setFont(Typography::monoFont(12));
    m_editorPlaceholder->setTextFormat(Qt::PlainText);
    m_editorPlaceholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_editorPlaceholder->move(editorInset + editorTextLead, editorInset);
    m_editorPlaceholder->adjustSize();
    layout()->addWidget(m_editorBox);
    m_editorBox->hide();
    connect(m_editorBox, &SettingsPill::tapped, m_editor, [this] { m_editor->setFocus(Qt::MouseFocusReason); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, &SettingsTextField::editorChanged);
}

void SettingsTextField::setText(const QString &text)
{
    m_text = text;
    m_syncing = true;
    // Writing only a different text keeps the cursor and the undo history when a parent hands back
    // the value it has just been told of.
    if (m_line && m_line->text() != text)
        m_line->setText(text);
    if (m_editor && m_editor->toPlainText() != text)
        m_editor->setPlainText(text);
    m_syncing = false;
    refreshDisplay();
}

void SettingsTextField::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    if (m_line)
        m_line->setPlaceholderText(placeholder);
    if (m_editorPlaceholder) {
        m_editorPlaceholder->setText(placeholder);
        // The label is in no layout, so nothing else resizes it to a longer text.
        m_editorPlaceholder->adjustSize();
    }
    refreshDisplay();
}

void SettingsTextField::setStoredMask(const QString &mask)
{
    if (m_storedMask == mask)
        return;
    m_storedMask = mask;
    refreshDisplay();
}

void SettingsTextField::setHelp(const std::optional<QString> &help)
{
    m_help->setSourceText(help.value_or(QString()));
    m_help->setVisible(help.has_value());
}

void SettingsTextField::setRevealed(bool revealed)
{
    m_revealed = revealed;
    refreshDisplay();
}

// A plain field has no editor to open, hence the early return. When the editor is already open,
// setEditing() only gives it the focus again.
void SettingsTextField::beginEditing()
{
    if (!m_secret)
        return;
    setEditing(true);
}

// For a secret only the open editor counts: focus on the display row or the eye button gives
// false.
bool SettingsTextField::hasFieldFocus() const
{
    return m_secret ? m_editor->hasFocus() : m_line->hasFocus();
}

// An empty value is settled first, so m_revealed has no effect on a stored mask or a placeholder.
QString SettingsTextField::displayedText() const
{
    if (!m_secret)
        return m_text;
    if (m_text.isEmpty())
        return m_storedMask.isEmpty() ? m_placeholder : m_storedMask;
    return m_revealed ? m_text : maskedValue(m_text);
}

// Runs on every textChanged, whether from typing, pasting or the program; m_syncing marks the
// program's own writes, including the one made below.
void SettingsTextField::editorChanged()
{
    if (m_syncing)
        return;
    QString value = m_editor->toPlainText();
    if (value.contains(QLatin1Char('\n'))) {
        // A key pasted over several lines is one value: the line feeds go, everything else stays.
        value.remove(QLatin1Char('\n'));
        // Pasting "ab", a line feed and "cd" leaves "abcd". Replacing the text sends the cursor to
        // the start, so it is moved to the end, even if the paste was in the middle. The flag
        // stops this write from entering editorChanged() again.
        m_syncing = true;
        m_editor->setPlainText(value);
        m_editor->moveCursor(QTextCursor::End);
        m_syncing = false;
    }
    // Stored before the signal goes out, so a slot that calls text() already gets the new value.
    m_text = value;
    refreshDisplay();
    emit textEdited(value);
}

// Switches between display row and editor. Closing commits nothing, because editorChanged() has
// stored and reported each edit as it came.
void SettingsTextField::setEditing(bool editing)
{
    if (m_editing == editing) {
        if (editing)
            m_editor->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Changed before the widgets are swapped: hiding a focused editor sends it a focus-out, and
    // eventFilter() answers that by calling setEditing(false) again. That inner call then finds
    // the state already reached and returns.
    m_editing = editing;
    if (editing) {
        // The constructor leaves the editor empty, so the first opening loads the value here.
        // Without the flag, that load would be reported as a user edit.
        m_syncing = true;
        if (m_editor->toPlainText() != m_text)
            m_editor->setPlainText(m_text);
        m_editor->moveCursor(QTextCursor::End);
        m_syncing = false;
        // Shown before setFocus(), since a hidden widget does not receive the focus until it is
        // visible.
        m_editorBox->show();
        m_displayRow->hide();
        m_editor->setFocus(Qt::OtherFocusReason);
        m_editorBox->setFocused(true);
    } else {
        m_editorBox->setFocused(false);
        m_displayRow->show();
        m_editorBox->hide();
    }
    refreshDisplay();
}

// Brings the row in line with the current state. Each method that changes the value, the
// placeholder, the stored mask, the revealed flag or the editing state ends up here, and a plain
// field has nothing to update.
void SettingsTextField::refreshDisplay()
{
    if (!m_secret)
        return;
    const bool empty = m_text.isEmpty();
    m_editorPlaceholder->setVisible(empty && !m_placeholder.isEmpty());
    // With no value there is nothing to reveal, even while a stored mask is on show.
    m_reveal->setVisible(!empty);
    m_reveal->setSymbol(m_revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    m_reveal->setToolTip(m_revealed ? tr("Hide") : tr("Reveal"));
    const bool whole = !empty && m_revealed;
    m_revealedView->setVisible(whole);
    m_displayLabel->setVisible(!whole);
    if (whole) {
        if (m_revealedView->toPlainText() != m_text)
            m_revealedView->setPlainText(m_text);
        fitRevealed();
    } else {
        // Empties the hidden view, so the whole value stays in it only while revealed.
        m_revealedView->clear();
        m_displayLabel->setText(displayedText());
    }
    // The label's colour depends on whether there is a value or a stored mask, so it is renewed
    // with the text.
    applyColours();
}

void SettingsTextField::fitRevealed()
{
    // Grows with the wrapped value up to four lines; a longer one is cut at the fourth.
    const int width = std::max(1, m_revealedView->viewport()->width());
    QTextDocument *document = m_revealedView->document();
    // Lays the document out at this width, so that the line counts read below are those of the
    // wrapped text.
    document->setTextWidth(width);
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // A value wrapped over 6 lines gets the height of 4; with a line spacing of 15 that is 4 * 15
    // + 1 = 61 pixels. The document still holds the full text.
    const int shown = std::clamp(lines, 1, revealedLines);
    m_revealedView->setFixedHeight(shown * QFontMetrics(m_revealedView->font()).lineSpacing() + 1);
}

// Handles the events of the child widgets that need more than their own behaviour. Returning true
// swallows a key; everything else goes on to the widget it was meant for.
bool SettingsTextField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_line && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        m_fieldPill->setFocused(event->type() == QEvent::FocusIn);
    } else if (watched == m_displayRow) {
        if (event->type() == QEvent::FocusIn) {
            // Only Tab and Backtab open the editor. Focus arriving for another reason, such as the
            // one given when Return ends an edit, rests on the row.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                beginEditing();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                beginEditing();
                return true;
            }
        }
    } else if (watched == m_revealedView && event->type() == QEvent::Resize) {
        // The new height follows from the text, font and width, not from the old height, so the
        // resize it causes does not keep feeding itself.
        fitRevealed();
    } else if (m_revealedView && watched == m_revealedView->viewport()
               && event->type() == QEvent::MouseButtonRelease) {
        // A click that selected nothing opens the editor, as anywhere else on the row.
        if (!m_revealedView->textCursor().hasSelection())
            beginEditing();
    } else if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Return inserts nothing: it ends the edit, and the keyboard stays on the field.
                setEditing(false);
                // Comes after setEditing(false), which makes the row visible again. The reason
                // must not be a Tab one, or the row would reopen the editor at once.
                m_displayRow->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            m_editorBox->setFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            // In the two excepted cases, such as a context menu opening, only the box's focus mark
            // goes; m_editing stays true and the focus-in branch restores the mark.
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Another window coming forward keeps the edit open, as the focus comes back with it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                setEditing(false);
            else
                m_editorBox->setFocused(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsTextField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// The child widgets get explicit colours, which do not follow a later palette change;
// changeEvent() therefore runs this again.
void SettingsTextField::applyColours()
{
    if (!m_secret)
        return;
    const QPalette &pal = palette();
    const bool empty = m_text.isEmpty();
    // A stored mask is coloured like a value; only the placeholder gets the fainter colour.
    setColour(m_displayLabel, empty && m_storedMask.isEmpty() ? Palette::tertiary(pal) : Palette::secondary(pal));
    setColour(m_revealedView, Palette::primary(pal));
    setColour(m_editorPlaceholder, Palette::tertiary(pal));
    QPalette clear = m_editor->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(clear);
    QPalette revealed = m_revealedView->palette();
    revealed.setColor(QPalette::Base, Qt::transparent);
    m_revealedView->setPalette(revealed);
}

} // namespace Velmora::Views
