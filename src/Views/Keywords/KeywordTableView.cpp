/*
 * Joins the store's visible keywords and selection to a header, a lazily filled row list and a
 * floating selection bar. refresh() turns the keywords into ids for the row list and a map from id
 * to keyword; the row list then calls back here to build, bind and empty its widgets, looking
 * keywords up in that map. Clicks, keys and the bar change the store, and its signals bring the
 * result back through refresh() and updateBar(). Sizes run from relayout() to the header and live
 * rows, while placeBar() positions the bar from its animated shift. Sheet requests record what
 * they act on before opening a dialog and clear that record when it closes.
 */
#include "Views/Keywords/KeywordTableView.h"

#include "Model/Keyword.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordRow.h"
#include "Views/Keywords/KeywordTableHeader.h"
#include "Views/Kit/LazyRowList.h"
#include "Views/Keywords/SelectionActionBar.h"
#include "Views/Keywords/TagSheet.h"
#include "Views/Kit/Motion.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace Velmora::Views {

namespace {
constexpr int barBottomGap = 16;
}

KeywordTableView::KeywordTableView(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
                                   std::function<bool()> adsUsable, QWidget *parent)
    : QWidget(parent), m_workspace(workspace), m_store(workspace.store), m_clipboard(clipboard)
{
    // The rows take the keyboard, by Tab or by a click on one; the table itself is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    m_scroller = new QScrollArea(this);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setFrameShape(QFrame::NoFrame);
    // relayout() sizes the content by hand, since it may have to be wider than the viewport; a
    // resizable scroll area would fight over that size.
    m_scroller->setWidgetResizable(false);
    // The content is made no taller than the view, so this area moves sideways only and the header
    // stays in place.
    m_scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroller->viewport()->setAutoFillBackground(false);

    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new KeywordTableHeader(m_content);
    column->addWidget(m_header);
    m_rows = new LazyRowList(KeywordRow::rowHeight, m_content);
    m_rows->setFactory([this](QWidget *parent) { return makeRow(parent); });
    // Widgets are bound as rows come into view. The layout is set again here because relayout()
    // reaches just the live widgets, and the map lookup gives null for a keyword that has since
    // been destroyed.
    m_rows->setBinder([this](QWidget *widget, qint64 id) {
        auto *row = static_cast<KeywordRow *>(widget);
        row->setColumnLayout(m_layout);
        row->setKeyword(m_keywordsById.value(id).data());
    });
    // A widget let go by its row drops its keyword, so it does not hold on to one the store may
    // delete.
    m_rows->setUnbinder([](QWidget *widget, qint64) { static_cast<KeywordRow *>(widget)->setKeyword(nullptr); });
    column->addWidget(m_rows, 1);
    m_rows->setAccessibleName(tr("Keywords"));
    // A screen reader reads every keyword, in view or not, as a row of these cells.
    m_rows->setCellTexts(
        [this](qint64 id) -> QStringList {
            // The id can outlive its keyword: the map holds guarded pointers, which turn null on
            // deletion. Such a row reads as no cells.
            const Model::Keyword *keyword = m_keywordsById.value(id).data();
            if (!keyword)
                return {};
            const auto measured = [keyword](int value) {
                return keyword->isMeasured() ? QString::number(value) : tr("Not measured");
            };
            // A position counts once the keyword is measured: unmeasured gives "Not measured", a
            // measured 7 gives "#7", and a measured 0 gives "Not ranked".
            const QString rank = !keyword->isMeasured()       ? tr("Not measured")
                                 : keyword->currentPosition() > 0 ? QStringLiteral("#%1").arg(keyword->currentPosition())
                                                                  : tr("Not ranked");
            return {keyword->text(), rank, measured(keyword->currentDemand()), measured(keyword->currentPopularity()),
                    measured(keyword->currentDifficulty()), keyword->notes()};
        },
        {tr("Keyword"), tr("Your Position"), tr("Demand"), tr("Popularity"), tr("Difficulty"), tr("Notes")});
    setFocusProxy(m_rows);
    m_rows->setActivator([this](qint64 id) {
        if (Model::Keyword *keyword = m_keywordsById.value(id); keyword && m_onOpenKeyword)
            m_onOpenKeyword(keyword);
    });
    connect(m_rows, &LazyRowList::currentMoved, this,
            [this](qint64 previous, qint64 current, Qt::KeyboardModifiers modifiers) {
                // Moving without Shift leaves the selection as it is; the current row alone
                // changes.
                if (!(modifiers & Qt::ShiftModifier))
                    return;
                // Shift extends from the anchor, or from the row the move started on.
                if (!m_store.selectionAnchorID() && previous != -1)
                    m_store.setSelectionAnchorID(previous);
                m_store.extendKeywordSelection(m_keywordsById.value(current).data());
                // A new anchor must not pull the current row back to it.
                m_rows->setCurrentId(current);
            });
    m_scroller->setWidget(m_content);
    // The table lies on the text background; setWidget() made the content fill itself.
    m_content->setBackgroundRole(QPalette::Base);

    m_bar = new SelectionActionBar(workspace, clipboard, std::move(adsUsable), this);
    m_bar->setOnAddTag([this](const QList<Model::Keyword *> &keywords) { requestNewTag(keywords); });
    m_bar->setOnRunAds([this](const QList<Model::Keyword *> &keywords) { requestRunAds(keywords); });
    m_bar->hide();
    // 0: in place; 1: below the bottom edge. The bar springs in and out with the selection.
    m_barShift = new AnimatedValue(1, this, [this] {
        // Both tests are needed: when the bar starts coming in, the value is still 1 but the
        // target is already 0, and testing the value alone would hide it again at once.
        if (m_barShift->target() >= 1 && m_barShift->value() >= 1)
            m_bar->hide();
        placeBar();
    });

    connect(&m_store, &Store::AppStore::visibleKeywordsChanged, this, &KeywordTableView::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &KeywordTableView::refresh);
    connect(&m_store, &Store::AppStore::selectionChanged, this, &KeywordTableView::updateBar);
    // A click moves the current row to the keyword it chose: the new anchor.
    connect(&m_store, &Store::AppStore::selectionChanged, this, [this] {
        // The selection can change while its anchor stays the same, as when a range grows.
        // Comparing with the last anchor leaves the current row alone then.
        const auto anchor = m_store.selectionAnchorID();
        if (anchor == m_lastAnchor)
            return;
        m_lastAnchor = anchor;
        // An anchor can belong to a keyword that is not among the present rows; the current row
        // then stays where it is.
        if (anchor && m_rows->indexOf(*anchor) >= 0)
            m_rows->setCurrentId(*anchor);
    });
    refresh();
}

// The child widgets are deleted by the base class destructor, after this class's own members are
// gone, so a store signal arriving then would run refresh() or updateBar() on dead state.
KeywordTableView::~KeywordTableView()
{
    // Rows closing an open note editor save the store while the children go; the table must not
    // hear about it any more.
    m_store.disconnect(this);
}

double KeywordTableView::contentWidth(double offeredWidth)
{
    return std::max(offeredWidth, KeywordLayout::minimumWidth);
}

// The row starts without a keyword; the binder supplies it. Each setting handed to live rows
// elsewhere must also be applied here, or rows built later would miss it.
QWidget *KeywordTableView::makeRow(QWidget *parent)
{
    auto *row = new KeywordRow(m_workspace, m_clipboard, parent);
    row->setSingleClickDelay(m_singleClickDelay);
    row->setCallbacks(rowCallbacks());
    row->setColumnLayout(m_layout);
    return row;
}

void KeywordTableView::setSingleClickDelay(int milliseconds)
{
    m_singleClickDelay = milliseconds;
    for (QWidget *widget : m_rows->liveWidgets())
        static_cast<KeywordRow *>(widget)->setSingleClickDelay(milliseconds);
}

// onOpen looks up m_onOpenKeyword when it is called, so that action may be set after rows exist.
// onExtractTerm is left empty without a sheet factory, and that choice is fixed when the callbacks
// are built; setTermSheetFactory() therefore hands them out again.
KeywordRowCallbacks KeywordTableView::rowCallbacks()
{
    KeywordRowCallbacks callbacks;
    callbacks.onOpen = [this](Model::Keyword *keyword) {
        if (m_onOpenKeyword)
            m_onOpenKeyword(keyword);
    };
    if (m_termSheetFactory)
        callbacks.onExtractTerm = [this](Model::Keyword *keyword) { requestExtractTerm(keyword); };
    callbacks.onAddNewTag = [this](const QList<Model::Keyword *> &keywords) { requestNewTag(keywords); };
    return callbacks;
}

void KeywordTableView::setTermSheetFactory(TermSheetFactory factory)
{
    m_termSheetFactory = std::move(factory);
    for (QWidget *widget : m_rows->liveWidgets())
        static_cast<KeywordRow *>(widget)->setCallbacks(rowCallbacks());
}

KeywordRow *KeywordTableView::rowFor(Model::Keyword *keyword) const
{
    return keyword ? static_cast<KeywordRow *>(m_rows->rowWidget(keyword->persistentId())) : nullptr;
}

void KeywordTableView::refresh()
{
    const QList<Model::Keyword *> visible = m_store.visibleKeywords();
    QList<qint64> ids;
    ids.reserve(visible.size());
    // The map is refilled before the ids reach the row list, because binding a row and reading its
    // cell texts both look the keyword up here.
    m_keywordsById.clear();
    m_keywordsById.reserve(visible.size());
    for (Model::Keyword *keyword : visible) {
        ids.append(keyword->persistentId());
        m_keywordsById.insert(keyword->persistentId(), keyword);
    }
    m_rows->setRowIds(ids);
    updateBar();
}

void KeywordTableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void KeywordTableView::relayout()
{
    m_scroller->setGeometry(rect());
    const int offered = width();
    const int contentW = int(contentWidth(offered));
    // A sideways scroll bar takes its height from the rows.
    const int barHeight = contentW > offered ? m_scroller->horizontalScrollBar()->sizeHint().height() : 0;
    // The content's height excludes the scroll bar, so the last row is not covered by it. The
    // lower bound keeps a view shorter than the scroll bar from asking for a negative height.
    m_content->resize(contentW, std::max(0, height() - barHeight));
    const KeywordLayout layout = KeywordLayout::forWidth(contentW);
    // Rows are told just when the columns really change; a resize in height alone skips them. Rows
    // bound later take m_layout in the binder.
    if (layout != m_layout) {
        m_layout = layout;
        m_header->setColumnLayout(layout);
        for (QWidget *widget : m_rows->liveWidgets())
            static_cast<KeywordRow *>(widget)->setColumnLayout(layout);
    }
    placeBar();
}

void KeywordTableView::updateBar()
{
    // Shown for selected keywords on screen: a selection the search hides leaves nothing to act on.
    const bool wanted = !m_store.selectedKeywords().isEmpty();
    // A target below 1 means the bar is in place or on its way in. If that already fits the
    // selection, no new spring starts, but the bar is placed again because its size may have
    // changed.
    if (wanted == (m_barShift->target() < 1))
        return placeBar();
    // Showing comes before the spring, as placeBar() skips a hidden bar. On the way out the
    // animation's callback hides it at the end.
    if (wanted)
        m_bar->show();
    m_barShift->springTo(wanted ? 0 : 1, 0.3, 0.8);
}

void KeywordTableView::placeBar()
{
    if (!m_bar->isVisible())
        return;
    m_bar->adjustSize();
    const QSize size = m_bar->sizeHint();
    // With a height of 600 and a bar 40 high, it rests at 600 - 16 - 40 = 544. The travel is 16 +
    // 40 + 12 = 68, so a shift of 1 puts its top at 612, 12 pixels below the edge.
    const int restingY = height() - barBottomGap - size.height();
    // Slides from below the edge, shadow included.
    const int travel = barBottomGap + size.height() + 12;
    m_bar->setGeometry((width() - size.width()) / 2, restingY + qRound(m_barShift->value() * travel), size.width(),
                       size.height());
    m_bar->raise();
}

// Keys that find nothing to act on, such as Delete without a selection, go on to the base class,
// which leaves them unaccepted for the parent widget. The keypad flag is masked out so that the
// number pad's Delete works like the main one.
void KeywordTableView::keyPressEvent(QKeyEvent *event)
{
    // Text fields inside the rows keep their keys; the rest act on the selection or the current row.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool hasSelection = !m_store.selectedKeywords().isEmpty();
    const auto act = [event](const std::function<void()> &action) {
        action();
        event->accept();
    };
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            // As the selection bar's Delete.
            if (hasSelection)
                return act([this] { m_bar->trigger(SelectionActionBar::Item::remove); });
            break;
        case Qt::Key_Space:
            if (Model::Keyword *current = m_keywordsById.value(m_rows->currentId()))
                return act([this, current] { m_store.toggleKeywordSelection(current); });
            break;
        default: break;
        }
    }
    if (event->matches(QKeySequence::SelectAll))
        return act([this] { m_bar->trigger(SelectionActionBar::Item::selectAll); });
    if (event->matches(QKeySequence::Copy) && hasSelection)
        return act([this] { m_bar->trigger(SelectionActionBar::Item::copy); });
    QWidget::keyPressEvent(event);
}

void KeywordTableView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
}

// Takes a dialog that deletes itself on closing and returns at once, without waiting for it.
// onClosed runs when the dialog finishes, or immediately if there is no dialog, so the caller's
// state is cleared either way. The connection ends with the table.
void KeywordTableView::present(QDialog *dialog, std::function<void()> onClosed)
{
    if (!dialog) {
        onClosed();
        return;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QDialog::finished, this, [onClosed = std::move(onClosed)](int) { onClosed(); });
    dialog->open();
}

void KeywordTableView::requestExtractTerm(Model::Keyword *keyword)
{
    m_extractTermKeyword = keyword;
    if (!m_termSheetFactory || !m_store.selectedApp())
        return; // no view for it yet: the state is kept until a sheet can show it
    present(m_termSheetFactory(keyword, this), [self = QPointer<KeywordTableView>(this)] {
        if (self)
            self->m_extractTermKeyword = nullptr;
    });
}

void KeywordTableView::requestNewTag(const QList<Model::Keyword *> &keywords)
{
    // The box's id is copied into the closing handler, so a sheet that closes late clears its own
    // request and not a newer one.
    m_newTagBox = KeywordsBox::of(keywords);
    const QUuid id = m_newTagBox->id;
    present(new NewTagSheet(m_workspace, keywords, this), [self = QPointer<KeywordTableView>(this), id] {
        // A newer request may have replaced the box in the meantime.
        if (self && self->m_newTagBox && self->m_newTagBox->id == id)
            self->m_newTagBox.reset();
    });
}

void KeywordTableView::requestRunAds(const QList<Model::Keyword *> &keywords)
{
    // The box is set before the check, so runAdsBox() reports the request even when no sheet can
    // be opened; it then stays until a later request replaces it.
    m_runAdsBox = KeywordsBox::of(keywords);
    if (!m_adsSheetFactory || !m_store.selectedApp())
        return;
    QStringList terms;
    for (const Model::Keyword *keyword : keywords)
        terms.append(keyword->text());
    const QUuid id = m_runAdsBox->id;
    present(m_adsSheetFactory(terms, this), [self = QPointer<KeywordTableView>(this), id] {
        if (self && self->m_runAdsBox && self->m_runAdsBox->id == id)
            self->m_runAdsBox.reset();
    });
}

} // namespace Velmora::Views
