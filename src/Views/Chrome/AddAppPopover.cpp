#include "Views/Chrome/AddAppPopover.h"

#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QPainter>
#include <QVBoxLayout>

namespace Velmora::Views {
namespace {

constexpr int popoverWidth = 220;

// One choice: symbol (16 wide) and title, the whole row clickable, lit while hovered.
class ChoiceButton final : public QAbstractButton
{
public:
    ChoiceButton(const QString &symbol, const QString &title, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol)
    {
        setText(title);
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        return QSize(popoverWidth - 12, qCeil(QFontMetricsF(font()).height()) + 12);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::withOpacity(Palette::primary(palette()), isDown() ? 0.1 : 0.06));
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        const QColor ink = isEnabled() ? Palette::primary(palette()) : Palette::tertiary(palette());
        Symbols::draw(p, QRectF(8, 0, 16, height()), m_symbol, 13, ink);
        p.setFont(Typography::systemFont(13));
        p.setPen(ink);
        p.drawText(QRectF(8 + 16 + 8, 0, width() - 40, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    QString m_symbol;
};

} // namespace

AddAppPopover::AddAppPopover(const QList<Choice> &choices, QWidget *parent) : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_TranslucentBackground, false);
    setFixedWidth(popoverWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    for (const Choice &choice : choices) {
        auto *button = new ChoiceButton(choice.symbol, choice.title, this);
        button->setFont(Typography::systemFont(13));
        layout->addWidget(button);
        m_buttons.append(button);
        button->setEnabled(bool(choice.action));
        const std::function<void()> action = choice.action;
        connect(button, &QAbstractButton::clicked, this, [this, action] {
            close();
            if (action)
                action();
        });
    }
    adjustSize();
}

void AddAppPopover::hideEvent(QHideEvent *event)
{
    QFrame::hideEvent(event);
    emit closed();
}

void AddAppPopover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(QPen(Palette::withOpacity(Palette::primary(palette()), 0.15), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace Velmora::Views
