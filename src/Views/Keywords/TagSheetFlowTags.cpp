/*
 * Shows tags as chip buttons in a scroll area and hands the tag of a clicked one to the callback.
 * The constructor makes the buttons once; after that layoutChips alone places them, working out
 * the columns from a width and then fixing the area's own height. It runs at construction, on
 * layoutForWidth and on each resize.
 */
#include "Views/Keywords/TagSheetFlowTags.h"

#include "Views/Kit/TagChip.h"

#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace Velmora::Views {

namespace {

// A plain button whose face is a tag chip; the chip itself takes no clicks.
class ChipButton final : public QAbstractButton
{
public:
    ChipButton(const QString &tag, QWidget *parent) : QAbstractButton(parent)
    {
        setText(tag);
        m_chip = new TagChip(tag, PaletteRole::accent, false, {}, this);
        // Lets the mouse reach the button beneath; otherwise the chip covering it would be the
        // target of the click.
        m_chip->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Read before fitTo narrows the chip, so a later, wider layout can give the full width
        // back.
        m_natural = m_chip->sizeHint();
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override { return m_natural; }
    // A chip wider than its cell is cut at the cell's edge.
    void fitTo(int cellWidth)
    {
        const int width = std::min(cellWidth, m_natural.width());
        m_chip->setFixedWidth(width);
        resize(width, m_natural.height());
        // A tag cut to its column shows whole in its tool tip.
        setToolTip(width < m_natural.width() ? text() : QString());
    }

protected:
    // QAbstractButton leaves this pure virtual; the child chip does the drawing.
    void paintEvent(QPaintEvent *) override {}

private:
    TagChip *m_chip = nullptr;
    QSize m_natural;
};

} // namespace

FlowTags::FlowTags(const QStringList &tags, std::function<void(const QString &)> onTap, QWidget *parent)
    : QScrollArea(parent), m_tags(tags), m_onTap(std::move(onTap))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_content = new QWidget(this);
    m_content->setAutoFillBackground(false);
    for (const QString &tag : m_tags) {
        auto *chip = new ChipButton(tag, m_content);
        // The tag is captured by value, as the connection outlives the loop.
        connect(chip, &QAbstractButton::clicked, this, [this, tag] {
            if (m_onTap)
                m_onTap(tag);
        });
        m_chips.append(chip);
    }
    setWidget(m_content);
    layoutChips(width());
}

int FlowTags::columnCount(int width)
{
    // n columns need n * 70 + (n - 1) * 6, so one gap is added to the width before dividing by 76.
    // A width of 344 gives 350 / 76 = 4; a width of 60 gives 0, raised to 1.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int FlowTags::contentHeight(int chipCount, int columns, int chipHeight)
{
    if (chipCount <= 0)
        return 0;
    // Rounds up: 5 chips in 4 columns give (5 + 3) / 4 = 2 rows, with one gap between them.
    const int rows = (chipCount + std::max(1, columns) - 1) / std::max(1, columns);
    return rows * chipHeight + (rows - 1) * spacing;
}

void FlowTags::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // The columns share the whole width; a scroll bar, when shown, takes its part first.
    layoutChips(viewport()->width() > 0 ? viewport()->width() : width());
}

void FlowTags::layoutForWidth(int width)
{
    layoutChips(width);
}

void FlowTags::layoutChips(int width)
{
    const int columns = columnCount(width);
    // Kept fractional so rounding does not add up across a row: at 344 with 4 columns a cell is
    // 81.5, the last chip starts at 263 and, at most 81 wide, ends at 344.
    const qreal cellWidth = (width - (columns - 1) * spacing) / qreal(columns);
    const int chipHeight = m_chips.isEmpty() ? 0 : m_chips.first()->sizeHint().height();
    for (int i = 0; i < m_chips.size(); ++i) {
        auto *chip = static_cast<ChipButton *>(m_chips[i]);
        const int row = i / columns;
        const int column = i % columns;
        chip->fitTo(int(cellWidth));
        chip->move(qRound(column * (cellWidth + spacing)), row * (chipHeight + spacing));
    }
    const int height = contentHeight(int(m_chips.size()), columns, chipHeight);
    m_content->resize(width, height);
    setFixedHeight(std::min(height, maximumHeight));
}

} // namespace Velmora::Views
