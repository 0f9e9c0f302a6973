/*
 * Draws three kinds of list from ready-made cells: keywords with scores and ranks, search terms
 * with a track button, and apps with ratings and revenue. Each widget hands AgentFoldingList a row
 * count, a row limit and a function that builds the row at an index, and leaves the folding to
 * that list. Keyword and app rows are fixed once built. Term rows also depend on the selected app,
 * so TermWidget remembers its track buttons and points them at a new target when the selection
 * changes.
 */
#include "Views/Assistant/AgentListWidgets.h"

#include "Views/Assistant/AgentWidgetParts.h"
#include "Views/Assistant/AgentWidgetRules.h"
#include "Views/Kit/AppIconView.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MetricBar.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Rankings/TrackTermButton.h"

#include "Model/ModelContext.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

using namespace Assistant;
using Polarity = AgentMetricCell::Polarity;

namespace {

// Stands for a score or rank that is absent, as opposed to one that is zero.
const QString enDash = QStringLiteral("\u2013");

QVBoxLayout *bareColumn(QWidget *owner, int spacing = 0)
{
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A fixed-width cell, right-aligned, as the keyword table's columns.
QLabel *columnCell(QLabel *label, int width)
{
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Only a missing score becomes a dash; a score of 0 is printed as a number. The polarity decides
// how the number is judged when its colour role is chosen.
QLabel *scoreCell(const std::optional<int> &score, Polarity polarity, int width)
{
    if (!score)
        return columnCell(agentText(enDash, Typography::systemFont(11.5), PaletteRole::tertiary), width);
    return columnCell(agentText(QString::number(*score), Typography::monoFont(11.5, QFont::Medium),
                                agentScoreRole(*score, polarity)),
                      width);
}

QLabel *symbolLabel(const QString &symbol, qreal side, PaletteRole role)
{
    auto *label = new QLabel;
    // The image is drawn at the label's pixel ratio so it stays sharp, in the colour the palette
    // gives at this moment.
    label->setPixmap(QPixmap::fromImage(Symbols::image(symbol, side, Palette::color(role, label->palette()),
                                                       label->devicePixelRatioF())));
    return label;
}

QWidget *keywordRow(const AgentKeywordCell &cell)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 5, 0, 5);
    line->setSpacing(8);
    QLabel *term = agentText(cell.term, Typography::systemFont(12), PaletteRole::primary);
    // The ignored width hint lets a long term be cut instead of widening the row and pushing the
    // number columns out; the tooltip keeps the full term readable.
    term->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    term->setToolTip(cell.term);
    line->addWidget(term, 1);
    line->addWidget(scoreCell(cell.demand, Polarity::positive, 52));
    // Inverse polarity, because a high difficulty is bad where a high demand is good.
    line->addWidget(scoreCell(cell.difficulty, Polarity::inverse, 38));
    auto *rank = new QWidget;
    // Number and arrow share one fixed 44-pixel cell, and the stretch in front pushes them right.
    // A row with an arrow therefore has its number further left, by the arrow and a gap of 3.
    rank->setFixedWidth(44);
    auto *rankLine = new QHBoxLayout(rank);
    rankLine->setContentsMargins(0, 0, 0, 0);
    rankLine->setSpacing(3);
    rankLine->addStretch(1);
    rankLine->addWidget(cell.position ? agentText(QStringLiteral("#%1").arg(*cell.position),
                                                  Typography::monoFont(11.5, QFont::Medium), PaletteRole::primary)
                                      : agentText(enDash, Typography::monoFont(11.5, QFont::Medium), PaletteRole::tertiary));
    // A positive change means a better rank: 3 gives a green-role up arrow, -2 a poor-role down
    // arrow, and 0 or no value gives none.
    if (cell.weeklyChange && *cell.weeklyChange != 0) {
        const bool up = *cell.weeklyChange > 0;
        QLabel *arrow = symbolLabel(up ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down"), 8,
                                    up ? PaletteRole::good : PaletteRole::poor);
        // The label holds only a picture, so its object name is what tells the two directions
        // apart.
        arrow->setObjectName(up ? QStringLiteral("arrowUp") : QStringLiteral("arrowDown"));
        rankLine->addWidget(arrow);
    }
    line->addWidget(rank);
    return row;
}

// Takes over `track`, which may be null: adding it to the row's layout makes the row its parent,
// so it is destroyed with the row.
QWidget *termRow(const AgentTermCell &cell, TrackTermButton *track)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 5, 0, 5);
    line->setSpacing(9);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1.5);
    QLabel *term = agentText(cell.term, Typography::systemFont(12), PaletteRole::primary);
    term->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(term);
    if (cell.note) {
        QLabel *note = agentText(*cell.note, Typography::systemFont(10), PaletteRole::tertiary);
        note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(note);
    }
    line->addLayout(texts, 1);
    // Absent values add no widget, so the term's column takes their room instead of leaving a gap.
    if (cell.demand) {
        MetricBar *bar = MetricBar::demand(*cell.demand);
        bar->setFixedWidth(96);
        line->addWidget(bar);
    }
    if (cell.difficulty) {
        QLabel *difficulty = columnCell(agentText(QString::number(*cell.difficulty), Typography::monoFont(11, QFont::Medium),
                                                  agentScoreRole(*cell.difficulty, Polarity::inverse)),
                                        24);
        difficulty->setToolTip(QObject::tr("Difficulty, higher is harder"));
        line->addWidget(difficulty);
    }
    if (track)
        line->addWidget(track);
    return row;
}

QWidget *appRow(const AgentAppCell &cell)
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(8);
    line->addWidget(new AppIconView(cell.iconURL.value_or(QString()), 26, 7, cell.name));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1.5);
    QLabel *name = agentText(cell.name, Typography::systemFont(12, QFont::Medium), PaletteRole::primary);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name);
    if (cell.subtitle) {
        QLabel *subtitle = agentText(*cell.subtitle, Typography::systemFont(10), PaletteRole::tertiary);
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    auto *figures = new QVBoxLayout;
    figures->setSpacing(1.5);
    // Rating and count are tested separately, and for both a zero counts as missing, so an unrated
    // app does not show a star beside 0.
    if (cell.rating && *cell.rating > 0) {
        auto *stars = new QHBoxLayout;
        stars->setSpacing(2.5);
        stars->addStretch(1);
        stars->addWidget(symbolLabel(QStringLiteral("star.fill"), 8, PaletteRole::gold));
        // One fraction digit, "4.5" as on every other screen.
        stars->addWidget(agentText(formatOneDecimal(*cell.rating), Typography::monoFont(11, QFont::Medium),
                                   PaletteRole::primary));
        figures->addLayout(stars);
    }
    if (cell.ratingCount && *cell.ratingCount > 0) {
        QLabel *count = agentText(formatCompactCount(*cell.ratingCount) + QObject::tr(" ratings"),
                                  Typography::systemFont(9.5), PaletteRole::tertiary);
        count->setAlignment(Qt::AlignRight);
        figures->addWidget(count);
    }
    line->addLayout(figures);
    // Unlike the ratings, an estimate of 0 is still shown, as only a missing value is skipped. The
    // currency comes from the cell's own storefront, so rows of different countries can differ in
    // it.
    if (cell.estMonthlyRevenue) {
        const QString money = formatMoney(*cell.estMonthlyRevenue, Model::Currency::ofStorefront(cell.countryCode));
        QLabel *revenue = agentText(QStringLiteral("~") + money,
                                    Typography::monoFont(11, QFont::Medium), PaletteRole::secondary);
        revenue->setToolTip(QObject::tr("Estimated monthly revenue, inferred from review velocity and pricing"));
        line->addWidget(revenue);
    }
    return row;
}

} // namespace

KeywordWidget::KeywordWidget(const QList<AgentKeywordCell> &rows, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = bareColumn(this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 4);
    header->setSpacing(8);
    const QFont headerFont = Typography::systemFont(9.5, QFont::DemiBold);
    header->addWidget(agentText(tr("Keyword").toUpper(), headerFont, PaletteRole::tertiary), 1);
    // The widths 52, 38 and 44 and the spacing of 8 repeat those in keywordRow(); they must change
    // together or the headings no longer stand over their columns.
    header->addWidget(columnCell(agentText(tr("Demand").toUpper(), headerFont, PaletteRole::tertiary), 52));
    header->addWidget(columnCell(agentText(tr("Diff").toUpper(), headerFont, PaletteRole::tertiary), 38));
    header->addWidget(columnCell(agentText(tr("Rank").toUpper(), headerFont, PaletteRole::tertiary), 44));
    column->addLayout(header);
    // The function keeps its own copy of the rows, since the list may ask for one after the
    // caller's list is gone.
    m_list = new AgentFoldingList(int(rows.size()), AgentRowLimit::keywords,
                                  [rows](int i) { return keywordRow(rows.at(i)); }, true);
    column->addWidget(m_list);
}

// The store may be null: the rows then have no track buttons and nothing is connected. Store and
// app id are set before the list is created because makeRow() reads both whenever the list asks
// for a row.
TermWidget::TermWidget(const AgentTermTable &table, Store::AppStore *store, QWidget *parent)
    : QWidget(parent), m_store(store), m_appId(table.appId)
{
    QVBoxLayout *column = bareColumn(this);
    const QList<AgentTermCell> rows = table.rows;
    m_list = new AgentFoldingList(int(rows.size()), AgentRowLimit::terms,
                                  [this, rows](int i) { return makeRow(rows.at(i)); }, false);
    column->addWidget(m_list);
    if (m_store)
        connect(m_store, &Store::AppStore::selectedAppChanged, this, &TermWidget::retarget);
}

// The remembered pointers turn null when a button is destroyed with its row, so those entries are
// passed over here.
QList<TrackTermButton *> TermWidget::trackButtons() const
{
    QList<TrackTermButton *> buttons;
    for (const QPointer<TrackTermButton> &button : m_buttons) {
        if (button)
            buttons.append(button);
    }
    return buttons;
}

// Finds the app that terms are tracked for. Without an id, or when the id is the selected app's,
// that is the selected app and nothing is fetched. Otherwise all apps are searched: for id 42 with
// app 7 selected the result is app 42 if it is found, else app 7. The result is null only when the
// search finds nothing and no app is selected.
Model::TrackedApp *TermWidget::targetApp(Store::AppStore &store, std::optional<qint64> appId)
{
    Model::TrackedApp *selected = store.selectedApp();
    if (!appId || (selected && selected->trackId() == *appId))
        return selected;
    const QList<Model::TrackedApp *> apps = store.modelContext().fetchAllApps();
    const auto found = std::find_if(apps.cbegin(), apps.cend(),
                                    [&appId](const Model::TrackedApp *app) { return app->trackId() == *appId; });
    return found != apps.cend() ? *found : selected;
}

QWidget *TermWidget::makeRow(const AgentTermCell &cell)
{
    TrackTermButton *track = nullptr;
    if (m_store) {
        Model::TrackedApp *target = targetApp(*m_store, m_appId);
        track = new TrackTermButton(*m_store, cell.term, target, TrackTermButton::Style::icon);
        // The row is a plain widget that passes on no hover changes, so the button's hover state
        // is set here directly.
        track->setHovering(true);
        track->setControlWidth(18);
        // With no target the button is hidden rather than left out, so retarget() can show it once
        // an app is selected.
        track->setVisible(target != nullptr);
        m_buttons.append(track);
    }
    return termRow(cell, track);
}

// Connected only when there is a store, hence no null check. The target is resolved once for all
// the buttons, and each keeps its own term. If the table names an app that can be found, the
// target remains that app whatever is selected.
void TermWidget::retarget()
{
    Model::TrackedApp *target = targetApp(*m_store, m_appId);
    for (TrackTermButton *button : trackButtons()) {
        button->setTerm(button->term(), target, std::nullopt);
        button->setVisible(target != nullptr);
    }
}

AppWidget::AppWidget(const QList<AgentAppCell> &rows, QWidget *parent) : QWidget(parent)
{
    QVBoxLayout *column = bareColumn(this);
    // App rows need neither the store nor this widget, so the function captures nothing but its
    // copy of the cells.
    m_list = new AgentFoldingList(int(rows.size()), AgentRowLimit::apps, [rows](int i) { return appRow(rows.at(i)); },
                                  false);
    column->addWidget(m_list);
}

} // namespace Velmora::Views
