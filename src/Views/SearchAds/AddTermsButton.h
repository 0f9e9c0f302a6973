#pragma once

#include "Views/Kit/SheetButton.h"
#include <QStringList>

#include <functional>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace Velmora::Views {

class WorkspaceSegmentedControl;

// A button whose popover takes several terms, one per line, and a match type, and hands both over
// with the confirming button. The popover keeps the match type between openings; confirming or
// cancelling empties the text, clicking elsewhere keeps it.
class AddTermsButton final : public SheetButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddTermsButton)

public:
    AddTermsButton(const QString &title, const QString &prompt, const QString &confirmTitle,
                   std::function<void(const QStringList &terms, const QString &matchType)> onSubmit,
                   QWidget *parent = nullptr);
    ~AddTermsButton() override;

    // The lines of text, trimmed of spaces and tabs, blank ones dropped; a comma does not split.
    static QStringList terms(const QString &text);
    // "3 terms", "1 term"; empty without terms.
    static QString countText(qsizetype count);

    bool isShowing() const;
    void open();
    QString enteredText() const;
    void setEnteredText(const QString &text);
    QString matchType() const { return m_matchType; }
    void setMatchType(const QString &matchType);
    QFrame *popover() const { return m_popover; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }
    QString countLine() const;
    void confirm();
    void cancel();

private:
    void refresh();

    std::function<void(const QStringList &, const QString &)> m_onSubmit;
    QString m_matchType = QStringLiteral("EXACT");
    QFrame *m_popover;
    QPlainTextEdit *m_editor;
    WorkspaceSegmentedControl *m_match;
    QLabel *m_count;
    QPushButton *m_cancel;
    QPushButton *m_confirm;
};

} // namespace Velmora::Views
