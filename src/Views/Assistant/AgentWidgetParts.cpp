/*
 * Supplies the parts the assistant's widgets are built from: coloured text, tinted boxes, titled
 * cards, dividers and a list that folds. Text and box colours are passed as functions of the
 * palette and not as values; labels call them again on a palette change, boxes on each paint. The
 * folding list creates its rows up front and later just shows or hides them, so folding does not
 * rebuild anything.
 */
#include "Views/Assistant/AgentWidgetParts.h"

#include "Views/Assistant/AgentWidgetRules.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// Keeps a label's colour in step with the palette (light and dark appearance).
class PaletteLabel final : public QLabel
{
public:
    PaletteLabel(const QString &text, std::function<QColor(const QPalette &)> colour, QWidget *parent)
        : QLabel(text, parent), m_colour(std::move(colour))
    {
        recolour();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && !m_recolouring)
            recolour();
    }

private:
    void recolour()
    {
        // setPalette() sends a PaletteChange event before it returns, which lands in changeEvent()
        // again; the flag stops that from recursing, so it has to be set before the call and
        // cleared after it.
        m_recolouring = true;
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, m_colour(pal));
        setPalette(pal);
        m_recolouring = false;
    }

    std::function<QColor(const QPalette &)> m_colour;
    bool m_recolouring = false;
};

} // namespace

QLabel *agentText(const QString &text, const QFont &font, std::function<QColor(const QPalette &)> colour, QWidget *parent)
{
    auto *label = new PaletteLabel(text, std::move(colour), parent);
    // Shows names, reviews and the like as typed; by default QLabel guesses and renders text that
    // looks like rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Captures the role and not a colour, so the colour is looked up anew for each palette.
QLabel *agentText(const QString &text, const QFont &font, PaletteRole role, QWidget *parent)
{
    return agentText(text, font, [role](const QPalette &pal) { return Palette::color(role, pal); }, parent);
}

AgentBox::AgentBox(std::function<QColor(const QPalette &)> tint, qreal fill, qreal border, qreal radius, QWidget *parent)
    : QWidget(parent), m_tint(std::move(tint)), m_fill(fill), m_border(border), m_radius(radius)
{
}

void AgentBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = m_tint(palette());
    painter.setPen(QPen(Palette::withOpacity(tint, m_border), 1));
    painter.setBrush(Palette::withOpacity(tint, m_fill));
    // A pen 1 wide straddles its path, so the half-unit inset keeps the outline inside the widget:
    // a width of 100 is drawn from 0.5 to 99.5 and covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
}

AgentCard::AgentCard(const std::optional<QString> &title, QWidget *content, QWidget *parent)
    : AgentBox([](const QPalette &pal) { return Palette::primary(pal); }, 0.035, 0.07, 10, parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(9, 9, 9, 9);
    column->setSpacing(7);
    if (title) {
        QFont font = Typography::systemFont(10.5, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
        column->addWidget(agentText(title->toUpper(), font, PaletteRole::secondary));
    }
    // The layout makes the card the parent of `content`, so the card deletes it.
    column->addWidget(content);
}

AgentRowDivider::AgentRowDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
}

void AgentRowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::withOpacity(Palette::primary(palette()), 0.12 * 0.35));
}

// `makeRow` is called in this constructor and not stored, so what it captures need only live as
// long as this call.
AgentFoldingList::AgentFoldingList(int total, int limit, std::function<QWidget *(int index)> makeRow,
                                   bool dividerBeforeFirst, QWidget *parent)
    : QWidget(parent), m_total(total), m_limit(limit)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < total; ++i) {
        // A row shares a holder with the divider above it, so hiding the holder leaves no stray
        // line.
        auto *row = new QWidget;
        auto *rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(0);
        if (i > 0 || dividerBeforeFirst)
            rowColumn->addWidget(new AgentRowDivider);
        rowColumn->addWidget(makeRow(i));
        column->addWidget(row);
        m_rows.append(row);
    }
    // When everything fits, m_toggle stays null, and callers of toggle() must expect that.
    if (AgentRowLimit::showsToggle(total, limit)) {
        column->addWidget(new AgentRowDivider);
        column->addSpacing(6);
        m_toggle = new QPushButton;
        m_toggle->setFlat(true);
        m_toggle->setCursor(Qt::PointingHandCursor);
        m_toggle->setFont(Typography::systemFont(11, QFont::Medium));
        m_toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                                    .arg(Palette::accent(palette()).name()));
        connect(m_toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
        column->addWidget(m_toggle, 0, Qt::AlignHCenter);
    }
    // Applies the first fold, for example 6 of 10 rows, and gives the button its text. It comes
    // last, when the rows have a parent: setVisible(true) on a parentless widget would open it as
    // a window.
    setExpanded(false);
}

void AgentFoldingList::setExpanded(bool expanded)
{
    // Stored first, because visibleRows() and the button's title below read it.
    m_expanded = expanded;
    const int shown = visibleRows();
    for (int i = 0; i < m_rows.size(); ++i)
        m_rows.at(i)->setVisible(i < shown);
    if (m_toggle)
        m_toggle->setText(AgentRowLimit::toggleTitle(m_total, m_expanded));
}

int AgentFoldingList::visibleRows() const
{
    return AgentRowLimit::visible(m_total, m_limit, m_expanded);
}

} // namespace Velmora::Views
