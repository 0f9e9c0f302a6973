/*
 * A plain text field that asks for its own height and turns Return into a submit signal. Edits and
 * resizes both lead to reportHeight, which measures the text and emits heightReported when the
 * result has really moved; the owner does the resizing.
 */
#include "Views/Assistant/AgentComposerField.h"

#include "Views/Kit/Typography.h"

#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

namespace Velmora::Views {

namespace {

constexpr int verticalInset = 3;

} // namespace

AgentComposerField::AgentComposerField(QWidget *parent) : QPlainTextEdit(parent)
{
    setAccessibleName(tr("Message"));
    setFont(Typography::systemFont(12.5));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    setBackgroundVisible(false);
    // Neither the viewport nor the field fills its background, so what the parent painted shows
    // through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setViewportMargins(0, verticalInset, 0, verticalInset);
    setFixedHeight(int(minimumHeight));
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        reportHeight();
        ensureCursorVisible();
    });
}

// Adds the inset above and below, so 50 of text asks for 56, then applies the minimum and last the
// maximum, which wins if they conflict.
qreal AgentComposerField::heightFor(qreal usedHeight, qreal maxHeight)
{
    return std::min(maxHeight, std::max(minimumHeight, usedHeight + 2 * verticalInset));
}

bool AgentComposerField::isReportable(qreal height, qreal lastReported)
{
    return std::abs(height - lastReported) > 0.5;
}

// A block's rectangle covers all its wrapped lines, so long paragraphs count in full.
qreal AgentComposerField::usedHeight() const
{
    qreal height = 0;
    for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next())
        height += blockBoundingRect(block).height();
    return height;
}

void AgentComposerField::reportHeight()
{
    const qreal height = heightFor(usedHeight());
    // Setting the reported height triggers another resizeEvent; this check ends that round, and
    // also drops changes of half a pixel or less.
    if (!isReportable(height, m_lastReported))
        return;
    m_lastReported = height;
    emit heightReported(height);
}

bool AgentComposerField::isComposing() const
{
    // Text the input method has not committed yet sits in the layout's preedit area and not in the
    // document.
    const QTextLayout *layout = textCursor().block().layout();
    return layout && !layout->preeditAreaText().isEmpty();
}

void AgentComposerField::insertLineBreak()
{
    textCursor().insertText(QStringLiteral("\n"));
    ensureCursorVisible();
}

void AgentComposerField::keyPressEvent(QKeyEvent *event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape) {
        // Left unhandled so that a parent widget can act on Escape.
        event->ignore();
        return;
    }
    if (!isReturn) {
        QPlainTextEdit::keyPressEvent(event);
        return;
    }
    // The input method owns Return while it composes a word: no send, no line break.
    if (isComposing()) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Shift or Alt breaks the line; Return with other modifiers, such as Ctrl, submits.
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier))
        insertLineBreak();
    else
        emit submitted();
    event->accept();
}

void AgentComposerField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently, so the height is measured again once the base class
    // has handled the resize.
    reportHeight();
}

} // namespace Velmora::Views
