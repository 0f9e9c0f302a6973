#pragma once

#include "Store/Workspace.h"
#include "Views/Keywords/KeywordLayout.h"
#include "Views/Keywords/KeywordRowActions.h"
#include "Views/Keywords/KeywordsBox.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollArea;
class QDialog;

namespace Velmora::Model {
class Keyword;
}
namespace Velmora::Store {
class AppStore;
class KeywordClipboard;
}

namespace Velmora::Views {

class AnimatedValue;
class KeywordRow;
class KeywordTableHeader;
class LazyRowList;
class SelectionActionBar;

// The table of the selected app's visible keywords: a fixed header over rows built only while in
// view, the floating selection bar, and the sheets its rows and bar ask for. Columns are sized
// from the width it is given; below the minimum width header and rows scroll sideways together.
class KeywordTableView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeywordTableView)

public:
    // Builds a sheet the table has no own view for yet (term keywords, push to ads); it returns
    // the dialog to open, or null for none.
    using TermSheetFactory = std::function<QDialog *(Model::Keyword *keyword, QWidget *parent)>;
    using AdsSheetFactory = std::function<QDialog *(const QStringList &terms, QWidget *parent)>;

    KeywordTableView(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
                     std::function<bool()> adsUsable = {}, QWidget *parent = nullptr);
    ~KeywordTableView() override;

    void setOnOpenKeyword(std::function<void(Model::Keyword *)> action) { m_onOpenKeyword = std::move(action); }
    // Without a term sheet the rows' "Extract Competitor Keywords" is disabled.
    void setTermSheetFactory(TermSheetFactory factory);
    void setAdsSheetFactory(AdsSheetFactory factory) { m_adsSheetFactory = std::move(factory); }
    // How long a click on a row waits for a second one before it selects (see KeywordRow).
    void setSingleClickDelay(int milliseconds);

    // Re-reads the visible keywords and the selection.
    void refresh();

    // The width content is laid out for: the offered width, never below the minimum.
    static double contentWidth(double offeredWidth);

    const KeywordLayout &columnLayout() const { return m_layout; }
    KeywordTableHeader *header() const { return m_header; }
    LazyRowList *rowList() const { return m_rows; }
    SelectionActionBar *selectionBar() const { return m_bar; }
    QScrollArea *horizontalScroller() const { return m_scroller; }
    QWidget *content() const { return m_content; }
    KeywordRow *rowFor(Model::Keyword *keyword) const;

    // The sheet states: what each presented sheet was asked to act on.
    Model::Keyword *extractTermKeyword() const { return m_extractTermKeyword.data(); }
    const std::optional<KeywordsBox> &newTagBox() const { return m_newTagBox; }
    const std::optional<KeywordsBox> &runAdsBox() const { return m_runAdsBox; }

    void requestExtractTerm(Model::Keyword *keyword);
    void requestNewTag(const QList<Model::Keyword *> &keywords);
    void requestRunAds(const QList<Model::Keyword *> &keywords);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();
    void updateBar();
    void placeBar();
    QWidget *makeRow(QWidget *parent);
    KeywordRowCallbacks rowCallbacks();
    void present(QDialog *dialog, std::function<void()> onClosed);

    Store::Workspace &m_workspace;
    Store::AppStore &m_store;
    Store::KeywordClipboard &m_clipboard;
    std::function<void(Model::Keyword *)> m_onOpenKeyword;
    TermSheetFactory m_termSheetFactory;
    AdsSheetFactory m_adsSheetFactory;

    QScrollArea *m_scroller;
    QWidget *m_content;
    KeywordTableHeader *m_header;
    LazyRowList *m_rows;
    SelectionActionBar *m_bar;
    AnimatedValue *m_barShift = nullptr;
    KeywordLayout m_layout;
    int m_singleClickDelay = -1;
    QHash<qint64, QPointer<Model::Keyword>> m_keywordsById;
    std::optional<qint64> m_lastAnchor;

    QPointer<Model::Keyword> m_extractTermKeyword;
    std::optional<KeywordsBox> m_newTagBox;
    std::optional<KeywordsBox> m_runAdsBox;
};

} // namespace Velmora::Views
