/*
 * Builds the visual pieces of a step-by-step wizard, which do not depend on one another. The
 * indicator stores just a step index and derives the capsules' places and colours from it whenever
 * it paints. The page arranges its heading and leaves an empty column, reached through content(),
 * for its user to fill. The editor writes the palette's colour into a style sheet, so it has to
 * rebuild that sheet when the palette changes.
 */
#include "Views/Settings/ASAWizardParts.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/SettingsLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

ASAStepIndicator::ASAStepIndicator(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Steps count from 0 to count - 1. A repaint is enough, because the total width does not depend on
// which capsule is the wide one.
void ASAStepIndicator::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    update();
}

// Adds up the widths of the capsules before this one, so the place depends on the current step as
// well as on the index. At step 1 the capsule with index 2 starts at (10 + 6) + (28 + 6) = 50 and
// is 10 wide.
QRect ASAStepIndicator::capsuleRect(int index) const
{
    int x = 0;
    for (int i = 0; i < index; ++i)
        x += (i == m_step ? currentWidth : otherWidth) + spacing;
    const int y = (height() - capsuleHeight) / 2;
    return {x, y, index == m_step ? currentWidth : otherWidth, capsuleHeight};
}

QSize ASAStepIndicator::sizeHint() const
{
    // One wide capsule and three narrow ones: 28 + 3 * (10 + 6) = 76.
    return {currentWidth + (count - 1) * (otherWidth + spacing), capsuleHeight};
}

void ASAStepIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPalette &pal = palette();
    for (int index = 0; index < count; ++index) {
        painter.setBrush(index <= m_step ? Palette::accent(pal) : Palette::withOpacity(Palette::primary(pal), 0.12));
        const QRectF capsule = capsuleRect(index);
        painter.drawRoundedRect(capsule, capsuleHeight / 2.0, capsuleHeight / 2.0);
    }
}

// m_content is created without a parent; setLayout further down hands it to the content widget,
// which then owns it.
ASAStepPage::ASAStepPage(const QString &symbol, const QString &title, const QString &body, int contentSpacing,
                         int contentMaxWidth, QWidget *parent)
    : QWidget(parent)
    , m_title(new SettingsLabel(title, 19, QFont::Bold, PaletteRole::primary, this))
    , m_body(new SettingsLabel(body, 12.5, QFont::Normal, PaletteRole::secondary, this))
    , m_content(new QVBoxLayout)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(32, 26, 32, 0);
    page->setSpacing(16);
    page->addWidget(new SettingsSymbol(symbol, 34, PaletteRole::accent, this), 0, Qt::AlignHCenter);

    auto *heading = new QVBoxLayout;
    heading->setSpacing(7);
    m_title->setAlignment(Qt::AlignHCenter);
    heading->addWidget(m_title, 0, Qt::AlignHCenter);
    // The body wraps in a column of 480, centred: a row of its own, without an alignment, lets the
    // layout give it the height its lines need.
    m_body->setWordWrap(true);
    m_body->setAlignment(Qt::AlignHCenter);
    m_body->setFixedWidth(480);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->addStretch(1);
    bodyRow->addWidget(m_body);
    bodyRow->addStretch(1);
    heading->addLayout(bodyRow);
    page->addLayout(heading);

    auto *content = new QWidget(this);
    content->setMaximumWidth(contentMaxWidth);
    content->setLayout(m_content);
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(contentSpacing);
    page->addWidget(content, 0, Qt::AlignHCenter);
    // Together with the equal maximum this holds the column at exactly contentMaxWidth. A centred
    // item otherwise gets its size hint, so short content would make the column narrower.
    content->setMinimumWidth(contentMaxWidth);
    // Takes up the spare height, so the parts stay together at the top of a tall page.
    page->addStretch(1);
}

QWidget *makeChecklistRow(const QString &title, const QString &detail, qreal titleSize, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto *markColumn = new QVBoxLayout;
    markColumn->setContentsMargins(0, 1, 0, 0);
    markColumn->addWidget(new SettingsSymbol(QStringLiteral("checkmark.circle.fill"), 12, PaletteRole::accent, row));
    // Keeps the mark beside the title when the detail wraps over several lines.
    markColumn->addStretch(1);
    layout->addLayout(markColumn);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new SettingsLabel(title, titleSize, QFont::DemiBold, PaletteRole::primary, row));
    auto *detailLabel = new SettingsLabel(detail, 11, QFont::Normal, PaletteRole::secondary, row);
    detailLabel->setWordWrap(true);
    texts->addWidget(detailLabel);
    // The stretch gives the texts all the width the mark leaves, which sets where the detail
    // wraps.
    layout->addLayout(texts, 1);
    return row;
}

ASATrackEditor::ASATrackEditor(qreal fontSize, int padding, QWidget *parent)
    : QPlainTextEdit(parent), m_padding(padding)
{
    setFont(Typography::monoFont(fontSize));
    setFrameShape(QFrame::NoFrame);
    setTabChangesFocus(true);
    restyle();
}

void ASATrackEditor::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // Setting a style sheet can itself raise a palette change. Without the flag, restyle would be
    // entered again from within its own setStyleSheet call.
    if (event->type() == QEvent::PaletteChange && !m_restyling)
        restyle();
}

void ASATrackEditor::restyle()
{
    m_restyling = true;
    const QColor fill = Palette::track(palette());
    // The sheet holds the colour as plain numbers, red, green and blue from 0 to 255 and alpha
    // from 0 to 1, and does not follow the palette by itself.
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: rgba(%1, %2, %3, %4); border: none; border-radius: 8px; "
                                 "padding: %5px; }")
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alphaF())
                      .arg(m_padding));
    m_restyling = false;
}

} // namespace Velmora::Views
