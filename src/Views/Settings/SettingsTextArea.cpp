/*
 * Stacks a title, a box of fixed height and a help line, and lays a separate label over the editor
 * as its placeholder. The editor holds the only copy of the value, which text() reads and
 * setText() replaces. Typing and setText() both reach the same textChanged handler, where
 * m_syncing decides whether textEdited goes out.
 */
#include "Views/Settings/SettingsTextArea.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsPill.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace Velmora::Views {

SettingsTextArea::SettingsTextArea(const QString &title, const QString &placeholder, const QString &text, int height,
                                   const std::optional<QString> &help, int inset, int lineFragmentPadding,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);
    m_title = new SettingsLabel(title, 11, QFont::DemiBold, PaletteRole::secondary, this);
    column->addWidget(m_title);

    m_box = new SettingsPill(this);
    m_box->setFixedHeight(height);
    auto *box = new QVBoxLayout(m_box);
    // The editor's document has no margin of its own, so the lead-in is part of the padding.
    box->setContentsMargins(inset + lineFragmentPadding, inset, inset, inset);
    m_editor = new QPlainTextEdit(text, m_box);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Typography::monoFont(11));
    m_editor->setTabChangesFocus(true);
    m_editor->setAccessibleName(title);
    m_editor->document()->setDocumentMargin(0);
    m_editor->viewport()->setAutoFillBackground(false);
    // The keyboard focus lands on the editor, not on the box around it, so the filter passes it on
    // to the box.
    m_editor->installEventFilter(this);
    box->addWidget(m_editor);
    m_placeholder = new QLabel(placeholder, m_box);
    m_placeholder->setFont(Typography::monoFont(11));
    m_placeholder->setTextFormat(Qt::PlainText);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Same offsets as the layout margins above: with the defaults, 8 + 5 = 13 from the left and 8
    // from the top.
    m_placeholder->move(inset + lineFragmentPadding, inset);
    m_placeholder->adjustSize();
    column->addWidget(m_box);

    m_help = new SettingsLabel(help.value_or(QString()), 10.5, QFont::Normal, PaletteRole::tertiary, this);
    m_help->setWordWrap(true);
    // Only a missing help hides the line; an empty string still counts as help.
    m_help->setVisible(help.has_value());
    column->addWidget(m_help);

    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        refreshPlaceholder();
        if (!m_syncing)
            emit textEdited(m_editor->toPlainText());
    });
    applyColours();
    refreshPlaceholder();
}

QString SettingsTextArea::text() const
{
    return m_editor->toPlainText();
}

void SettingsTextArea::setText(const QString &text)
{
    // setPlainText() emits textChanged before it returns, so the flag has to be up around the
    // call.
    m_syncing = true;
    m_editor->setPlainText(text);
    m_syncing = false;
    refreshPlaceholder();
}

void SettingsTextArea::refreshPlaceholder()
{
    // A lone line break already makes the document non-empty and hides the placeholder.
    m_placeholder->setVisible(m_editor->document()->isEmpty() && !m_placeholder->text().isEmpty());
}

bool SettingsTextArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_box->setFocused(event->type() == QEvent::FocusIn);
    return QWidget::eventFilter(watched, event);
}

void SettingsTextArea::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

// The placeholder's colour is set explicitly and so no longer follows the parent's palette;
// changeEvent() runs this again to renew it. The transparent base lets the box show through the
// editor.
void SettingsTextArea::applyColours()
{
    QPalette pal = m_placeholder->palette();
    pal.setColor(QPalette::WindowText, Palette::tertiary(palette()));
    m_placeholder->setPalette(pal);
    QPalette clear = m_editor->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    m_editor->setPalette(clear);
}

} // namespace Velmora::Views
