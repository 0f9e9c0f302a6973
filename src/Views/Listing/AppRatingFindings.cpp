/*
 * Shows the checks of a rating report as rows that fold open, and a written verdict on them in a
 * card. setReport puts failing, warning and passing checks in one list and unknown ones in a block
 * that hides when empty; fillList deletes the old rows and builds new ones for both. Fold states
 * therefore live outside the rows, in hashes keyed by check id that each row updates through
 * expandedChanged. The prompt and verdict cards are separate widgets that hand a click to the
 * function they were given.
 */
#include "Views/Listing/AppRatingFindings.h"

#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Keywords/PickSheetParts.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Listing/AppRatingParts.h"
#include "Views/Rankings/RankedAppParts.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// A plain button whose whole rectangle takes the click, its look made of the widgets laid in it.
class LineButton final : public QAbstractButton
{
public:
    explicit LineButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // Both hints come from the layout that the owner sets on the button. Before there is one they
    // are invalid sizes, which Qt reads as no preference.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
    QSize minimumSizeHint() const override { return layout() ? layout()->minimumSize() : QSize(); }

protected:
    // Draws the focus ring and nothing else, as the child widgets make up the rest. The inset of
    // 0.75 is half the pen width of 1.5, so the stroke stays inside the widget and is not clipped.
    void paintEvent(QPaintEvent *) override
    {
        if (!hasFocus() || focusPolicy() == Qt::NoFocus)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Palette::withOpacity(Palette::accent(palette()), 0.6), 1.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
    }
    // Return and Enter click as well. They stop here, so they do not travel on to a parent such as
    // a dialog with a default button; other keys go to the base class, which handles Space.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }
};

// Mouse events skip such a widget and reach the one beneath it, so a click on a glyph or headline
// counts as a click on its LineButton.
void passClicksThrough(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A column of one block per non-empty list of the verdict: its title, then one line per item.
void addVerdictList(QVBoxLayout *column, QWidget *parent, const QString &title, const QString &symbol,
                    PaletteRole colour, qreal itemSize, QFont::Weight itemWeight, const QStringList &items)
{
    // An empty list adds neither title nor block, so the column shows no gap for it.
    if (items.isEmpty())
        return;
    auto *block = new QVBoxLayout;
    block->setSpacing(5);
    block->addWidget(new ThemedLabel(title, 11, QFont::DemiBold, colour, parent));
    for (const QString &item : items) {
        auto *line = new QHBoxLayout;
        line->setSpacing(7);
        auto *glyph = new SymbolGlyph(symbol, 10, colour, parent);
        line->addWidget(glyph, 0, Qt::AlignTop);
        QLabel *text = wrappingLabel(item, itemSize, itemWeight, PaletteRole::primary, parent);
        text->setObjectName(QStringLiteral("verdictItem"));
        line->addWidget(text, 1);
        block->addLayout(line);
    }
    column->addLayout(block);
}

} // namespace

// Only the headline line is a button. The detail is laid out below it, outside the button, so
// clicking the detail does not fold the row. The first fold state is applied directly, without a
// fade or a signal.
FindingRow::FindingRow(const Listing::ListingCheck &check, bool expanded, QWidget *parent)
    : QWidget(parent), m_check(check), m_expanded(expanded), m_line(new LineButton(this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 5);
    column->setSpacing(5);

    auto *line = new QHBoxLayout(m_line);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *verdict = new SymbolGlyph(verdictSymbol(check.verdict), 11, verdictColour(check.verdict), m_line);
    passClicksThrough(verdict);
    line->addWidget(verdict, 0, Qt::AlignTop);
    QLabel *headline = wrappingLabel(check.headline, 12.5, QFont::Normal, PaletteRole::primary, m_line);
    // The first line of the headline sits level with the verdict and the chevron.
    headline->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    passClicksThrough(headline);
    line->addWidget(headline, 1);
    line->addSpacing(4);
    m_chevronDown = new SymbolGlyph(QStringLiteral("chevron.down"), 8.5, PaletteRole::tertiary, m_line);
    m_chevronUp = new SymbolGlyph(QStringLiteral("chevron.up"), 8.5, PaletteRole::tertiary, m_line);
    // Both chevrons stay in the layout and one of them is visible at a time, so a toggle only
    // swaps which one is shown.
    for (SymbolGlyph *chevron : {m_chevronDown, m_chevronUp}) {
        passClicksThrough(chevron);
        line->addWidget(chevron, 0, Qt::AlignTop);
    }
    // The button has no text of its own, so assistive tools need the headline as its name.
    m_line->setAccessibleName(check.headline);
    column->addWidget(m_line);

    m_detail = wrappingLabel(check.detail, 12, QFont::Normal, PaletteRole::secondary, this);
    // The margin of 19 is the verdict glyph's size of 11 plus the line's spacing of 8, which sets
    // the detail under the headline. Change the three together.
    m_detail->setContentsMargins(19, 0, 0, 0);
    column->addWidget(m_detail);

    m_chevronDown->setVisible(!m_expanded);
    m_chevronUp->setVisible(m_expanded);
    m_detail->setVisible(m_expanded);
    connect(m_line, &QAbstractButton::clicked, this, &FindingRow::toggle);
}

QString FindingRow::chevronSymbol() const
{
    return m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
}

// There is no default case, so a compiler can warn when a new verdict is added to the enum. The
// unknown verdict leaves the switch and gets the question mark.
QString FindingRow::verdictSymbol(Listing::CheckVerdict verdict)
{
    switch (verdict) {
    case Listing::CheckVerdict::pass: return QStringLiteral("checkmark.circle.fill");
    case Listing::CheckVerdict::warn: return QStringLiteral("exclamationmark.triangle.fill");
    case Listing::CheckVerdict::fail: return QStringLiteral("xmark.circle.fill");
    case Listing::CheckVerdict::unknown: break;
    }
    return QStringLiteral("questionmark.circle");
}

// Falls back like verdictSymbol; a new verdict needs a case in both, or its symbol and colour will
// not agree.
PaletteRole FindingRow::verdictColour(Listing::CheckVerdict verdict)
{
    switch (verdict) {
    case Listing::CheckVerdict::pass: return PaletteRole::good;
    case Listing::CheckVerdict::warn: return PaletteRole::fair;
    case Listing::CheckVerdict::fail: return PaletteRole::poor;
    case Listing::CheckVerdict::unknown: break;
    }
    return PaletteRole::secondary;
}

// Flips the flag first and derives the visible parts from it. The signal comes last, so a listener
// finds the row already in its new state. Only unfolding fades; folding is immediate.
void FindingRow::toggle()
{
    m_expanded = !m_expanded;
    m_chevronDown->setVisible(!m_expanded);
    m_chevronUp->setVisible(m_expanded);
    m_detail->setVisible(m_expanded);
    if (m_expanded && !Motion::isReduced()) {
        // The label owns its effect and the effect owns the animation. If the row is folded and
        // unfolded again within the 180 ms, installing the new effect deletes the old one together
        // with its running animation, so the old fade cannot finish later and remove the new
        // effect.
        auto *fade = new QGraphicsOpacityEffect(m_detail);
        m_detail->setGraphicsEffect(fade);
        auto *animation = new QPropertyAnimation(fade, "opacity", fade);
        animation->setDuration(180);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        QLabel *detail = m_detail;
        connect(animation, &QPropertyAnimation::finished, detail, [detail] { detail->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    emit expandedChanged(m_expanded);
}

// Draws the one pixel separator along the bottom edge, in the space that the layout's bottom
// margin of 5 keeps free.
void FindingRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::subtleFill(palette()));
}

// The unknown checks sit in a widget of their own, so a single setVisible covers their title and
// rows. It starts hidden, because there is nothing to list until setReport runs.
AppRatingFindings::AppRatingFindings(QWidget *parent)
    : QWidget(parent),
      m_count(new ThemedLabel(QString(), 11, QFont::Medium, PaletteRole::secondary, this)),
      m_mainList(new QVBoxLayout),
      m_unknownBlock(new QWidget(this)),
      m_unknownList(new QVBoxLayout)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(9);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SectionLabel(tr("Findings"), this), 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(wrappingLabel(tr("These findings do not affect the score. AR counts only what the market has "
                                       "done, and fixing them is how you move it."),
                                    11, QFont::Normal, PaletteRole::secondary, this));
    m_mainList->setSpacing(9);
    column->addLayout(m_mainList);

    auto *unknown = new QVBoxLayout(m_unknownBlock);
    unknown->setContentsMargins(0, 4, 0, 0);
    unknown->setSpacing(9);
    unknown->addWidget(new ThemedLabel(tr("Not measurable yet"), 11, QFont::DemiBold, PaletteRole::secondary, m_unknownBlock));
    m_unknownList->setSpacing(9);
    unknown->addLayout(m_unknownList);
    column->addWidget(m_unknownBlock);
    m_unknownBlock->hide();
}

// Replaces the rows of one list and carries over the fold states by check id. The hash must
// outlive the rows, since their connections write to it after this method returns; the callers
// pass members.
QList<FindingRow *> AppRatingFindings::fillList(QVBoxLayout *layout, const QList<Listing::ListingCheck> &checks,
                                                QHash<QString, bool> &folds)
{
    // takeAt hands over the layout item but leaves the widget alone, so both are deleted, the
    // widget first because it is reached through the item. Rows go at once, not through
    // deleteLater, so setReport must not be called from a row's own signal.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QHash<QString, bool> kept;
    QList<FindingRow *> rows;
    // Rows of unknown checks belong to the block, so they hide along with it.
    QWidget *owner = layout == m_unknownList ? m_unknownBlock : this;
    for (const Listing::ListingCheck &check : checks) {
        // A check not seen in the last report starts folded. If two checks share an id, they share
        // one entry, and the row toggled last decides the state both get at the next fill.
        const bool expanded = folds.value(check.id, false);
        kept.insert(check.id, expanded);
        auto *row = new FindingRow(check, expanded, owner);
        const QString id = check.id;
        // The pointer stays valid after the assignment below, because that replaces the contents
        // of the hash and not the hash itself.
        QHash<QString, bool> *states = &folds;
        connect(row, &FindingRow::expandedChanged, this, [states, id](bool on) { states->insert(id, on); });
        layout->addWidget(row);
        rows.append(row);
    }
    // A check that left the list starts folded when it comes back.
    folds = kept;
    return rows;
}

// May be called again for each new report. The row lists must be taken from fillList every time,
// as the earlier pointers refer to deleted rows. Each list has its own fold states, so a check
// that moves from unknown to passing starts folded.
void AppRatingFindings::setReport(const Listing::AppRatingReport &report)
{
    m_count->setText(tr("%1 of %2 checks passing")
                         .arg(report.passingChecks().size())
                         .arg(report.assessedChecks().size()));
    // The most urgent come first: with A passing, B failing and C warning, the rows read B, C, A.
    QList<Listing::ListingCheck> ordered = report.failingChecks();
    ordered += report.warningChecks();
    ordered += report.passingChecks();
    m_mainRows = fillList(m_mainList, ordered, m_mainFolds);
    const QList<Listing::ListingCheck> unknown = report.unknownChecks();
    m_unknownRows = fillList(m_unknownList, unknown, m_unknownFolds);
    m_unknownBlock->setVisible(!unknown.isEmpty());
}

QString AppRatingFindings::countText() const
{
    return m_count->text();
}

// Asks about visibility relative to this widget, so the answer is right even while the window
// itself is not shown, when isVisible would be false.
bool AppRatingFindings::showsUnknownTitle() const
{
    return m_unknownBlock->isVisibleTo(this);
}

AppRatingAnalysisPrompt::AppRatingAnalysisPrompt(std::function<void()> onRun, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new AccentCard(this);
    outer->addWidget(card);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(11);
    row->addWidget(new SymbolGlyph(QStringLiteral("text.magnifyingglass"), 15, PaletteRole::accent, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(new ThemedLabel(tr("Deeper analysis"), 12.5, QFont::DemiBold, PaletteRole::primary, card));
    texts->addWidget(wrappingLabel(tr("Sort every finding below into what to fix first, what is working, and what is "
                                      "costing you."),
                                   11.5, QFont::Normal, PaletteRole::secondary, card));
    row->addLayout(texts, 1);
    row->addSpacing(8);
    m_button = new SheetButton(tr("Analyse"), SheetButton::Look::prominent, PaletteRole::accent, card);
    m_button->setLabelFont(Typography::systemFont(11, QFont::Medium));
    // Keeps Return in a surrounding dialog from starting the analysis by accident.
    m_button->setAutoDefault(false);
    row->addWidget(m_button, 0, Qt::AlignTop);
    // The function moves into the connection and lives as long as that does. An empty one leaves a
    // button that does nothing.
    connect(m_button, &QAbstractButton::clicked, this, [onRun = std::move(onRun)] {
        if (onRun)
            onRun();
    });
}

AppRatingVerdictView::AppRatingVerdictView(const Services::ListingVerdict &verdict, std::function<void()> onRerun,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new AccentCard(this);
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(11);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new SectionLabel(tr("Analysis"), card), 0, Qt::AlignVCenter);
    header->addStretch(1);
    // Without a function there is no button at all, unlike in the prompt. The test comes before
    // the move, so the connected lambda can call it unchecked.
    if (onRerun) {
        auto *rerun = new SheetLinkButton(tr("Run again"), card);
        rerun->setFont(Typography::systemFont(10, QFont::Medium));
        connect(rerun, &QAbstractButton::clicked, this, [onRerun = std::move(onRerun)] { onRerun(); });
        header->addWidget(rerun, 0, Qt::AlignVCenter);
        m_rerun = rerun;
    }
    column->addLayout(header);
    // An empty summary gets no label, which would otherwise leave an extra gap of 11 in the
    // column.
    if (!verdict.summary.isEmpty()) {
        QLabel *summary = wrappingLabel(verdict.summary, 12.5, QFont::Normal, PaletteRole::primary, card);
        summary->setObjectName(QStringLiteral("verdictSummary"));
        column->addWidget(summary);
    }
    // The three lists come in order of what to act on, and the fixes stand out with a larger,
    // heavier font.
    addVerdictList(column, card, tr("Fix these first"), QStringLiteral("arrow.right.circle.fill"), PaletteRole::accent,
                   12, QFont::Medium, verdict.fixes);
    addVerdictList(column, card, tr("Working for you"), QStringLiteral("checkmark.circle.fill"), PaletteRole::good, 11.5,
                   QFont::Normal, verdict.strengths);
    addVerdictList(column, card, tr("Costing you"), QStringLiteral("exclamationmark.circle.fill"), PaletteRole::poor,
                   11.5, QFont::Normal, verdict.weaknesses);
    column->addWidget(wrappingLabel(tr("Written from the findings below. Nothing here is measured by the analysis "
                                       "itself, so every line traces back to a check."),
                                    10.5, QFont::Normal, PaletteRole::secondary, card));
}

// Searches all levels below this view, since the labels are children of the card and not of the
// view. Titles and the closing note count too where they are QLabels, and isVisibleTo lets it work
// before the view is on screen.
QStringList AppRatingVerdictView::shownTexts() const
{
    QStringList texts;
    for (QLabel *label : findChildren<QLabel *>()) {
        if (label->isVisibleTo(this))
            texts.append(label->text());
    }
    return texts;
}

} // namespace Velmora::Views
