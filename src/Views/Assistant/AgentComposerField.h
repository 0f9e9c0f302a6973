#pragma once

#include <QPlainTextEdit>

namespace Velmora::Views {

// The composer's multi-line field. It grows with its text from 18 to 118 pixels and scrolls
// beyond, without a scroller. Return submits (never while an input method composes a word);
// Shift- or Alt-Return break the line; Ctrl-Return submits; Escape is left to the panel.
class AgentComposerField final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AgentComposerField)

public:
    static constexpr qreal minimumHeight = 18;
    static constexpr qreal maximumHeight = 118;

    explicit AgentComposerField(QWidget *parent = nullptr);

    // The height for text that takes usedHeight: the text plus 6, within 18 and maxHeight.
    static qreal heightFor(qreal usedHeight, qreal maxHeight = maximumHeight);
    // A new height is reported only when it moves by more than half a pixel.
    static bool isReportable(qreal height, qreal lastReported);

    qreal lastReported() const { return m_lastReported; }
    // Reports the height the text now needs, when it changed enough.
    void reportHeight();
    // Whether an input method is composing a word in the field.
    bool isComposing() const;

signals:
    void submitted();
    void heightReported(qreal height);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal usedHeight() const;
    void insertLineBreak();

    qreal m_lastReported = 0;
};

} // namespace Velmora::Views
