/*
 * Shows a small popup with a caption and a text field, and writes the text into the keyword as it
 * is typed. popup places the window near an anchor and gives the field focus. Hiding the window,
 * by whatever route, runs the close callback once, and closing it also deletes the object.
 */
#include "Views/Keywords/KeywordNoteEditor.h"

#include "Model/Keyword.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace Velmora::Views {

// Qt closes a Qt::Popup window when the user clicks outside it, and WA_DeleteOnClose then frees
// it, so holders need a guarded pointer such as QPointer.
KeywordNoteEditor::KeywordNoteEditor(Model::Keyword *keyword, std::function<void()> onClosed, QWidget *parent)
    : QFrame(parent, Qt::Popup), m_keyword(keyword), m_onClosed(std::move(onClosed))
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(6);

    m_caption = new QLabel(captionText(keyword ? keyword->text() : QString()), this);
    m_caption->setFont(Typography::systemFont(11, QFont::DemiBold));
    m_caption->setTextFormat(Qt::PlainText);
    bindTextColour(m_caption, PaletteRole::secondary);
    layout->addWidget(m_caption);

    m_editor = new QPlainTextEdit(this);
    m_editor->setAccessibleName(tr("Note"));
    m_editor->setFont(Typography::systemFont(12));
    m_editor->setFixedSize(240, 90);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setBackgroundVisible(false);
    m_editor->viewport()->setAutoFillBackground(false);
    m_editor->setPlainText(keyword ? keyword->notes() : QString());
    layout->addWidget(m_editor);

    // Connected after the initial setPlainText, so filling the field does not write the note back
    // to the keyword. The keyword may be destroyed or marked deleted while the popup is open, and
    // edits are then dropped.
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_keyword && !m_keyword->isDeleted())
            m_keyword->setNotes(m_editor->toPlainText());
    });
}

QString KeywordNoteEditor::captionText(const QString &term)
{
    return tr("Note for %1").arg(QStringLiteral("\"") + term + QStringLiteral("\""));
}

void KeywordNoteEditor::popup(const QRect &anchor)
{
    // The size has to be settled first, since the placement below uses width() and height().
    adjustSize();
    QPoint at(anchor.left(), anchor.bottom() + 4);
    if (const QScreen *screen = QGuiApplication::screenAt(anchor.center())) {
        const QRect area = screen->availableGeometry();
        // With an anchor at top 900 and bottom 913, a popup 130 high would start at 917 and end at
        // 1047. If the screen area ends at 1039, it moves above the anchor, to 766.
        if (at.y() + height() > area.bottom())
            at.setY(anchor.top() - height() - 4);
        // The inner max keeps the upper bound from falling below the lower one when the popup is
        // wider than the screen; std::clamp requires that order.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    show();
    m_editor->setFocus();
}

void KeywordNoteEditor::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    if (m_closed)
        return;
    // Set before the callback runs, so a further hide event cannot run it again.
    m_closed = true;
    if (m_onClosed)
        m_onClosed();
}

void KeywordNoteEditor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The editor's outline: a rounded rectangle stroked inside its edge.
    const QRectF box = QRectF(m_editor->geometry()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 6, 6);
    p.setPen(QPen(Palette::quaternary(palette()), 1));
    p.drawPath(outline);
}

} // namespace Velmora::Views
