/*
 * Shows an icon beside a wrapping message and fades the note in when it is shown. The kind decides
 * the symbol, its colour and the message colour through small mapping functions. The constructor
 * and setNote use the same ones, so a note changed in place looks like one newly built.
 */
#include "Views/Settings/SettingsStatusNote.h"

#include "Views/Kit/Motion.h"
#include "Views/Settings/SettingsLabel.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

// Info leaves the switch and takes the secondary role, which is also the fallback.
ThemeColor iconColour(SettingsStatusNote::Kind kind)
{
    switch (kind) {
    case SettingsStatusNote::Kind::success:
        return PaletteRole::good;
    case SettingsStatusNote::Kind::failure:
        return PaletteRole::poor;
    case SettingsStatusNote::Kind::info:
        break;
    }
    return PaletteRole::secondary;
}

} // namespace

SettingsStatusNote::SettingsStatusNote(Kind kind, const QString &message, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The icon sits on the first line of the message, however many lines it wraps to.
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setContentsMargins(0, 1, 0, 0);
    m_icon = new SettingsSymbol(symbolOf(kind), 12, iconColour(kind), this);
    iconColumn->addWidget(m_icon);
    // The stretch takes up the spare height, which would otherwise be shared around the icon and
    // move it down.
    iconColumn->addStretch(1);
    row->addLayout(iconColumn);
    m_message = new SettingsLabel(message, 11, QFont::Normal,
                                  primaryMessage(kind) ? PaletteRole::primary : PaletteRole::secondary, this);
    m_message->setWordWrap(true);
    // The minimum policy makes the size hint the least height, so the layout does not squeeze the
    // message below it.
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    row->addWidget(m_message, 1, Qt::AlignTop);
}

QString SettingsStatusNote::message() const
{
    return m_message->sourceText();
}

// Changes the existing widgets in place. The fade belongs to showEvent, so a note that is already
// visible changes at once.
void SettingsStatusNote::setNote(Kind kind, const QString &message)
{
    m_kind = kind;
    m_icon->setSymbol(symbolOf(kind));
    m_icon->setColour(iconColour(kind));
    m_message->setColour(primaryMessage(kind) ? PaletteRole::primary : PaletteRole::secondary);
    m_message->setSourceText(message);
}

QString SettingsStatusNote::symbolOf(Kind kind)
{
    switch (kind) {
    case Kind::success:
        return QStringLiteral("checkmark.circle.fill");
    case Kind::failure:
        return QStringLiteral("exclamationmark.triangle.fill");
    case Kind::info:
        break;
    }
    return QStringLiteral("info.circle");
}

bool SettingsStatusNote::primaryMessage(Kind kind)
{
    // Only a failure puts its message in the stronger primary colour; the other kinds differ by
    // their icon.
    return kind == Kind::failure;
}

void SettingsStatusNote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Motion::isReduced())
        return;
    auto *effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    // The widget takes ownership and deletes an effect it had before. A show during a running fade
    // therefore starts again from zero, and the old animation goes with the old effect.
    setGraphicsEffect(effect);
    // As a child of the effect, the animation cannot outlive the object whose property it changes.
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(200);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Without the effect the note draws as crisply as the text around it.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start();
}

} // namespace Velmora::Views
