#include "Views/Shell/KeywordDetailOverlay.h"

#include "Views/Kit/Motion.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

constexpr int cardRadius = 16;
constexpr int fadeMs = 180;
constexpr qreal backdropOpacity = 0.18;
// The card's size when the content gives no preference of its own.
constexpr QSize defaultCardSize(760, 560);
constexpr int cardMargin = 24;

// The card: a rounded surface of the window's colour that clips its content.
class DetailCard final : public QWidget
{
public:
    explicit DetailCard(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_StyledBackground, false); }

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
    }
    // Clicks inside the card are the card's own: they never reach the backdrop.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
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
            // A scroll moves what is drawn by copying it, which under the card's rounded mask and
            // shadow leaves the copied corners behind along the edge: the card is drawn again whole.
            for (QAbstractScrollArea *area : body->findChildren<QAbstractScrollArea *>()) {
                for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                    connect(bar, &QScrollBar::valueChanged, m_card, qOverload<>(&QWidget::update));
            }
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
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 12);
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
