/*
 * Provides the building blocks of the space page: a figure card, a review theme, an app line and
 * the box that stacks rows. The card and the two row types create their labels once in the
 * constructor from the data passed in and have no setters, so new data means new widgets. Their
 * texts and chips come from static helpers that can be called without a widget. SpaceListBox takes
 * finished rows through addRow() and uses its own layout as the list of them, while backgrounds,
 * tints and separators are painted by hand beneath the child widgets.
 */
#include "Views/Market/SpaceParts.h"

#include "Model/Currency.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/InfoDot.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Fills the lowest half point of the widget, so a row has to call it after painting its own
// background or the line is covered.
void paintSeparator(QWidget *widget)
{
    QPainter p(widget);
    p.fillRect(QRectF(0, widget->height() - 0.5, widget->width(), 0.5), Palette::subtleFill(widget->palette()));
}

// For texts that may run over several lines. Plain text shows a quoted review as it was typed,
// with no markup applied.
ThemedLabel *wrapped(const QString &text, qreal size, QFont::Weight weight, ThemeColor colour, QWidget *parent)
{
    auto *label = new ThemedLabel(text, size, weight, colour, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SpaceStatCard::SpaceStatCard(const QString &label, const QString &value, ThemeColor colour, const QString &caption,
                             const std::optional<QString> &definition, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(new ThemedLabel(label.toUpper(), 10, QFont::DemiBold, PaletteRole::secondary, this), 0,
                   Qt::AlignVCenter);
    // Without a definition m_dot stays null, so callers of infoDot() have to expect that. The dot
    // gets the label in its original case, not the upper-cased one.
    if (definition) {
        m_dot = new InfoDot(label, *definition, this);
        top->addWidget(m_dot, 0, Qt::AlignVCenter);
    }
    top->addStretch(1);
    column->addLayout(top);
    m_value = new TextCell(value, Typography::systemFont(24, QFont::Bold), colour, this);
    m_value->setTabular(true);
    column->addWidget(m_value);
    m_caption = new ThemedLabel(caption, 10, QFont::Normal, PaletteRole::secondary, this);
    column->addWidget(m_caption);
    // Takes up spare height, so cards stretched to a common height keep their contents at the top.
    column->addStretch(1);
}

void SpaceStatCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::track(palette()));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

ThemeRow::ThemeRow(const Research::ComplaintTheme &theme, const QDateTime &now, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *count = new TextCell(tr("%1\u00d7").arg(theme.count), Typography::systemFont(12, QFont::Bold),
                               PaletteRole::accent, this);
    count->setTabular(true);
    count->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A fixed, right-aligned width lines the counts up from row to row and starts the titles at
    // the same place.
    count->setFixedWidth(34);
    row->addWidget(count, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(new ThemedLabel(theme.title, 12.5, QFont::DemiBold, PaletteRole::primary, this), 0,
                         Qt::AlignVCenter);
    if (const auto span = spanText(theme.appCount))
        titleLine->addWidget(new ThemedLabel(*span, 10, QFont::Normal, PaletteRole::secondary, this), 0,
                             Qt::AlignVCenter);
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    for (const Services::FeatureRequest &example : theme.examples) {
        auto *quoted = new QVBoxLayout;
        quoted->setSpacing(1);
        ThemedLabel *quote = wrapped(QStringLiteral("\u201c%1\u201d").arg(example.text), 11, QFont::Normal,
                                     PaletteRole::primary, this);
        // Each faded widget needs an effect of its own, because installing one on a second widget
        // removes it from the first. The widget takes ownership of the effect.
        auto *faded = new QGraphicsOpacityEffect(quote);
        faded->setOpacity(0.85);
        quote->setGraphicsEffect(faded);
        quoted->addWidget(quote);
        auto *meta = new QHBoxLayout;
        meta->setSpacing(5);
        // Complaints get a small mark before the app's name; other examples start directly with
        // the name.
        if (example.isComplaint) {
            auto *mark = new SymbolGlyph(QStringLiteral("exclamationmark.bubble"), 8, PaletteRole::poor, this);
            auto *markFade = new QGraphicsOpacityEffect(mark);
            markFade->setOpacity(0.8);
            mark->setGraphicsEffect(markFade);
            meta->addWidget(mark, 0, Qt::AlignVCenter);
        }
        meta->addWidget(new ThemedLabel(example.appName, 9.5, QFont::Medium, PaletteRole::secondary, this), 0,
                        Qt::AlignVCenter);
        meta->addWidget(new ThemedLabel(exampleMeta(example.rating, example.date, now), 9.5, QFont::Normal,
                                        PaletteRole::secondary, this),
                        0, Qt::AlignVCenter);
        meta->addStretch(1);
        quoted->addLayout(meta);
        column->addLayout(quoted);
    }
    row->addLayout(column, 1);
}

std::optional<QString> ThemeRow::spanText(qint64 appCount)
{
    // A count of 1, or 0, gives no text, and the constructor then leaves the label out altogether.
    if (appCount < 2)
        return std::nullopt;
    return tr("across %1 apps").arg(appCount);
}

QString ThemeRow::exampleMeta(qint64 rating, const QDateTime &date, const QDateTime &now)
{
    // A rating of 4 and a date 21 days before now give "4★ · 3 weeks ago". The age depends on the
    // now passed in, not on the system clock.
    return tr("%1\u2605 \u00b7 %2").arg(rating).arg(formatRelativeDate(date, now));
}

void ThemeRow::paintEvent(QPaintEvent *)
{
    paintSeparator(this);
}

// Keeps its own copy of the app in m_app, so spaceApp() stays valid after the analysis it came
// from is replaced.
SpaceAppRow::SpaceAppRow(const Research::SpaceApp &spaceApp, qint64 keywordCount, bool isOwn,
                         const QString &storefront, QWidget *parent)
    : QWidget(parent), m_app(spaceApp), m_isOwn(isOwn)
{
    const Research::AppMonetization &app = spaceApp.monetization;
    setFixedHeight(42);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(10);
    row->addWidget(new AppIconView(app.iconURL, 22, 7, app.name, this), 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(1);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(5);
    nameLine->addWidget(new TextCell(app.name, Typography::systemFont(12, QFont::Medium), PaletteRole::primary, this),
                        0, Qt::AlignVCenter);
    if (isOwn)
        nameLine->addWidget(new TagChip(tr("You"), PaletteRole::accent, false, {}, this), 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    names->addLayout(nameLine);
    m_ranks = new ThemedLabel(tr("ranks for %1 of %2 keywords").arg(spaceApp.appearances).arg(keywordCount), 10,
                              QFont::Normal, PaletteRole::secondary, this);
    names->addWidget(m_ranks);
    // The names take the spare width, which pushes revenue, price and model to the right edge.
    row->addLayout(names, 1);

    // With no revenue text there is neither a cell nor a gap for one, and revenueLabel() returns
    // null. The price below works the same way when its label is empty.
    if (const auto revenue = revenueText(spaceApp, storefront)) {
        auto *cell = new TextCell(*revenue, Typography::systemFont(11, QFont::DemiBold), PaletteRole::good, this);
        cell->setTabular(true);
        m_revenue = cell;
        row->addWidget(cell, 0, Qt::AlignVCenter);
    }
    if (!app.priceLabel.isEmpty()) {
        auto *cell = new TextCell(app.priceLabel, Typography::systemFont(11), PaletteRole::secondary, this);
        cell->setTabular(true);
        m_price = cell;
        row->addWidget(cell, 0, Qt::AlignVCenter);
    }
    const auto [modelName, modelColour] = modelChip(app.model);
    // Chips differ in width with their names. This slot of fixed width, with the chip pushed to
    // its right, keeps the figures before it lined up between rows.
    auto *slot = new QWidget(this);
    slot->setFixedWidth(86);
    auto *slotRow = new QHBoxLayout(slot);
    slotRow->setContentsMargins(0, 0, 0, 0);
    slotRow->addStretch(1);
    slotRow->addWidget(new TagChip(modelName, modelColour, false, {}, slot), 0, Qt::AlignVCenter);
    row->addWidget(slot, 0, Qt::AlignVCenter);
}

std::optional<QString> SpaceAppRow::revenueText(const Research::SpaceApp &spaceApp, const QString &storefront)
{
    const std::optional<double> revenue = spaceApp.monetization.estMonthlyRevenue;
    // An estimate of 0 is treated like a missing one here, so the row shows no "~$0/mo".
    if (!revenue || *revenue <= 0)
        return std::nullopt;
    return tr("~%1/mo").arg(formatMoney(*revenue, Model::Currency::ofStorefront(storefront)));
}

std::pair<QString, PaletteRole> SpaceAppRow::modelChip(Research::MonetizationModel model)
{
    switch (model) {
    case Research::MonetizationModel::subscription: return {tr("Subscription"), PaletteRole::accent};
    case Research::MonetizationModel::freemium: return {tr("One-time IAP"), PaletteRole::fair};
    case Research::MonetizationModel::paid: return {tr("Paid upfront"), PaletteRole::attention};
    // Leaves the switch instead of returning, so a value outside the listed ones also ends up as
    // "Free" and the function returns on every path.
    case Research::MonetizationModel::free: break;
    }
    return {tr("Free"), PaletteRole::good};
}

void SpaceAppRow::paintEvent(QPaintEvent *)
{
    // The tint goes down first; painted after the separator it would lie over the line.
    if (m_isOwn) {
        QPainter p(this);
        p.fillRect(rect(), Palette::withOpacity(Palette::accent(palette()), 0.05));
    }
    paintSeparator(this);
}

SpaceListBox::SpaceListBox(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    // One point of margin keeps the rows from covering the outline painted around the box.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
}

void SpaceListBox::addRow(QWidget *row)
{
    // From here the box owns the row and deletes it along with itself.
    row->setParent(this);
    layout()->addWidget(row);
}

int SpaceListBox::rowCount() const
{
    // Equals the number of rows because addRow() is what fills this layout; a spacer or a heading
    // added to it would be counted too.
    return layout()->count();
}

QWidget *SpaceListBox::row(int index) const
{
    // itemAt() returns null for an index out of range, so the caller gets null rather than a
    // failure.
    QLayoutItem *item = layout()->itemAt(index);
    return item ? item->widget() : nullptr;
}

void SpaceListBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::subtleFill(palette()), 1));
    p.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.02));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

} // namespace Velmora::Views
