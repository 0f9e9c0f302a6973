#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

namespace Velmora::Views {

class SettingsIconButton;
class SettingsLabel;
class SettingsPill;
class SettingsSymbol;

// A labelled single-line value with an optional help line under it. A plain value is edited in a
// one-line field. A secret shows a masked form, which the eye button reveals; a click on it opens a
// small editor in which line feeds are dropped as they arrive and Return (or leaving it) goes back
// to the display. The parent sees every edit through `textEdited` and offers its own actions; the
// field keeps no copy it would commit or revert.
class SettingsTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsTextField)

public:
    static constexpr int fieldHeight = 28;
    static constexpr int editorHeight = 64;
    static constexpr int revealedLines = 4;

    SettingsTextField(const QString &title, const QString &placeholder, const QString &text, bool isSecret = false,
                      const std::optional<QString> &help = std::nullopt, QWidget *parent = nullptr);

    // The masked form of a secret, counted in characters as a reader sees them: fewer than 15 give
    // as many bullets, at least six; longer ones the first 7, an ellipsis and the last 4.
    static QString maskedValue(const QString &text);

    QString text() const { return m_text; }
    // Replaces the value from the program: no edit is reported.
    void setText(const QString &text);
    void setPlaceholder(const QString &placeholder);
    // What an empty secret shows in place of its placeholder: the masked form of a value stored
    // elsewhere, which the field never holds (and so never reveals). Empty: none.
    void setStoredMask(const QString &mask);
    QString storedMask() const { return m_storedMask; }
    void setHelp(const std::optional<QString> &help);
    bool isSecret() const { return m_secret; }
    bool isRevealed() const { return m_revealed; }
    void setRevealed(bool revealed);
    bool isEditing() const { return m_editing; }
    // Opens the secret editor with keyboard focus in it.
    void beginEditing();
    // The field or the editor has keyboard focus.
    bool hasFieldFocus() const;
    // What the display row shows now: the placeholder (or stored mask), the masked value or the whole value.
    QString displayedText() const;

    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *helpLabel() const { return m_help; }
    QLineEdit *lineEdit() const { return m_line; }
    SettingsPill *fieldPill() const { return m_fieldPill; }
    SettingsPill *displayRow() const { return m_displayRow; }
    QLabel *displayLabel() const { return m_displayLabel; }
    QTextEdit *revealedView() const { return m_revealedView; }
    SettingsIconButton *revealButton() const { return m_reveal; }
    SettingsSymbol *pencil() const { return m_pencil; }
    SettingsPill *editorBox() const { return m_editorBox; }
    QPlainTextEdit *editor() const { return m_editor; }
    QLabel *editorPlaceholder() const { return m_editorPlaceholder; }

signals:
    // The user changed the value (typing or pasting); the new value.
    void textEdited(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildPlain();
    void buildSecret();
    void editorChanged();
    void setEditing(bool editing);
    void refreshDisplay();
    void fitRevealed();
    void applyColours();

    QString m_text;
    QString m_placeholder;
    QString m_storedMask;
    bool m_secret;
    bool m_revealed = false;
    bool m_editing = false;
    bool m_syncing = false;

    SettingsLabel *m_title = nullptr;
    SettingsLabel *m_help = nullptr;
    QLineEdit *m_line = nullptr;
    SettingsPill *m_fieldPill = nullptr;
    SettingsPill *m_displayRow = nullptr;
    QLabel *m_displayLabel = nullptr;
    QTextEdit *m_revealedView = nullptr;
    SettingsIconButton *m_reveal = nullptr;
    SettingsSymbol *m_pencil = nullptr;
    SettingsPill *m_editorBox = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QLabel *m_editorPlaceholder = nullptr;
};

} // namespace Velmora::Views
