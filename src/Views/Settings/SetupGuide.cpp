/*
 * Builds the widgets of the set-up instructions: numbered steps, a collapsible holder for them and
 * a note marked with a key. SetupStep places a painted badge beside wrapped Markdown text and, if
 * given one, a box with a snippet. SetupGuide receives finished widgets and stacks them in a body
 * whose visibility follows the checked state of its title row, so a click and a call to
 * setExpanded end in the same place. The badge, title row and snippet box read their colours from
 * the palette while painting and keep none of their own.
 */
#include "Views/Settings/SetupGuide.h"

#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Settings/SettingsLabel.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace Velmora::Views {
namespace {

// The step's number on an accent-filled circle.
class StepBadge final : public QWidget
{
public:
    StepBadge(int number, QWidget *parent) : QWidget(parent), m_text(QString::number(number))
    {
        setFixedSize(SetupStep::badgeSide, SetupStep::badgeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent(palette()));
        painter.drawEllipse(QRectF(rect()));
        // Text is drawn with the pen, which was switched off for the circle; without a new one the
        // number would not appear.
        painter.setPen(Qt::white);
        painter.setFont(Typography::systemFont(11, QFont::Bold));
        painter.drawText(rect(), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};

// The guide's title row: chevron, numbered-list symbol and title; a click or Space opens or closes.
class GuideDisclosure final : public QAbstractButton
{
public:
    GuideDisclosure(const QString &title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(title);
        // The checked state stands for "open". QAbstractButton flips it on a click or Space and
        // emits `toggled`, which the guide listens to.
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setFont(Typography::systemFont(13, QFont::Medium));
        setAccessibleName(title);
    }
    QSize sizeHint() const override
    {
        // The title starts at x = 36, after the chevron and the list symbol, so adding 48 leaves
        // 12 pixels behind it. A text 100.2 wide is rounded up to 101 and gives a row of 149.
        // Change this together with the offsets in paintEvent.
        return {qCeil(Typography::textWidth(font(), text())) + 48, 22};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        Symbols::draw(painter, QRectF(0, 0, 12, height()), isChecked() ? QStringLiteral("chevron.down")
                                                                      : QStringLiteral("chevron.right"),
                      9, Palette::secondary(pal));
        Symbols::draw(painter, QRectF(16, 0, 14, height()), QStringLiteral("list.number"), 13, Palette::accent(pal));
        painter.setPen(Palette::primary(pal));
        painter.setFont(font());
        painter.drawText(QRectF(36, 0, width() - 36, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (m_keyboardFocus && hasFocus()) {
            painter.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
            // Inset by half of the 1.5 line width, so the whole stroke falls inside the widget
            // instead of being clipped at its edges.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);
        }
    }
    void focusInEvent(QFocusEvent *event) override
    {
        // Remembers how focus arrived, because hasFocus() alone cannot tell a click from the Tab
        // key and the ring is meant for the keyboard only.
        m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        m_keyboardFocus = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    bool m_keyboardFocus = false;
};

// The snippet's box: monospaced, selectable, on a faint rounded fill.
class CodeBlock final : public QLabel
{
public:
    CodeBlock(const QString &code, QWidget *parent) : QLabel(code, parent)
    {
        // QLabel guesses the format by default; a snippet that looks like HTML would be rendered
        // instead of shown.
        setTextFormat(Qt::PlainText);
        setFont(Typography::monoFont(11));
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrap(true);
        setMargin(8);
        setAlignment(Qt::AlignLeading | Qt::AlignTop);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(Palette::primary(palette()), 0.05));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        // QLabel's paintEvent opens its own painter on this widget, and a device takes only one
        // active painter at a time. The fill also has to come first to lie under the text.
        painter.end();
        QLabel::paintEvent(event);
    }
};

SettingsLabel *wrappingText(const QString &text, QWidget *parent)
{
    auto *label = new SettingsLabel(text, 12, QFont::Normal, PaletteRole::secondary, parent,
                                    SettingsLabel::Format::markdown);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    return label;
}

} // namespace

SetupStep::SetupStep(int number, const QString &text, const std::optional<QString> &code, QWidget *parent)
    : QWidget(parent), m_number(number)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    m_badge = new StepBadge(number, this);
    // Aligned to the top so the number stays level with the start of the text when it wraps or a
    // snippet follows.
    row->addWidget(m_badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    m_text = wrappingText(text, this);
    column->addWidget(m_text);
    // Only a missing value leaves `m_code` null; an empty string would still make an (empty) box.
    if (code) {
        m_code = new CodeBlock(*code, this);
        column->addWidget(m_code);
    }
    row->addLayout(column, 1);
}

SetupGuide::SetupGuide(const QString &title, bool startExpanded, const QList<QWidget *> &content, QWidget *parent)
    : QWidget(parent), m_title(title), m_expanded(startExpanded)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_disclosure = new GuideDisclosure(title, this);
    m_disclosure->setChecked(startExpanded);
    column->addWidget(m_disclosure, 0, Qt::AlignLeft);
    m_body = new QWidget(this);
    auto *steps = new QVBoxLayout(m_body);
    steps->setContentsMargins(0, 8, 0, 0);
    steps->setSpacing(12);
    // Adding an item to this layout makes it a child of `m_body`, so the guide owns the widgets
    // from here on and deletes them with itself. They appear in list order.
    for (QWidget *item : content)
        steps->addWidget(item);
    column->addWidget(m_body);
    m_body->setVisible(startExpanded);
    // Connected last: setExpanded uses `m_body`, which does not exist yet when the initial
    // setChecked above may emit `toggled`.
    connect(m_disclosure, &QAbstractButton::toggled, this, &SetupGuide::setExpanded);
}

// Serves both the caller and the title row's `toggled` signal. Closing an open guide from code
// makes setChecked(false) emit `toggled`, which enters here once more; that inner call finds the
// button already unchecked, so nothing is emitted again and the recursion ends.
void SetupGuide::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_disclosure->setChecked(expanded);
    m_body->setVisible(expanded);
}

BringYourOwnKeyNote::BringYourOwnKeyNote(const QString &text, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    m_icon = new SettingsSymbol(QStringLiteral("key.fill"), 12, PaletteRole::accent, this);
    iconColumn->addWidget(m_icon);
    // The stretch takes up the spare height, which keeps the key beside the first line of a note
    // that wraps.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    m_text = wrappingText(text, this);
    row->addWidget(m_text, 1);
}

} // namespace Velmora::Views
