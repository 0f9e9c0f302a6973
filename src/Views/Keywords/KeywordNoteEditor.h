#pragma once

#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QPlainTextEdit;

namespace Velmora::Model {
class Keyword;
}

namespace Velmora::Views {

// The popover that edits a keyword's private note. Every edit goes into the keyword at once, as
// typed; closing the popover runs onClosed (the row saves the store there).
class KeywordNoteEditor final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordNoteEditor)

public:
    KeywordNoteEditor(Model::Keyword *keyword, std::function<void()> onClosed, QWidget *parent = nullptr);

    // "Note for "term"".
    static QString captionText(const QString &term);
    QPlainTextEdit *editor() const { return m_editor; }
    // Opens below the anchor rectangle (global coordinates).
    void popup(const QRect &anchor);

protected:
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<Model::Keyword> m_keyword;
    std::function<void()> m_onClosed;
    QLabel *m_caption;
    QPlainTextEdit *m_editor;
    bool m_closed = false;
};

} // namespace Velmora::Views
