#pragma once

#include "Store/Workspace.h"
#include "Store/AppStore.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QTextEdit;

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class SheetButton;
class ThemedLabel;

// The sheet in which the user pastes search phrases and starts tracking all of them for one app
// in one step: the phrases are added to the app, saved and measured in the background.
class AddKeywordsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddKeywordsSheet)

public:
    static constexpr int sheetWidth = 520;
    static constexpr int sheetHeight = 470;

    // Forgets the app's mined suggestions so that the next load mines them again.
    using SuggestionsReset = std::function<void(Model::TrackedApp &app)>;

    AddKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent = nullptr);

    // Who forgets the app's suggestions after adding; nothing happens while none is set.
    void setSuggestionsReset(SuggestionsReset reset) { m_resetSuggestions = std::move(reset); }

    QString text() const;
    void setText(const QString &text);
    // The distinct phrases of the text the app does not track yet (what Add inserts).
    int phraseCount() const;
    bool editorFocused() const { return m_editorFocused; }

    // The footer's status: "2 keywords ready", "2 new keywords ready · 1 already tracked", "1 keyword already tracked",
    // "Nothing to add yet".
    static QString statusText(int count, int alreadyTracked = 0);
    // The add button's title ("Add 2 & Track" / "Add & Track").
    static QString addButtonTitle(int count);

    QTextEdit *editor() const { return m_editor; }
    QLabel *placeholder() const { return m_placeholder; }
    SheetButton *addButton() const { return m_addButton; }
    SheetButton *cancelButton() const { return m_cancelButton; }
    ThemedLabel *statusLabel() const { return m_status; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QString storefrontChipText() const;

    // The add action: adds the text's phrases to the app with measuring on, forgets the app's
    // suggestions and closes. Does nothing while there is no phrase.
    void add();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildHeader();
    Store::AppStore::KeywordAddition addition() const;
    QWidget *buildEditor();
    QWidget *buildFooter();
    void refresh();
    void refreshStorefront();

    Store::AppStore &m_store;
    QPointer<Model::TrackedApp> m_app;
    SuggestionsReset m_resetSuggestions;
    bool m_editorFocused = false;

    QLabel *m_subtitle = nullptr;
    QLabel *m_flag = nullptr;
    ThemedLabel *m_code = nullptr;
    QWidget *m_editorFrame = nullptr;
    QTextEdit *m_editor = nullptr;
    QLabel *m_placeholder = nullptr;
    QLabel *m_statusIcon = nullptr;
    ThemedLabel *m_status = nullptr;
    SheetButton *m_cancelButton = nullptr;
    SheetButton *m_addButton = nullptr;
};

} // namespace Velmora::Views
