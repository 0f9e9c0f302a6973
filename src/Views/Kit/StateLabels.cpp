/*
 * Builds the labels for placeholder states: a tinted symbol, a title and wrapped body text. The
 * symbol label draws itself into a pixmap and repeats that when its palette changes, so its colour
 * follows the theme. The body label takes its fixed width first and setBodyText then derives the
 * fixed height from it, so later text changes must go through setBodyText too.
 */
#include "Views/Kit/StateLabels.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/ThemeBinding.h"
#include "Views/Kit/Typography.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <algorithm>

namespace Velmora::Views {

namespace {

// A label whose symbol is redrawn in the tertiary colour of its current palette.
class SymbolLabel final : public QLabel
{
public:
    SymbolLabel(const QString &symbol, int size, QWidget *parent) : QLabel(parent), m_symbol(symbol), m_size(size)
    {
        setFixedSize(size, size);
        render();
    }

protected:
    // The pixmap keeps the colour it was drawn with, so a palette change needs a new one.
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            render();
    }

private:
    void render()
    {
        const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
        // At size 24 and ratio 2 the image is 48 pixels a side and still fills 24 logical units.
        QPixmap pixmap = QPixmap::fromImage(Symbols::image(m_symbol, m_size, Palette::tertiary(palette()), dpr));
        pixmap.setDevicePixelRatio(dpr);
        setPixmap(pixmap);
    }

    QString m_symbol;
    int m_size;
};

} // namespace

QLabel *symbolLabel(const QString &symbol, int size, QWidget *parent)
{
    return new SymbolLabel(symbol, size, parent);
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(16, QFont::DemiBold));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel *bodyLabel(const QString &text, int maxWidth, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(Typography::systemFont(13));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    // Fixed width and the wrapped height: box layouts do not ask a label for its height at a width.
    label->setFixedWidth(maxWidth);
    setBodyText(label, text);
    bindTextColour(label, PaletteRole::secondary);
    return label;
}

void setBodyText(QLabel *label, const QString &text)
{
    label->setText(text);
    // heightForWidth answers -1 when it has no height to give; the clamp turns that into 0.
    label->setFixedHeight(std::max(0, label->heightForWidth(label->width())));
}

} // namespace Velmora::Views
