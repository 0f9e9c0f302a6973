/*
 * Turns a finished idea report into widgets: a tinted headline card, a card for each component
 * market and rows of crossover evidence, stacked in one scroll area. Wording and colour are chosen
 * by functions that return plain values, and the card builders only lay those values out. The view
 * is built in one pass and nothing here updates it afterwards, so a changed report needs a new
 * view. The keyword chips are painted by a single widget whose height calculation and painting
 * must agree on column count and chip height.
 */
#include "Views/Rankings/IdeaLabReport.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/ResearchPanels.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

// Caps the chips on one component card; further keywords are dropped without a hint that there are
// more.
constexpr int shownKeywords = 6;
// Exclusive bound: 49 competing apps still count as open ground, 50 as contested.
constexpr int contestedSupply = 50;

// Free functions have no tr(), so the translation context is named here. Entries are found only
// under exactly this name; a text without a translation comes back unchanged.
QString text(const char *source)
{
    return QCoreApplication::translate("IdeaLabSheet", source);
}

// Shared by the measuring in chipHeight() and the drawing in paintEvent(); two different fonts
// would let the text outgrow its capsule.
QFont chipFont()
{
    return Typography::systemFont(10.5, QFont::Medium);
}

// Word wrap lets a long text grow downwards; the report has no horizontal scroll bar to reach text
// that runs off the side.
ThemedLabel *wrapping(const QString &content, qreal size, ThemeColor colour, QWidget *parent)
{
    auto *label = new ThemedLabel(content, size, QFont::Normal, colour, parent);
    label->setWordWrap(true);
    return label;
}

// The headline's one colour goes to the panel, the symbol and the title, so the card changes tier
// as a whole.
QWidget *reportCard(const Research::IdeaReport &report, QWidget *parent)
{
    const IdeaHeadline headline = ideaHeadline(report);
    auto *card = new RoundedPanel({12, headline.colour, 0.07, ThemeColor(headline.colour), 0.2}, parent);
    card->setObjectName(QStringLiteral("ideaReportCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(new SheetSymbol(headline.symbol, 15, headline.colour, card));
    auto *title = new ThemedLabel(headline.text, 15, QFont::Bold, headline.colour, card);
    title->setObjectName(QStringLiteral("ideaHeadline"));
    row->addWidget(title);
    row->addStretch(1);
    column->addLayout(row);
    auto *verdict = wrapping(report.verdict(), 12, PaletteRole::secondary, card);
    verdict->setObjectName(QStringLiteral("ideaVerdict"));
    column->addWidget(verdict);
    return card;
}

QWidget *componentCard(const Research::IdeaComponent &component, QWidget *parent)
{
    auto *card = new RoundedPanel({10, PaletteRole::track, 1.0, std::nullopt, 1.0}, parent);
    card->setObjectName(QStringLiteral("componentCard"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *name = new ThemedLabel(capitalizedName(component.name), 12.5, QFont::DemiBold, PaletteRole::primary, card);
    name->setObjectName(QStringLiteral("componentName"));
    header->addWidget(name);
    header->addStretch(1);
    // A component with phrases but no market summary has no chip; the stretch before it keeps the
    // name at the leading edge either way.
    if (const std::optional<ChargeChip> chip = chargeChip(component)) {
        auto *tag = new TagChip(chip->text, chip->colour, false, {}, card);
        tag->setObjectName(QStringLiteral("chargeChip"));
        tag->setAccessibleName(chip->text);
        header->addWidget(tag);
    }
    column->addLayout(header);
    // An empty chip grid would be zero high but would still cost the column's spacing of 8, so it
    // is not added at all.
    if (!component.keywords.isEmpty())
        column->addWidget(new FlowHStack(keywordLabels(component), card));
    return card;
}

QWidget *phraseRow(const Research::CrossoverPhrase &phrase, QWidget *parent)
{
    auto *row = new RoundedPanel({8, PaletteRole::good, 0.06, std::nullopt, 1.0}, parent);
    row->setObjectName(QStringLiteral("crossoverPhrase"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(8);
    layout->addWidget(new SheetSymbol(QStringLiteral("magnifyingglass"), 10, PaletteRole::good, row));
    // The curly quotes belong to the translated text, which lets a language use its own marks.
    layout->addWidget(new ThemedLabel(text("\u201C%1\u201D is already typed into the App Store").arg(phrase.text), 12,
                                      QFont::Normal, PaletteRole::primary, row));
    layout->addStretch(1);
    layout->addWidget(RingGauge::demand(phrase.demand, 24, row));
    return row;
}

QWidget *askRow(const Research::CrossoverAsk &ask, QWidget *parent)
{
    auto *row = new RoundedPanel({8, PaletteRole::accent, 0.05, std::nullopt, 1.0}, parent);
    row->setObjectName(QStringLiteral("crossoverAsk"));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(3);
    layout->addWidget(wrapping(text("\u201C%1\u201D").arg(ask.request.text), 11.5, PaletteRole::primary, row));
    // One arg() call with three strings fills the markers in a single pass, so a "%1" inside a
    // review or app name is not replaced again.
    layout->addWidget(wrapping(text("%1 user, in a review of %2, reaching for \u201C%3\u201D")
                                   .arg(ask.componentName, ask.request.appName, ask.matchedWord),
                               10, PaletteRole::tertiary, row));
    return row;
}

// The returned column already belongs to `into`, so callers go on adding to it and must not delete
// it. The heading is parented to `parent`, which should be the widget that carries `into`.
QVBoxLayout *section(const QString &title, int spacing, QVBoxLayout *into, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(spacing);
    column->addWidget(new ThemedLabel(title, 13, QFont::DemiBold, PaletteRole::primary, parent));
    into->addLayout(column);
    return column;
}

} // namespace

IdeaHeadline ideaHeadline(const Research::IdeaReport &report)
{
    switch (report.evidenceLevel()) {
    // Both texts keep the good colour; only the number of competing apps decides between them.
    case 2:
        return {QStringLiteral("checkmark.seal.fill"),
                report.intersectionSupply < contestedSupply ? text("Category-creation opportunity")
                                                            : text("Real intersection, contested ground"),
                PaletteRole::good};
    // Either kind of crossover evidence is enough for the "Promising" text; the other one needs
    // both lists to be empty.
    case 1:
        return {QStringLiteral("exclamationmark.circle.fill"),
                !report.crossoverPhrases.isEmpty() || !report.crossoverAsks.isEmpty()
                    ? text("Promising, but monetization unproven")
                    : text("Ingredients proven, interest unvalidated"),
                PaletteRole::fair};
    // Level 0 and every value without a case of its own land here, so a newly added level would
    // read as lacking demand until it gets one.
    default:
        return {QStringLiteral("xmark.circle.fill"), text("The ingredients lack demand"), PaletteRole::poor};
    }
}

// Lower-cases the whole name first, then raises the first character after each space or hyphen:
// "long-distance RUNNING" becomes "Long-Distance Running". A leading digit uses up the word start,
// so "3D art" becomes "3d Art".
QString capitalizedName(const QString &name)
{
    QString shown = name.toLower();
    bool wordStart = true;
    for (QChar &c : shown) {
        if (c.isSpace() || c == QLatin1Char('-')) {
            wordStart = true;
        } else if (wordStart) {
            c = c.toUpper();
            wordStart = false;
        }
    }
    return shown;
}

std::optional<ChargeChip> chargeChip(const Research::IdeaComponent &component)
{
    // Tested before the summary, so a component without phrases reads "No live demand" even when
    // it has market figures.
    if (component.keywords.isEmpty())
        return ChargeChip{text("No live demand"), PaletteRole::poor};
    if (!component.summary)
        return std::nullopt;
    // Only the number of charging apps sets the colour, not its share: 2 of 4 is fair, 3 of 40 is
    // good.
    const int charging = component.summary->earningAppCount;
    return ChargeChip{QString::number(charging) + text(" of ") + QString::number(component.summary->appCount)
                          + text(" apps charge"),
                      charging < 3 ? PaletteRole::fair : PaletteRole::good};
}

QStringList keywordLabels(const Research::IdeaComponent &component)
{
    QStringList labels;
    // mid() stops at the end of the list, so four keywords give four labels and none gives an
    // empty list. The component's own order is kept.
    for (const Research::KeywordSuggestion &keyword : component.keywords.mid(0, shownKeywords))
        labels.append(keyword.text + QStringLiteral("  ") + QString::number(keyword.frequency));
    return labels;
}

FlowHStack::FlowHStack(const QStringList &items, QWidget *parent) : QWidget(parent), m_items(items)
{
    // The chips wrap, so the height follows from the width the layout grants; the policy states
    // this alongside the hasHeightForWidth() override.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FlowHStack::columnCount(int width)
{
    // n columns need n * 130 + (n - 1) * 6, so adding one gap to the width makes each column cost
    // 136. A width of 402 gives 408 / 136 = 3 columns, 401 gives 2. The floor of 1 also keeps
    // callers from dividing by zero.
    return std::max(1, (width + gap) / (minimumColumn + gap));
}

int FlowHStack::chipHeight() const
{
    // Rounded up so that no part of a line is cut off; the extra 6 leaves 3 above and below the
    // centred text.
    return int(std::ceil(QFontMetricsF(chipFont()).height())) + 6;
}

int FlowHStack::heightForWidth(int width) const
{
    // Without this, zero rows would give a height of minus one gap.
    if (m_items.isEmpty())
        return 0;
    // Division rounded up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, with two gaps between
    // them.
    const int rows = int((m_items.size() + columnCount(width) - 1) / columnCount(width));
    return rows * chipHeight() + (rows - 1) * gap;
}

QSize FlowHStack::sizeHint() const
{
    // The width at which exactly three columns fit: 3 * 130 + 2 * 6 = 402.
    const int width = 3 * minimumColumn + 2 * gap;
    return QSize(width, heightForWidth(width));
}

QSize FlowHStack::minimumSizeHint() const
{
    // One column is the narrowest form, so the height is that of all chips stacked.
    return QSize(minimumColumn, heightForWidth(minimumColumn));
}

void FlowHStack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Palette::accent(palette());
    const QFont font = chipFont();
    p.setFont(font);
    // The same column count as in heightForWidth(), otherwise the last rows would fall outside the
    // widget.
    const int columns = columnCount(width());
    // Columns share the leftover width as fractions: at 420 wide, three columns are (420 - 12) / 3
    // = 136 each.
    const qreal cell = (width() - (columns - 1) * gap) / qreal(columns);
    const int height = chipHeight();
    for (int i = 0; i < m_items.size(); ++i) {
        const int row = i / columns;
        const int column = i % columns;
        const qreal x = column * (cell + gap);
        const qreal y = row * (height + gap);
        // 16 is the padding of 8 on both sides, so an elided text plus padding still fits its
        // cell.
        const QString shown = Typography::elided(font, m_items.at(i), cell - 16);
        // The capsule hugs its text, so a text 60 wide gets a chip of 76 in a 130 cell; the cell
        // width is the upper limit.
        const qreal chipWidth = std::min(cell, Typography::textWidth(font, shown, true) + 16);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(x, y, chipWidth, height), height / 2.0, height / 2.0);
        p.fillPath(capsule, Palette::withOpacity(accent, 0.1));
        p.setPen(accent);
        Typography::drawText(p, QRectF(x + 8, y, chipWidth - 16, height), Qt::AlignLeft | Qt::AlignVCenter, shown, true);
    }
}

QWidget *ideaReportView(const Research::IdeaReport &report, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, which is what makes labels wrap and chip columns
    // adapt.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A bar that is always there keeps the viewport's width independent of the content's height,
    // so nothing reflows when the report outgrows the view.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    column->addWidget(reportCard(report, content));

    QVBoxLayout *markets = section(text("Component Markets"), 10, column, content);
    for (const Research::IdeaComponent &component : report.components)
        markets->addWidget(componentCard(component, content));
    // The section heading is already in place, so this sentence fills what would be an empty
    // section.
    if (report.components.isEmpty()) {
        markets->addWidget(wrapping(text("The model couldn't split this idea into component markets. Try a more "
                                         "concrete description."),
                                    12, PaletteRole::secondary, content));
    }

    QVBoxLayout *crossover = section(text("Crossover Evidence"), 10, column, content);
    // Shown only when both lists are empty; one phrase or one ask is enough to replace it with
    // rows.
    if (report.crossoverPhrases.isEmpty() && report.crossoverAsks.isEmpty()) {
        crossover->addWidget(wrapping(text("No compound searches surface in the store yet and no component users mention "
                                           "the other side in reviews. The intersection is unproven, which means either "
                                           "dead or genuinely early."),
                                      12, PaletteRole::secondary, content));
    }
    for (const Research::CrossoverPhrase &phrase : report.crossoverPhrases)
        crossover->addWidget(phraseRow(phrase, content));
    for (const Research::CrossoverAsk &ask : report.crossoverAsks)
        crossover->addWidget(askRow(ask, content));
    // A count below 1 leaves the sentence out altogether.
    if (report.intersectionSupply >= 1) {
        auto *supply = new ThemedLabel(text("%1 apps currently compete for the strongest compound phrase.")
                                           .arg(report.intersectionSupply),
                                       11, QFont::Normal, PaletteRole::tertiary, content);
        supply->setObjectName(QStringLiteral("intersectionSupply"));
        crossover->addWidget(supply);
    }
    // Takes up spare height, so a short report stays at the top instead of spreading its cards.
    column->addStretch(1);
    // Set last because a scroll area expects the widget's layout to be in place already; the
    // scroll area owns the content from here on.
    scroll->setWidget(content);
    return scroll;
}

} // namespace Velmora::Views
