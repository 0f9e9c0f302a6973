/*
 * Shows an icon beside a wrapping, selectable message, both coloured by one stored kind. The
 * constructor, setNote() and a palette change all end in restyle(), which recolours the label and
 * has the icon repaint. The icon reads the kind back from the note as it paints, so it holds no
 * copy that could fall behind. Showing the note adds a temporary opacity effect for the fade,
 * unless motion is reduced.
 */
#include "Views/Kit/SettingsStatusNote.h"

#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// The kind's symbol, drawn when painted so its colour follows the appearance.
class NoteIcon final : public QWidget
{
public:
    explicit NoteIcon(const SettingsStatusNote *note, QWidget *parent) : QWidget(parent), m_note(note)
    {
        setFixedSize(12, 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const SettingsStatusNote::Kind kind = m_note->kind();
        Symbols::draw(painter, QRectF(rect()), SettingsStatusNote::symbol(kind), 12,
                      SettingsStatusNote::iconColour(kind).resolve(palette()));
    }

private:
    // Not owned. The note creates the icon as its own child, so the pointer is valid whenever the
    // icon paints.
    const SettingsStatusNote *m_note;
};

} // namespace

SettingsStatusNote::SettingsStatusNote(Kind kind, const QString &message, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The icon sits on the message's first line, however many lines it wraps to.
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    m_icon = new NoteIcon(this, this);
    iconColumn->addWidget(m_icon);
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    m_message = new QLabel(message, this);
    // Markup characters in a message appear as written instead of being interpreted.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Typography::systemFont(11));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->addWidget(m_message, 1, Qt::AlignTop);
    restyle();
}

QString SettingsStatusNote::message() const
{
    return m_message->text();
}

void SettingsStatusNote::setNote(Kind kind, const QString &message)
{
    m_kind = kind;
    m_message->setText(message);
    restyle();
}

QString SettingsStatusNote::symbol(Kind kind)
{
    switch (kind) {
    case Kind::success:
        return QStringLiteral("checkmark.circle.fill");
    case Kind::failure:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::info:
        break;
    }
    // Info leaves the switch and ends here, so the switch can name each kind without a default.
    return QStringLiteral("info.circle");
}

ThemeColor SettingsStatusNote::iconColour(Kind kind)
{
    switch (kind) {
    case Kind::success:
        return PaletteRole::good;
    case Kind::failure:
        return PaletteRole::poor;
    case Kind::info:
        break;
    }
    return PaletteRole::secondary;
}

ThemeColor SettingsStatusNote::messageColour(Kind kind)
{
    return kind == Kind::failure ? PaletteRole::primary : PaletteRole::secondary;
}

void SettingsStatusNote::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // restyle() changes the label's palette and not the note's, so it does not bring this event
    // back to the note.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void SettingsStatusNote::restyle()
{
    // Starts from the label's own palette to keep its other roles. The colour is resolved against
    // the note's palette, because the label's already carries the text colour set by an earlier
    // call.
    QPalette own = m_message->palette();
    own.setColor(QPalette::WindowText, messageColour(m_kind).resolve(palette()));
    m_message->setPalette(own);
    m_icon->update();
}

void SettingsStatusNote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Motion::isReduced())
        return;
    // Each show starts a new fade. setGraphicsEffect() deletes the effect it replaces, and the
    // animation is that effect's child, so an unfinished fade goes with it and cannot end the new
    // one early.
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Without the effect the note draws as crisply as the text around it.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start();
}

} // namespace Velmora::Views
