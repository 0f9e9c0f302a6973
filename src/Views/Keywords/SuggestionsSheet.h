#pragma once

#include "Research/KeywordSuggestion.h"
#include "Store/Workspace.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class QLabel;
class QLineEdit;
class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class LoadingStatusLabel;
class PickList;
class SheetLinkButton;

// The sheet in which the user reviews the phrases mined for one app from its competitors, picks
// some and starts tracking them in one step. It shows what the suggestion store holds for the app
// and mines again only on Regenerate.
class SuggestionsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SuggestionsSheet)

public:
    static constexpr int sheetWidth = 540;
    static constexpr int sheetHeight = 600;

    enum class ListState { mining, list, empty };

    SuggestionsSheet(Store::Workspace &workspace, Model::TrackedApp *app, QWidget *parent = nullptr);

    // The suggestions that contain the filter (spaces and tabs trimmed, lower-cased) as it stands;
    // all of them for a blank filter, in the list's order.
    static QList<Research::KeywordSuggestion> filtered(const QList<Research::KeywordSuggestion> &suggestions,
                                                       const QString &filter);
    // "Add 1 Keyword", "Add 3 Keywords", "Add 0 Keywords".
    static QString addTitle(qsizetype count);

    QList<Research::KeywordSuggestion> filteredSuggestions() const;
    const QSet<QString> &selected() const { return m_selected; }
    bool isMining() const;
    ListState listState() const;

    void setFilter(const QString &filter);
    // Ticks or unticks a phrase.
    void toggle(const QString &text);
    // "Select All" picks exactly the listed phrases; "Deselect All" empties the picks.
    void toggleAll();
    // Mines the app's suggestions again in a task that outlives the sheet.
    void regenerate();
    // Adds the picked phrases to the app (measured at once), forgets its suggestions and closes.
    void add();

    QLineEdit *filterField() const { return m_filter; }
    SheetButton *regenerateButton() const { return m_regenerate; }
    SheetLinkButton *selectAllButton() const { return m_selectAll; }
    SheetButton *cancelButton() const { return m_cancel; }
    SheetButton *addButton() const { return m_add; }
    QLabel *countLabel() const { return m_count; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    LoadingStatusLabel *findingMoreLabel() const { return m_findingMore; }
    PickList *list() const { return m_list; }

private:
    QWidget *buildHeader();
    QWidget *buildFilterBar();
    QWidget *buildFooter();
    void refresh();
    void refreshSubtitle();

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    QString m_appKey;
    QSet<QString> m_selected;

    QLabel *m_subtitle = nullptr;
    SheetButton *m_regenerate = nullptr;
    QLineEdit *m_filter = nullptr;
    LoadingStatusLabel *m_findingMore = nullptr;
    ThemedLabel *m_count = nullptr;
    QStackedWidget *m_area = nullptr;
    PickList *m_list = nullptr;
    SheetLinkButton *m_selectAll = nullptr;
    SheetButton *m_cancel = nullptr;
    SheetButton *m_add = nullptr;
};

} // namespace Velmora::Views
