#pragma once

#include "Store/Workspace.h"
#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

// The sheet that creates a test app: a name, an App Store category and an optional description.
// Window-modal; open it with open(), a new sheet per presentation.
class CreateTestAppSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateTestAppSheet)

public:
    static constexpr int sheetWidth = 460;
    static constexpr int sheetHeight = 440;

    explicit CreateTestAppSheet(Store::Workspace &workspace, QWidget *parent = nullptr);

    // The categories offered, in order.
    static const QStringList &categories();
    // The text with spaces and tabs removed from both ends; line breaks and inner spaces stay.
    static QString trimmedName(const QString &text);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *categoryPicker() const { return m_category; }
    QPlainTextEdit *descriptionEditor() const { return m_description; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *cancelButton() const { return m_cancel; }

    // Shown while the description is empty (as typed, not trimmed).
    bool isShowingDescriptionPlaceholder() const;

    // Creates the test app from the fields and closes; does nothing while the name is blank.
    void create();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateCreateEnabled();

    Store::AppStore &m_store;
    QLineEdit *m_name;
    QComboBox *m_category;
    QPlainTextEdit *m_description;
    QLabel *m_placeholder = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_create;
};

} // namespace Velmora::Views
