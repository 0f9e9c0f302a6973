#pragma once

#include "Research/KeywordSuggestion.h"
#include "Store/Workspace.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class QLabel;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class PickList;
class SheetCloseButton;

// The sheet that harvests keywords from the competition of one tracked term: the App Store is
// searched for the term once per opening, the phrases the result apps share are offered as a
// checklist, and the ticked ones are tracked for the app in one step.
class TermKeywordsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TermKeywordsSheet)

public:
    static constexpr int sheetWidth = 500;
    static constexpr int sheetHeight = 560;

    enum class ContentState { loading, empty, list };

    // The term is searched and shown exactly as given.
    TermKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app, const QString &term,
                      QWidget *parent = nullptr);

    QString term() const { return m_term; }
    bool isLoading() const { return m_isLoading; }
    const QList<Research::KeywordSuggestion> &keywords() const { return m_keywords; }
    const QSet<QString> &selected() const { return m_selected; }
    ContentState contentState() const;

    void toggle(const QString &text);
    // Adds the ticked phrases to the app (measured at once) and closes.
    void add();

    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *countLabel() const { return m_count; }
    SheetCloseButton *closeButton() const { return m_close; }
    SheetButton *cancelButton() const { return m_cancel; }
    SheetButton *addButton() const { return m_add; }
    PickList *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> load();
    void refresh();

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    QString m_term;
    QList<Research::KeywordSuggestion> m_keywords;
    QSet<QString> m_selected;
    bool m_isLoading = true;
    bool m_started = false;

    QLabel *m_subtitle = nullptr;
    SheetCloseButton *m_close = nullptr;
    QStackedWidget *m_area = nullptr;
    PickList *m_list = nullptr;
    ThemedLabel *m_count = nullptr;
    SheetButton *m_cancel = nullptr;
    SheetButton *m_add = nullptr;
};

} // namespace Velmora::Views
