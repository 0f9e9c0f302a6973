#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;

namespace Velmora::Views {

class SettingsLabel;
class SettingsPill;

// A labelled multi-line text box of fixed height with a placeholder and an optional help line.
// Return inserts a line break and line breaks stay in the value; the parent sees every edit
// through `textEdited`.
class SettingsTextArea final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTextArea)

public:
    // `inset` pads the editor inside the box; `lineFragmentPadding` is the lead-in before the first
    // character of a line, so the placeholder starts where typed text will.
    SettingsTextArea(const QString &title, const QString &placeholder, const QString &text, int height,
                     const std::optional<QString> &help = std::nullopt, int inset = 8, int lineFragmentPadding = 5,
                     QWidget *parent = nullptr);

    QString text() const;
    // Replaces the value from the program: no edit is reported.
    void setText(const QString &text);

    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *helpLabel() const { return m_help; }
    SettingsPill *box() const { return m_box; }
    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *placeholderLabel() const { return m_placeholder; }

signals:
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refreshPlaceholder();
    void applyColours();

    bool m_syncing = false;
    SettingsLabel *m_title;
    SettingsLabel *m_help;
    SettingsPill *m_box;
    QPlainTextEdit *m_editor;
    QLabel *m_placeholder;
};

} // namespace Velmora::Views
