#pragma once

#include <QAbstractButton>
#include <QScrollArea>
#include <QVariant>

class QLabel;

namespace Velmora::Views {

class AnimatedValue;
class WorkspaceSegmentedControl;

// The segmented "Your tool" picker of the connections tab. Tab reaches it; Left and Right choose
// the neighbouring client, and a ring shows keyboard focus.
class ClientPicker final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClientPicker)

public:
    ClientPicker(const QStringList &ids, const QStringList &names, const QString &selection, QWidget *parent = nullptr);

    QString selection() const;
    // Shows another client as chosen without reporting it (the caller's own change).
    void setSelection(const QString &id);
    WorkspaceSegmentedControl *segments() const { return m_segments; }

signals:
    // The user chose another client.
    void selectionChanged(const QString &id);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void choose(const QString &id);

    QStringList m_ids;
    QString m_reported;
    WorkspaceSegmentedControl *m_segments;
    bool m_keyboardFocus = false;
};

// A configuration snippet in the monospaced font, selectable, on a faint rounded card; long lines
// scroll sideways and never wrap.
class SnippetBox final : public QScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnippetBox)

public:
    explicit SnippetBox(QWidget *parent = nullptr);

    void setSnippet(const QString &snippet);
    QString snippet() const;
    QLabel *label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label;
};

// The borderless "Copy" button under a snippet: the accent colour with "doc.on.doc", or "Copied"
// with a checkmark in the colour of success for a moment after a copy.
class SnippetCopyButton final : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SnippetCopyButton)

public:
    explicit SnippetCopyButton(QWidget *parent = nullptr);

    bool isCopied() const { return m_copied; }
    void setCopied(bool copied);
    QString symbol() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool m_copied = false;
    bool m_keyboardFocus = false;
    // 0: the accent of "Copy", 1: the colour of "Copied"; eased out in 0.15 s, back in 0.2 s.
    AnimatedValue *m_tint;
};

// A row of a small symbol or a numbered badge beside a wrapping text in the secondary colour.
QWidget *makeNumberedStep(int number, const QString &text, QWidget *parent);
QWidget *makeSymbolRow(const QString &symbol, const QString &text, QWidget *parent);

} // namespace Velmora::Views
