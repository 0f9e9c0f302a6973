/*
 * Shows a note made of an icon label and a message label whose look follows the current kind. The
 * constructor and setNote() both store the kind and end in restyle(), which reads the kind and the
 * widget's palette at that moment and colours both labels. The symbol name comes from the static
 * symbol(), so it can be asked for without a widget.
 */
#include "Views/SearchAds/SettingsStatusNote.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace Velmora::Views {

SettingsStatusNote::SettingsStatusNote(Kind kind, const QString &message, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_icon(new QLabel(this)), m_message(new QLabel(message, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    // Plain text keeps a message holding something like <b> as typed, where QLabel's automatic
    // detection could take it for markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Typography::systemFont(11));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_message, 1);
    restyle();
}

SettingsStatusNote::~SettingsStatusNote() = default;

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
        return QStringLiteral("info.circle");
    }
    return {};
}

void SettingsStatusNote::restyle()
{
    const QPalette pal = palette();
    QColor iconColour = Palette::secondary(pal);
    QColor textColour = Palette::secondary(pal);
    if (m_kind == Kind::success)
        iconColour = Palette::good();
    if (m_kind == Kind::failure) {
        iconColour = Palette::poor();
        textColour = Palette::primary(pal);
    }
    const qreal dpr = devicePixelRatioF();
    QPixmap icon = QPixmap::fromImage(Symbols::image(symbol(m_kind), 12, iconColour, dpr));
    // The label divides the pixmap's pixels by this ratio: at 2, an image 24 pixels wide takes 12
    // points.
    icon.setDevicePixelRatio(dpr);
    m_icon->setPixmap(icon);
    QPalette own = m_message->palette();
    // WindowText is the role a QLabel paints its text with.
    own.setColor(QPalette::WindowText, textColour);
    m_message->setPalette(own);
}

} // namespace Velmora::Views
