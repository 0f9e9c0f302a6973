/*
 * Shows the count and joined text length of the selected keywords in a floating capsule and runs
 * bulk actions on them. Three store signals call refresh, which works out both figures again and
 * rewrites the labels. Clicks go through trigger, which does not rely on those cached figures.
 * Tagging and ads are passed to callbacks, while the other actions work on the store or the
 * clipboard.
 */
#include "Views/Keywords/SelectionActionBar.h"

#include "Store/AppStore.h"
#include "Store/KeywordListText.h"
#include "Views/Keywords/KeywordRowActions.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/SelectionBarButton.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace Velmora::Views {

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFixedSize(1, 16);
    // A translucent middle grey shows on light and dark windows alike, so the line needs no update
    // when the appearance changes.
    line->setStyleSheet(QStringLiteral("background: rgba(128,128,128,0.35); border: none;"));
    return line;
}

} // namespace

SelectionActionBar::SelectionActionBar(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
                                       std::function<bool()> adsUsable, QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_clipboard(clipboard), m_adsUsable(std::move(adsUsable))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);

    SelectionBarButton *clear = addButton(Item::clear, QStringLiteral("xmark"), {});
    clear->setSymbolSize(11, QFont::Bold);
    clear->setToolTip(tr("Clear selection"));
    // The button has no title, so the tooltip also serves as its name for screen readers.
    clear->setAccessibleName(clear->toolTip());
    row->addWidget(clear);

    m_count = new QLabel(this);
    m_count->setFont(Typography::systemFont(12, QFont::DemiBold));
    // Stops QLabel from detecting rich text and reading markup into the string.
    m_count->setTextFormat(Qt::PlainText);
    row->addWidget(m_count);
    row->addWidget(divider(this));

    row->addWidget(addButton(Item::selectAll, QStringLiteral("checklist"), tr("Select All")));
    row->addWidget(addButton(Item::copy, QStringLiteral("doc.on.doc"), tr("Copy")));
    row->addWidget(addButton(Item::copyDetails, QStringLiteral("tablecells"), tr("Copy Details")));
    row->addWidget(addButton(Item::tag, QStringLiteral("tag"), tr("Tag")));
    row->addWidget(addButton(Item::refresh, QStringLiteral("arrow.clockwise"), tr("Refresh")));
    row->addWidget(addButton(Item::runAds, QStringLiteral("megaphone"), tr("Run Ads")));
    row->addWidget(divider(this));
    SelectionBarButton *remove = addButton(Item::remove, QStringLiteral("trash"), tr("Delete"));
    remove->setTint(PaletteRole::poor);
    row->addWidget(remove);

    m_meter = new QLabel(this);
    m_meter->setFont(Typography::systemFont(11));
    m_meter->setTextFormat(Qt::PlainText);
    m_meter->setToolTip(tr("Combined length in the App Store keyword field (100-character limit)."));
    row->addWidget(m_meter);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    // The alpha is cut, not rounded: 0.18 * 255 is 45.9 and becomes 45.
    shadow->setColor(QColor(0, 0, 0, int(0.18 * 255)));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 6);
    setGraphicsEffect(shadow);

    connect(&m_store, &Store::AppStore::selectionChanged, this, &SelectionActionBar::refresh);
    connect(&m_store, &Store::AppStore::visibleKeywordsChanged, this, &SelectionActionBar::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &SelectionActionBar::refresh);
    // Comes last because refresh uses both labels and the Run Ads button without testing them for
    // null.
    refresh();
}

SelectionBarButton *SelectionActionBar::addButton(Item item, const QString &symbol, const QString &title)
{
    auto *button = new SelectionBarButton(symbol, title, this);
    m_buttons.insert(item, button);
    connect(button, &QAbstractButton::clicked, this, [this, item] { trigger(item); });
    return button;
}

QString SelectionActionBar::countText(int count)
{
    return tr("%1 selected").arg(count);
}

QString SelectionActionBar::meterText(int length)
{
    // The 100 here and in the meter's tooltip is written out, so a change to fieldLimit has to be
    // made in those texts too.
    return tr("%1/100 chars").arg(length);
}

QString SelectionActionBar::countText() const
{
    return countText(m_selected);
}

QString SelectionActionBar::meterText() const
{
    return meterText(m_length);
}

void SelectionActionBar::refresh()
{
    // When a selection of 3 is cleared, the early return leaves "3 selected" in the label and 3 in
    // m_selected, so countText is no proof of a current selection. On the first call m_selected is
    // 0, so an empty selection goes through and the labels get their text.
    const QList<Model::Keyword *> selected = m_store.selectedKeywords();
    // The bar leaves when nothing is selected; it keeps its last words on the way out.
    if (selected.isEmpty() && m_selected > 0)
        return;
    m_selected = int(selected.size());
    m_length = Store::joinedKeywordTextsLength(selected);
    m_count->setText(countText());
    m_meter->setText(meterText());
    // A length of exactly 100 still fits and stays in the secondary colour; 101 is the first to
    // turn.
    bindTextColour(m_meter, meterOverLimit() ? ThemeColor(PaletteRole::poor) : ThemeColor(PaletteRole::secondary));
    // An unset adsUsable counts as no; calling an empty std::function would throw. The answer is
    // asked for again here, so a change in it shows at the next refresh that gets this far.
    m_buttons.value(Item::runAds)->setVisible(m_adsUsable && m_adsUsable());
    // New figures or a hidden Run Ads button change the width of the row, and the bar takes its
    // new width from sizeHint.
    adjustSize();
}

void SelectionActionBar::trigger(Item item)
{
    // Held as a list of its own before anything runs, so an action that changes the selection
    // still works on the keywords selected at the start.
    const QList<Model::Keyword *> selected = m_store.selectedKeywords();
    switch (item) {
    case Item::clear:
        m_store.clearKeywordSelection();
        break;
    case Item::selectAll:
        m_store.selectAllKeywords();
        break;
    case Item::copy:
        Store::copyKeywordTerms(selected, m_clipboard);
        break;
    case Item::copyDetails:
        Store::copyKeywordsCSV(selected, m_clipboard);
        break;
    case Item::tag:
        // Without a callback set, the click does nothing; Run Ads follows the same rule.
        if (m_onAddTag)
            m_onAddTag(selected);
        break;
    case Item::refresh:
        startKeywordRefresh(m_store, selected);
        break;
    case Item::runAds:
        if (m_onRunAds)
            m_onRunAds(selected);
        break;
    case Item::remove:
        m_store.deleteKeywords(selected);
        break;
    }
}

QSize SelectionActionBar::sizeHint() const
{
    return QSize(layout()->sizeHint().width(), barHeight);
}

void SelectionActionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset keeps the border, 1 wide, inside the widget. At a height of 40 the shape
    // is 39 high with a radius of 19.5, which makes both ends half circles.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    // The regular material: the window colour, nearly opaque.
    p.fillPath(capsule, Palette::withOpacity(palette().color(QPalette::Window), 0.96));
    // Drawn after the fill, which would otherwise cover the inner half of the border.
    p.setPen(QPen(Palette::withOpacity(Palette::primary(palette()), 0.08), 1));
    p.drawPath(capsule);
}

} // namespace Velmora::Views
