/*
 * Supplies the widgets for setting up a client connection: a picker around a segmented control, a
 * sideways scrolling snippet card, a copy button and rows led by a badge or symbol. In the picker,
 * clicks and arrow keys both go through choose, which compares the id with the last one reported
 * and emits on a real change. The copy button merely shows whether something was copied; filling
 * the clipboard and timing the return are left to its user. Colours are taken from the palette at
 * paint time.
 */
#include "Views/Settings/ConnectionsSettingsParts.h"

#include "Views/Kit/Accessibility.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WorkspaceSegmentedControl.h"
#include "Views/Settings/SettingsLabel.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QtMath>

namespace Velmora::Views {

namespace {

constexpr qreal snippetPadding = 9;
constexpr qreal snippetRadius = 7;
constexpr qreal buttonTextSize = 11;
constexpr qreal buttonSymbolSide = 11;
constexpr qreal buttonGap = 4;

// The inset of 0.75 is half the pen's width of 1.5, so the whole stroke stays inside the widget.
void drawFocusRing(QPainter &painter, const QWidget &widget, qreal radius)
{
    painter.setPen(QPen(Palette::withOpacity(Palette::accent(widget.palette()), 0.6), 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(widget.rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}

// The step's number on a faint accent disc, 15 by 15.
class StepBadge final : public QWidget
{
public:
    StepBadge(int number, QWidget *parent) : QWidget(parent), m_number(number) { setFixedSize(15, 15); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::accent(palette());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::withOpacity(accent, 0.14));
        painter.drawEllipse(QRectF(rect()));
        // The text colour is worked out for the accent at 0.14, the opacity of the disc above;
        // change both together.
        painter.setPen(Palette::textOnTint(accent, 0.14, palette()));
        painter.setFont(Typography::systemFont(10, QFont::DemiBold));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// A symbol in the accent colour, 11 high in a frame 15 wide.
class RowSymbol final : public QWidget
{
public:
    RowSymbol(QString symbol, QWidget *parent) : QWidget(parent), m_symbol(std::move(symbol)) { setFixedSize(15, 15); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        Symbols::draw(painter, QRectF(rect()), m_symbol, 11, Palette::accent(palette()));
    }

private:
    QString m_symbol;
};

// Puts the leading widget before a wrapping text. The row becomes the parent of the leading widget
// and deletes it with itself, so callers pass one without a parent.
QWidget *makeRow(QWidget *leading, const QString &text, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    leading->setParent(row);
    // Top alignment keeps the badge or symbol at the first line when the text wraps.
    layout->addWidget(leading, 0, Qt::AlignTop);
    auto *label = new SettingsLabel(text, 11, QFont::Normal, PaletteRole::secondary, row);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

} // namespace

// Expects ids and names in the same order. m_reported starts at the initial selection, so choosing
// that client again is not reported as a change.
ClientPicker::ClientPicker(const QStringList &ids, const QStringList &names, const QString &selection, QWidget *parent)
    : QWidget(parent), m_ids(ids), m_reported(selection)
{
    QList<WorkspaceSegmentedControl::Option> options;
    // value gives an empty name where names is shorter than ids; indexing would run past its end.
    for (qsizetype i = 0; i < ids.size(); ++i)
        options.append({ids[i], names.value(i)});
    // The segments share the width equally: each is as wide as the longest name needs.
    qreal widest = 0;
    const QFont font = Typography::systemFont(13, QFont::Medium);
    for (const QString &name : names)
        widest = qMax(widest, Typography::textWidth(font, name));
    // With a widest name of 60 and three names this is (60 + 24) * 3 = 252.
    const qreal width = (widest + 24) * qreal(names.size());
    m_segments = new WorkspaceSegmentedControl(options, selection, width, this);
    m_segments->setAccessibleName(QStringLiteral("Your tool"));
    auto *layout = new QHBoxLayout(this);
    // The margin of 2 is the room into which paintEvent draws the ring around the segments.
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_segments);
    layout->addStretch(1);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Your tool"));
    // The value is read from the segments whenever the lambda is called, so there is no second
    // copy of it to keep up to date.
    Accessibility::describe(this, QAccessible::ComboBox, {}, [this] {
        const QAccessibleInterface *segments = QAccessible::queryAccessibleInterface(m_segments);
        return segments ? segments->text(QAccessible::Value) : QString();
    });
    connect(m_segments, &WorkspaceSegmentedControl::selectionChanged, this,
            [this](const QVariant &value) { choose(value.toString()); });
}

QString ClientPicker::selection() const
{
    return m_segments->selection().toString();
}

// m_reported is set first, so if the segments signal this change, choose finds the id already
// reported and emits nothing.
void ClientPicker::setSelection(const QString &id)
{
    m_reported = id;
    m_segments->setSelection(id);
}

void ClientPicker::choose(const QString &id)
{
    // The segments record a click before reporting it; the last value reported tells a change.
    m_segments->setSelection(id);
    if (id == m_reported)
        return;
    // Recorded before the signal goes out, so a listener that calls back into the picker with the
    // same id does not cause a second report.
    m_reported = id;
    emit selectionChanged(id);
}

void ClientPicker::keyPressEvent(QKeyEvent *event)
{
    // An unknown selection gives -1, which satisfies neither branch. At either end the key goes to
    // the base class, which leaves it for the parent: with three ids, Right at index 2 fails 2 + 1
    // < 3.
    const qsizetype index = m_ids.indexOf(selection());
    if (event->key() == Qt::Key_Left && index > 0) {
        choose(m_ids[index - 1]);
        return;
    }
    if (event->key() == Qt::Key_Right && index >= 0 && index + 1 < m_ids.size()) {
        choose(m_ids[index + 1]);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ClientPicker::focusInEvent(QFocusEvent *event)
{
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QWidget::focusInEvent(event);
    update();
}

void ClientPicker::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

void ClientPicker::paintEvent(QPaintEvent *)
{
    if (!m_keyboardFocus || !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Grows the segments' frame into the layout margin; the inset of 0.75 below then keeps the pen
    // within that frame.
    const QRect around = m_segments->geometry().adjusted(-2, -2, 2, 2);
    painter.setPen(QPen(Palette::withOpacity(Palette::accent(palette()), 0.6), 1.5));
    painter.drawRoundedRect(QRectF(around).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
}

SnippetBox::SnippetBox(QWidget *parent) : QScrollArea(parent)
{
    setAccessibleName(tr("Configuration"));
    m_label = new QLabel;
    m_label->setFont(Typography::monoFont(11));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_label->setWordWrap(false);
    // The padding belongs to the label, so it scrolls along with the text and is counted in the
    // label's size.
    m_label->setContentsMargins(int(snippetPadding), int(snippetPadding), int(snippetPadding), int(snippetPadding));
    setWidget(m_label);
    // The card is drawn by the box; the text lies on it (setWidget turns filling on).
    m_label->setAutoFillBackground(false);
    // The label keeps its own width, so long lines reach past the viewport and can be scrolled
    // instead of being cut to fit.
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    // The hidden horizontal bar still holds the scroll position, which setSnippet resets.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SnippetBox::setSnippet(const QString &snippet)
{
    m_label->setText(snippet);
    // The scroll area does not resize the label, so it must take its new size here, before its
    // height is read for the box.
    m_label->adjustSize();
    setFixedHeight(m_label->height());
    // Starts a new snippet at the beginning of its lines, however far the former one was scrolled.
    horizontalScrollBar()->setValue(0);
    updateGeometry();
}

QString SnippetBox::snippet() const
{
    return m_label->text();
}

QSize SnippetBox::sizeHint() const
{
    // A label 600 wide still asks for 420; the rest is reached by scrolling.
    return {qMin(m_label->sizeHint().width(), 420), m_label->sizeHint().height()};
}

void SnippetBox::paintEvent(QPaintEvent *event)
{
    {
        // A scroll area's paint events are meant for its viewport, so the painter must open on
        // that and not on the box. The inner block ends the painter before the base class gets its
        // turn to paint.
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor primary = Palette::primary(palette());
        const QRectF box = QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(Palette::withOpacity(primary, 0.08), 1));
        painter.setBrush(Palette::withOpacity(primary, 0.05));
        painter.drawRoundedRect(box, snippetRadius, snippetRadius);
    }
    QScrollArea::paintEvent(event);
}

// The callback repaints the button, since paintEvent mixes the colour from the current value of
// m_tint.
SnippetCopyButton::SnippetCopyButton(QWidget *parent)
    : QAbstractButton(parent), m_tint(new AnimatedValue(0, this, [this] { update(); }))
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(QStringLiteral("Copy"));
    setAccessibleName(QStringLiteral("Copy"));
}

// Setting the same state again returns early, so a second copy while the button shows "Copied"
// does not restart the fade.
void SnippetCopyButton::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    m_tint->animateTo(copied ? 1 : 0, copied ? 150 : 200);
    setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy"));
    setAccessibleName(text());
    updateGeometry();
    update();
}

QString SnippetCopyButton::symbol() const
{
    return m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

QSize SnippetCopyButton::sizeHint() const
{
    const QFont font = Typography::systemFont(buttonTextSize, QFont::Medium);
    // Wide enough for either title, so the button does not jump when it turns.
    const qreal text = qMax(Typography::textWidth(font, QStringLiteral("Copy")), Typography::textWidth(font, QStringLiteral("Copied")));
    // The 8 is the margin of 4 that paintEvent trims from both sides. A text 38.2 wide gives 11 +
    // 4 + 38.2 = 53.2, rounded up to 54, and a width of 62.
    return {qCeil(buttonSymbolSide + buttonGap + text) + 8, qCeil(QFontMetricsF(font).height()) + 6};
}

void SnippetCopyButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor from = Palette::accent(palette());
    const QColor to = Palette::good();
    const qreal t = m_tint->value();
    // Mixes the channels one by one: red going from 0.2 to 0.6 is 0.4 at t = 0.5. The result is
    // opaque, whatever the alpha of the two colours.
    const QColor colour = QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                           float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                           float(from.blueF() + (to.blueF() - from.blueF()) * t));
    const QRectF area = QRectF(rect()).adjusted(4, 0, -4, 0);
    Symbols::draw(painter, QRectF(area.left(), area.top(), buttonSymbolSide, area.height()), symbol(), buttonSymbolSide,
                  colour);
    painter.setPen(colour);
    painter.setFont(Typography::systemFont(buttonTextSize, QFont::Medium));
    // The text starts 11 + 4 = 15 after the symbol's left edge.
    painter.drawText(area.adjusted(buttonSymbolSide + buttonGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (m_keyboardFocus && hasFocus())
        drawFocusRing(painter, *this, 4);
}

void SnippetCopyButton::focusInEvent(QFocusEvent *event)
{
    // Must precede the base handler, whose repaint reads the flag.
    m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
    QAbstractButton::focusInEvent(event);
}

void SnippetCopyButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}

QWidget *makeNumberedStep(int number, const QString &text, QWidget *parent)
{
    // Made without a parent because makeRow adopts it.
    return makeRow(new StepBadge(number, nullptr), text, parent);
}

QWidget *makeSymbolRow(const QString &symbol, const QString &text, QWidget *parent)
{
    return makeRow(new RowSymbol(symbol, nullptr), text, parent);
}

} // namespace Velmora::Views
