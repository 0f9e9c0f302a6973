/*
 * Collects a list of terms and a match type in a popup and passes them to a callback. Clicking the
 * button opens the popup, and each text change runs refresh, which updates the count and enables
 * or disables the confirming button. The same terms() parser serves the count, the enabling and
 * the submission, so the three agree. Confirming hides and empties the popup before the callback
 * runs; cancelling does the same without calling it.
 */
#include "Views/SearchAds/AddTermsButton.h"

#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/SearchAds/AdsCommon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace Velmora::Views {

// Members are initialised in the order the header declares them: m_matchType has its default
// before m_match reads it, and m_popover exists before the widgets that take it as parent.
// Reordering those declarations would break this.
AddTermsButton::AddTermsButton(const QString &title, const QString &prompt, const QString &confirmTitle,
                               std::function<void(const QStringList &, const QString &)> onSubmit, QWidget *parent)
    : SheetButton(title, Look::bordered, PaletteRole::accent, parent), m_onSubmit(std::move(onSubmit)), m_popover(new QFrame(this, Qt::Popup)),
      m_editor(new QPlainTextEdit(m_popover)),
      m_match(new WorkspaceSegmentedControl({{QStringLiteral("EXACT"), tr("Exact")}, {QStringLiteral("BROAD"), tr("Broad")}},
                                            m_matchType, 160, m_popover)),
      m_count(adsLabel(QString(), Typography::systemFont(10), Palette::tertiary(palette()), m_popover)),
      m_cancel(new SheetButton(tr("Cancel"), Look::bordered, PaletteRole::accent, m_popover)), m_confirm(new SheetButton(confirmTitle, Look::prominent, PaletteRole::accent, m_popover))
{
    setLabelFont(Typography::systemFont(11, QFont::Medium));
    setAutoDefault(false);
    m_popover->setFrameShape(QFrame::StyledPanel);
    auto *column = new QVBoxLayout(m_popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    QLabel *promptLabel = wrappingLabel(prompt, Typography::systemFont(11), Palette::secondary(palette()), m_popover);
    promptLabel->setFixedWidth(280);
    column->addWidget(promptLabel);
    m_editor->setFont(Typography::monoFont(12));
    m_editor->setFixedSize(280, 120);
    // Tab moves on to the next control instead of typing a tab character, so the popup can be
    // worked from the keyboard.
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(title);
    column->addWidget(m_editor);
    column->addWidget(m_match);
    auto *row = new QHBoxLayout;
    row->addWidget(m_count);
    row->addStretch(1);
    m_cancel->setAutoDefault(false);
    m_confirm->setAutoDefault(false);
    row->addWidget(m_cancel);
    row->addWidget(m_confirm);
    column->addLayout(row);

    connect(this, &QPushButton::clicked, this, &AddTermsButton::open);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &AddTermsButton::refresh);
    connect(m_match, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { setMatchType(value.toString()); });
    connect(m_cancel, &QPushButton::clicked, this, &AddTermsButton::cancel);
    connect(m_confirm, &QPushButton::clicked, this, &AddTermsButton::confirm);
    // Nothing has been typed yet, so this first run blanks the count and disables the confirming
    // button.
    refresh();
}

AddTermsButton::~AddTermsButton() = default;

// Order and duplicates are kept. For example, " run \r\n\r\nfit, fast" splits into three pieces,
// the blank middle one is dropped, and "run" and "fit, fast" remain.
QStringList AddTermsButton::terms(const QString &text)
{
    // "\r\n" comes first in the pattern so that the pair counts as one break. Being static, the
    // expression is built once.
    static const QRegularExpression lineBreaks(QStringLiteral("\\r\\n|[\\n\\r\\x0B\\x0C\\x{85}\\x{2028}\\x{2029}]"));
    QStringList kept;
    for (const QString &line : text.split(lineBreaks)) {
        const QString term = trimSpacesAndTabs(line);
        if (!term.isEmpty())
            kept.append(term);
    }
    return kept;
}

QString AddTermsButton::countText(qsizetype count)
{
    return count > 0 ? inflect(count, tr("term"), tr("terms")) : QString();
}

bool AddTermsButton::isShowing() const
{
    // A popup also closes when the user clicks outside it, so the widget is asked rather than a
    // flag kept here.
    return m_popover->isVisible();
}

void AddTermsButton::open()
{
    showBelow(m_popover, this);
    m_editor->setFocus();
}

QString AddTermsButton::enteredText() const
{
    return m_editor->toPlainText();
}

void AddTermsButton::setEnteredText(const QString &text)
{
    // Setting the text emits textChanged, so refresh follows without a call here.
    m_editor->setPlainText(text);
}

void AddTermsButton::setMatchType(const QString &matchType)
{
    m_matchType = matchType;
    m_match->setSelection(matchType);
}

QString AddTermsButton::countLine() const
{
    return m_count->text();
}

void AddTermsButton::refresh()
{
    const QStringList entered = terms(enteredText());
    m_count->setText(countText(entered.size()));
    m_confirm->setEnabled(!entered.isEmpty());
}

void AddTermsButton::confirm()
{
    // The text is parsed again because confirm is public and can be called while the button is
    // disabled; without terms the popup stays open.
    const QStringList entered = terms(enteredText());
    if (entered.isEmpty())
        return;
    // The terms and match type are held in locals, since clearing the editor empties the text they
    // came from. The callback runs last, when the popup is already closed, and no member is
    // touched after it.
    const QString matchType = m_matchType;
    m_popover->hide();
    m_editor->clear();
    if (m_onSubmit)
        m_onSubmit(entered, matchType);
}

void AddTermsButton::cancel()
{
    // The match type is left as it was, so the next opening starts with the last choice.
    m_popover->hide();
    m_editor->clear();
}

} // namespace Velmora::Views
