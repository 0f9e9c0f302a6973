#include "Views/Settings/SettingsLabel.h"

#include "Views/Assistant/MarkdownInline.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QPainter>
#include <QUrl>
#include <QtMath>

namespace Velmora::Views {

SettingsLabel::SettingsLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ThemeColor colour,
                             QWidget *parent, Format format)
    : QLabel(parent), m_colour(colour), m_format(format)
{
    setFont(Typography::systemFont(pixelSize, weight));
    if (format == Format::markdown) {
        setTextFormat(Qt::RichText);
        setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        setOpenExternalLinks(false);
        connect(this, &QLabel::linkActivated, this, [](const QString &link) {
            const QUrl url(link);
            if (isOpenableLink(url))
                QDesktopServices::openUrl(url);
        });
    } else {
        setTextFormat(Qt::PlainText);
    }
    setSourceText(text);
    bindTextColour(this, m_colour);
    bindColour(this, QPalette::Link, PaletteRole::accent);
}

void SettingsLabel::setSourceText(const QString &text)
{
    m_source = text;
    render();
    // Only a text with a link is a stop on the Tab chain (Return then opens the link).
    if (m_format == Format::markdown)
        setFocusPolicy(this->text().contains(QStringLiteral("<a ")) ? Qt::StrongFocus : Qt::NoFocus);
}

void SettingsLabel::render()
{
    if (m_format == Format::plain) {
        setText(m_source);
        return;
    }
    // Rich text takes a link's colour from the application when it is parsed, so the accent of this
    // appearance is written into each link.
    const QPalette base = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QString rendered = inlineText(m_source);
    rendered.replace(QStringLiteral("<a href="),
                     QStringLiteral("<a style=\"color:%1\" href=").arg(Palette::accent(base).name()));
    setText(rendered);
}

void SettingsLabel::setColour(ThemeColor colour)
{
    m_colour = colour;
    bindTextColour(this, m_colour);
}

void SettingsLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The bound colours follow the appearance by themselves; the links written into a Markdown
    // text are written again in the new accent.
    if (m_format == Format::markdown && event->type() == QEvent::PaletteChange)
        render();
}

SettingsSymbol::SettingsSymbol(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_side(side), m_colour(colour)
{
    setFixedSize(qCeil(side), qCeil(side));
}

void SettingsSymbol::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SettingsSymbol::setColour(ThemeColor colour)
{
    m_colour = colour;
    update();
}

void SettingsSymbol::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Symbols::draw(painter, QRectF(rect()), m_symbol, m_side, m_colour.resolve(palette()));
}

} // namespace Velmora::Views
