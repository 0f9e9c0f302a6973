#include "Views/Shell/KeywordDetailOverlay.h"

#include "Views/Kit/Motion.h"

#include <QChildEvent>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

constexpr int cardRadius = 16;
constexpr int fadeMs = 180;
constexpr qreal backdropOpacity = 0.18;
// The card's size when the content gives no preference of its own.
constexpr QSize defaultCardSize(760, 560);
constexpr int cardMargin = 24;
// The card's resting shadow.
constexpr int shadowBlur = 30;
constexpr int shadowDrop = 12;

// The card: a rounded surface of the window's colour that clips its content.
//
// A scroll inside it moves what is drawn by copying it on screen, and the copy takes along the
// corners the rounded mask gives up to the backdrop: each wheel step left a notch along the edge,
// which no repaint clears (the content over it is opaque, so nothing below paints there). An empty
// widget lies over the four corners, on top of the content: a scroll that reaches a corner is
// overlapped and so repainted rather than copied; any other scroll is still copied.
class DetailCard final : public QWidget
{
public:
    explicit DetailCard(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_StyledBackground, false);
        m_cornerGuard = new QWidget(this);
        m_cornerGuard->setObjectName(QStringLiteral("cornerGuard"));
        m_cornerGuard->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_cornerGuard->setAttribute(Qt::WA_NoSystemBackground);
        m_cornerGuard->setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        p.fillPath(path, palette().color(QPalette::Window));
    }
    void resizeEvent(QResizeEvent *) override
    {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cardRadius, cardRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
        const QSize corner(cardRadius, cardRadius);
        QRegion corners;
        for (const QPoint &at : {rect().topLeft(), QPoint(width() - cardRadius, 0), QPoint(0, height() - cardRadius),
                                 QPoint(width() - cardRadius, height() - cardRadius)})
            corners += QRect(at, corner);
        m_cornerGuard->setGeometry(rect());
        m_cornerGuard->setMask(corners);
        m_cornerGuard->raise();
    }
    void childEvent(QChildEvent *event) override
    {
        QWidget::childEvent(event);
        // The content comes after the guard; the guard stays on top of it.
        if (event->added() && m_cornerGuard && event->child() != m_cornerGuard)
            m_cornerGuard->raise();
    }
    // Clicks inside the card are the card's own: they never reach the backdrop.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    QWidget *m_cornerGuard = nullptr;
};

} // namespace

KeywordDetailOverlay::KeywordDetailOverlay(Model::Keyword *keyword, std::function<void()> onClose,
                                           const ContentFactory &content, QWidget *parent)
    : QWidget(parent), m_keyword(keyword), m_onClose(std::move(onClose))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(keyword ? keyword->text() : QString());
    setAttribute(Qt::WA_NoSystemBackground);
    m_card = new DetailCard(this);
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        if (QWidget *body = content(keyword, [this] { emit closeRequested(); }, m_card)) {
            layout->addWidget(body);
        }
    }
    connect(this, &KeywordDetailOverlay::closeRequested, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    // Backdrop and card fade in and out together. Widgets take one effect each, so the card wears
    // a fade while it moves and its shadow once it rests.
    m_opacity = new AnimatedValue(0.0, this, [this] { opacityChanged(); });
    if (Motion::isReduced()) {
        m_opacity->setImmediately(1.0);
    } else {
        m_fade = new QGraphicsOpacityEffect(m_card);
        m_fade->setOpacity(0.0);
        m_card->setGraphicsEffect(m_fade);
        m_opacity->animateTo(1.0, fadeMs);
    }
    if (!m_fade)
        restShadow();
}

void KeywordDetailOverlay::restShadow()
{
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, int(0.22 * 255)));
    shadow->setBlurRadius(shadowBlur);
    shadow->setOffset(0, shadowDrop);
    m_card->setGraphicsEffect(shadow); // deletes the fade
    m_fade = nullptr;
}

void KeywordDetailOverlay::opacityChanged()
{
    const qreal value = m_opacity->value();
    update();
    if (m_fade)
        m_fade->setOpacity(value);
    if (m_dismissing) {
        if (value <= 0.0)
            deleteLater();
    } else if (m_fade && value >= 1.0) {
        restShadow();
    }
}

void KeywordDetailOverlay::dismiss()
{
    if (m_dismissing)
        return;
    m_dismissing = true;
    // A closing overlay takes no more input; it goes once faded out.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    clearFocus();
    // The keyboard goes back where it was when the detail opened (the keyword's row, say).
    if (m_focusBefore && m_focusBefore->isVisible())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    if (Motion::isReduced() || m_opacity->value() <= 0.0) {
        hide();
        deleteLater();
        return;
    }
    m_fade = new QGraphicsOpacityEffect(m_card);
    m_fade->setOpacity(m_opacity->value());
    m_card->setGraphicsEffect(m_fade);
    m_opacity->animateTo(0.0, fadeMs);
}

void KeywordDetailOverlay::attach()
{
    if (QWidget *host = parentWidget()) {
        host->installEventFilter(this);
        setGeometry(host->rect());
    }
    layoutCard();
    show();
    raise();
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != this && !isAncestorOf(focus))
        m_focusBefore = focus;
    setFocus(Qt::OtherFocusReason);
}

void KeywordDetailOverlay::layoutCard()
{
    QSize size = m_card->layout() && m_card->layout()->count() > 0 ? m_card->sizeHint() : defaultCardSize;
    size = size.expandedTo(QSize(320, 240)).boundedTo(rect().size() - QSize(2 * cardMargin, 2 * cardMargin));
    QRect card(QPoint(0, 0), size);
    card.moveCenter(rect().center());
    m_card->setGeometry(card);
}

void KeywordDetailOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, int(backdropOpacity * m_opacity->value() * 255)));
}

void KeywordDetailOverlay::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (m_dismissing)
        return;
    if (!m_card->geometry().contains(event->position().toPoint()))
        emit closeRequested();
}

void KeywordDetailOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !m_dismissing) {
        event->accept();
        emit closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool KeywordDetailOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        layoutCard();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace Velmora::Views
