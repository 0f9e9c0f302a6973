#pragma once

#include "Store/Workspace.h"
#include "Views/Keywords/KeywordDetailStyle.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class QLabel;
class QLineEdit;

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class FlowTags;

// The small sheet that applies one tag to a fixed list of keywords: a new tag typed in, or one
// of the tags already in use picked from its chips.
class NewTagSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewTagSheet)

public:
    static constexpr int sheetWidth = 380;
    static constexpr int sheetHeight = 300;

    NewTagSheet(Store::Workspace &workspace, const QList<Model::Keyword *> &keywords, QWidget *parent = nullptr);

    // "Apply a tag to 1 keyword." / "Apply a tag to 3 keywords."
    static QString subtitleText(qsizetype count);
    // The name without spaces and tabs at either end; line breaks are kept.
    static QString trimmedName(const QString &name);

    QString name() const;
    void setName(const QString &name);

    // Applies the typed tag (trimmed) and closes; an empty name does nothing.
    void apply();
    // Applies the tag exactly as given and closes; the typed name is ignored.
    void pick(const QString &tag);

    QLineEdit *nameField() const { return m_field; }
    SheetButton *addButton() const { return m_addButton; }
    SheetButton *cancelButton() const { return m_cancelButton; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QLabel *existingCaption() const { return m_caption; }
    // The chips of the tags in use; null while no tag is in use.
    FlowTags *existingTags() const { return m_flow; }

private:
    QList<Model::Keyword *> liveKeywords() const;
    void refreshButtons();
    void refreshTags();

    Store::AppStore &m_store;
    QList<QPointer<Model::Keyword>> m_keywords;
    QStringList m_shownTags;

    QLabel *m_subtitle = nullptr;
    QLineEdit *m_field = nullptr;
    ThemedLabel *m_caption = nullptr;
    QWidget *m_tagsHost = nullptr;
    FlowTags *m_flow = nullptr;
    SheetButton *m_cancelButton = nullptr;
    SheetButton *m_addButton = nullptr;
};

} // namespace Velmora::Views
