/*
 * Runs a paged dialog whose header, page slot and footer are built once, while the page inside the
 * slot is rebuilt for each step. The step at m_index is the shared state: back and next change it
 * and call showStep, which refreshes the header, the buttons and the page from the shared step
 * list. Skipping, or going on from the last step, ends in finish, which reports the step and
 * accepts the dialog.
 */
#include "Views/Tour/TutorialView.h"

#include "Views/Kit/HairlineDivider.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Tour/InlineMarkdown.h"
#include "Views/Tour/MockLayout.h"
#include "Views/Tour/StepCapsules.h"
#include "Views/Tour/StepSheet.h"
#include "Views/Tour/TourWidgets.h"
#include "Views/Tour/TutorialSteps.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace Velmora::Views {
namespace {

constexpr int pageFadeMs = 180;
constexpr int tipWidth = 520;
constexpr int markSide = 11;

// Gives the current mark the full accent, marks already passed 28% of the primary colour and marks
// still ahead 12%.
QColor markColour(StepCapsules::Place place, const QPalette &palette)
{
    switch (place) {
    case StepCapsules::Place::current: return Palette::accent(palette);
    case StepCapsules::Place::before: return Palette::withOpacity(Palette::primary(palette), 0.28);
    // Leaves the switch for the shared return below, so the function ends in a value whatever it
    // is given.
    case StepCapsules::Place::after: break;
    }
    return Palette::withOpacity(Palette::primary(palette), 0.12);
}

QWidget *tipRow(const QString &tip, const ThemeColor &tint, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *cells = hstack(row, 8);
    auto *mark = new SymbolMark(QStringLiteral("checkmark.circle.fill"), markSide, tint, row);
    auto *markBox = new QWidget(row);
    vstack(markBox, 0, {0, 1, 0, 0})->addWidget(mark);
    cells->addWidget(markBox, 0, Qt::AlignTop);
    auto *text = new TintedLabel(inlineMarkdownToHtml(tip), Typography::systemFont(12), PaletteRole::secondary, row);
    // Set explicitly because the text is HTML even when a tip has no emphasis: an escaped
    // ampersand without any tag could otherwise be taken for plain text and shown as its entity.
    text->setTextFormat(Qt::RichText);
    // What remains of the row beside the mark and the gap: 520 - 11 - 8 = 501 pixels.
    wrapAt(text, tipWidth - markSide - 8);
    // tipLabels finds the tips by this name, so the two must change together.
    text->setObjectName(QStringLiteral("tip"));
    cells->addWidget(text, 1);
    return row;
}

} // namespace

// The labels, marks and buttons start without a parent in the initialiser list; the header is
// handed the first two, and the footer adopts the buttons further down.
TutorialView::TutorialView(Capture capture, QWidget *parent)
    : QDialog(parent)
    , m_capture(std::move(capture))
    , m_stepLine(new TintedLabel({}, Typography::systemFont(11), PaletteRole::secondary))
    , m_marks(new StepCapsules({int(TutorialSteps::steps().size()), 18, 6, 6, 5, &markColour, 200}))
    , m_skip(new QPushButton(tr("Skip Tour")))
    , m_back(new QPushButton(tr("Back")))
    , m_next(new QPushButton(tr("Next")))
{
    QVBoxLayout *root = setUpStepSheet(this, tr("Velmora Tour"), {sheetWidth, sheetHeight});
    QWidget *header = stepHeader(tr("Velmora Tour"), 14, 56, 12, m_stepLine, m_marks, this);
    root->addWidget(header);
    root->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity, this));

    auto *slot = new QWidget(this);
    // Has to be set before showStep runs, since that is where each page is added and removed.
    m_pageSlot = vstack(slot, 0);
    // The stretch gives spare height to the page, so the header and footer keep their places from
    // step to step.
    root->addWidget(slot, 1);
    root->addWidget(new HairlineDivider(Qt::Horizontal, dividerOpacity, this));

    auto *footer = new FilledShape({PaletteRole::primary, 0.03, 0}, this);
    auto *footerRow = hstack(footer, 10, {16, 16, 16, 16});
    for (QPushButton *button : {m_skip, m_back, m_next})
        button->setParent(footer);
    makePlain(m_skip);
    // Buttons in a QDialog are auto-default, so a focused Back would take over the Return key;
    // without this flag Return stays with Next.
    m_back->setAutoDefault(false);
    makeProminent(m_next);
    footerRow->addWidget(m_skip);
    footerRow->addStretch(1);
    footerRow->addWidget(m_back);
    footerRow->addWidget(m_next);
    root->addWidget(footer);

    connect(m_skip, &QPushButton::clicked, this, &TutorialView::skip);
    connect(m_back, &QPushButton::clicked, this, &TutorialView::back);
    connect(m_next, &QPushButton::clicked, this, &TutorialView::next);
    // Comes after all the wiring because it touches the step line, the marks, the buttons and the
    // page slot.
    showStep();
    m_next->setFocus();
}

int TutorialView::stepCount() const
{
    return int(TutorialSteps::steps().size());
}

QString TutorialView::stepLine() const
{
    return m_stepLine->text();
}

// Searches the current page only, so tips of a replaced page that still awaits deletion are not
// returned. With no page the list is empty.
QList<QLabel *> TutorialView::tipLabels() const
{
    QList<QLabel *> labels;
    if (m_page)
        for (QLabel *label : m_page->findChildren<QLabel *>(QStringLiteral("tip")))
            labels << label;
    return labels;
}

void TutorialView::back()
{
    if (m_index == 0)
        return;
    --m_index;
    showStep();
}

void TutorialView::next()
{
    // With nine steps, index 8 is the last: next finishes there and leaves m_index at 8, so the
    // report still names step 9.
    if (m_index + 1 >= stepCount()) {
        finish();
        return;
    }
    ++m_index;
    showStep();
}

void TutorialView::skip()
{
    finish();
}

void TutorialView::finish()
{
    // Reports once, whatever else reaches the buttons before the sheet has gone.
    if (m_finished)
        return;
    // Set before the callback runs, so a callback that leads back here returns at once instead of
    // reporting again.
    m_finished = true;
    // An empty std::function throws when called, so a tour opened without a capture simply closes.
    if (m_capture)
        m_capture(finishedEvent, {{QStringLiteral("step"), m_index + 1}});
    accept();
}

// Needs m_index within the step list, which back and next ensure by stopping at both ends.
void TutorialView::showStep()
{
    const TutorialStep &step = TutorialSteps::steps().at(m_index);
    m_stepLine->setText(tr("Step %1 of %2").arg(m_index + 1).arg(stepCount()));
    m_marks->setCurrent(m_index);
    m_back->setVisible(m_index >= 1);
    m_next->setText(m_index + 1 == stepCount() ? tr("Done") : tr("Next"));

    // Every step gets a page of its own, so it starts at the top.
    if (QScrollArea *old = m_page.data()) {
        m_pageSlot->removeWidget(old);
        // Deletion waits for the event loop, so the old page is hidden now to keep it from showing
        // beside its successor.
        old->hide();
        old->deleteLater();
    }
    auto *page = new QScrollArea(m_pageSlot->parentWidget());
    page->setAccessibleName(tr("Tour"));
    page->setFrameShape(QFrame::NoFrame);
    page->setWidgetResizable(true);
    page->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page->setBackgroundRole(QPalette::Window);
    auto *content = new QWidget(page);
    content->setBackgroundRole(QPalette::Window);
    auto *column = vstack(content, 16, {24, 0, 24, 24});

    auto *heading = new QWidget(content);
    auto *headingColumn = vstack(heading, 8, {0, 22, 0, 0});
    headingColumn->addWidget(new SymbolMark(step.symbol, 26, step.tint, heading), 0, Qt::AlignHCenter);
    auto *title = new TintedLabel(step.title, Typography::systemFont(20, QFont::Bold), PaletteRole::primary, heading);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignHCenter);
    // Page width less both side margins and 20 more pixels: 720 - 48 - 20 = 652.
    wrapAt(title, sheetWidth - 2 * 24 - 20);
    headingColumn->addWidget(title);
    auto *summary = new TintedLabel(step.summary, Typography::systemFont(13), PaletteRole::secondary, heading);
    summary->setTextFormat(Qt::PlainText);
    summary->setAlignment(Qt::AlignHCenter);
    // The page is wider than the text: it wraps at its full width and centres line by line.
    wrapAt(summary, 500);
    headingColumn->addWidget(summary, 0, Qt::AlignHCenter);
    column->addWidget(heading);

    // A step without an illustration leaves this null, which also clears m_visual from the step
    // before.
    QWidget *visual = step.visual ? step.visual(content) : nullptr;
    if (visual) {
        visual->setFixedWidth(visualMaximumWidth);
        column->addWidget(visual, 0, Qt::AlignHCenter);
    }
    m_visual = visual;

    if (!step.tips.isEmpty()) {
        auto *tips = new QWidget(content);
        tips->setFixedWidth(tipWidth);
        auto *tipColumn = vstack(tips, 7);
        for (const QString &tip : step.tips)
            tipColumn->addWidget(tipRow(tip, step.tint, tips));
        column->addWidget(tips, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // The layout must be complete by now, as QScrollArea expects it to be in place before it takes
    // the widget over.
    page->setWidget(content);
    m_pageSlot->addWidget(page);
    m_page = page;
    page->verticalScrollBar()->setValue(0);

    if (!Motion::isReduced()) {
        auto *fade = new QGraphicsOpacityEffect(page);
        fade->setOpacity(0.0);
        page->setGraphicsEffect(fade);
        // Owned by the page, so paging on in the middle of a fade destroys the animation and its
        // effect along with it.
        auto *animation = new QPropertyAnimation(fade, "opacity", page);
        animation->setDuration(pageFadeMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        // The effect draws the page through an offscreen copy; once faded in it goes.
        connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

} // namespace Velmora::Views
