/*
 * Shows one search result, painting its texts and star by hand; only the Add button and the icon
 * are child widgets. The height is fixed from the font metrics, and placeChildren() sets the
 * button at the right and the icon at the left on each resize. The icon comes late: painting
 * queues requestArtwork(), which creates it, so a row that is never painted never gets one.
 * paintEvent() takes the right limit of the texts from the button's position, so the children have
 * to be placed first. A click on Add runs the callback given to the constructor.
 */
#include "Views/Chrome/AppSearchResultRow.h"

#include "Views/Kit/AppIconView.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTimer>

namespace Velmora::Views {
namespace {

constexpr qreal padH = 16;
constexpr qreal padV = 10;
constexpr qreal iconSize = 44;
constexpr qreal iconCorner = 10;
constexpr qreal spacing = 12;
constexpr qreal addHeight = 26;

QFont nameFont() { return Typography::systemFont(13, QFont::DemiBold); }
QFont sellerFont() { return Typography::systemFont(11); }
QFont ratingFont() { return Typography::systemFont(10, QFont::Medium); }
QFont countFont() { return Typography::systemFont(10); }
QFont addFont() { return Typography::systemFont(12, QFont::DemiBold); }

// Three lines with gaps of 2. sizeHint() reserves this height and paintEvent() centres by it, so a
// change of font or gap there has to be made here too.
qreal textBlockHeight()
{
    return QFontMetricsF(nameFont()).height() + 2 + QFontMetricsF(sellerFont()).height() + 2
           + QFontMetricsF(ratingFont()).height();
}

// "Add": white text on an accent rounded rectangle.
class AddButton final : public QAbstractButton
{
public:
    explicit AddButton(QWidget *parent) : QAbstractButton(parent)
    {
        // This class has no Q_OBJECT, so its own tr() would look the text up under the base class;
        // the row's tr() keeps it with the row's other strings.
        setText(AppSearchResultRow::tr("Add"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Measures the text, so it has to follow setText().
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        // 28 leaves 14 on each side of the centred text.
        return QSize(qCeil(28 + Typography::textWidth(addFont(), text())), int(addHeight));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            p.setOpacity(0.8);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::accent(palette()));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        p.setFont(addFont());
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, text());
        // A widget cannot paint outside its own rectangle, so the ring is drawn inset, with a
        // radius of 5 inside the button's 6.
        if (hasFocus())
            FocusRing::draw(p, QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, palette(), true);
    }
};

} // namespace

AppSearchResultRow::AppSearchResultRow(const Model::AppStoreApp &app, std::function<void()> onAdd, QWidget *parent)
    : QWidget(parent), m_app(app), m_add(new AddButton(this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    // An empty onAdd is allowed; the click then does nothing.
    connect(m_add, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    placeChildren();
}

QString AppSearchResultRow::artworkUrl(const Model::AppStoreApp &app)
{
    // Takes the 512 artwork when it is present and not empty, else the 100 one just as it is, even
    // if that is empty.
    if (app.artworkUrl512 && !app.artworkUrl512->isEmpty())
        return *app.artworkUrl512;
    return app.artworkUrl100;
}

QString AppSearchResultRow::ratingText(const Model::AppStoreApp &app)
{
    return formatOneDecimal(app.averageUserRating);
}

QString AppSearchResultRow::ratingCountText(const Model::AppStoreApp &app)
{
    return tr("%1 ratings").arg(formatGroupedCount(app.userRatingCount));
}

QSize AppSearchResultRow::sizeHint() const
{
    // While the texts are no taller than the icon, the height is 2 * 10 + 44 = 64; larger fonts
    // make the row grow. The width of 400 is only a preference, as the row expands.
    return QSize(400, qCeil(2 * padV + std::max(iconSize, textBlockHeight())));
}

void AppSearchResultRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void AppSearchResultRow::placeChildren()
{
    // In a row 64 high the button's top is at (64 - 26) / 2 = 19.
    m_add->move(int(width() - padH - m_add->width()), int((height() - addHeight) / 2));
    if (m_icon)
        m_icon->move(int(padH), int((height() - iconSize) / 2));
}

void AppSearchResultRow::requestArtwork()
{
    // Several paints can each queue a call before the first one runs; only the first creates the
    // icon.
    if (m_icon)
        return;
    m_icon = new AppIconView(artworkUrl(m_app), iconSize, iconCorner, std::nullopt, this);
    // Mouse events over the icon go to the row behind it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeChildren();
    // A child created after its parent became visible stays hidden until it is shown.
    m_icon->show();
}

void AppSearchResultRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void AppSearchResultRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void AppSearchResultRow::paintEvent(QPaintEvent *)
{
    // Only rows that reach the screen are painted: the artwork is requested from here, outside
    // the paint itself.
    if (!m_icon)
        QTimer::singleShot(0, this, &AppSearchResultRow::requestArtwork);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    if (m_hovering)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), 0.04));

    // The texts start at 16 + 44 + 12 = 72, whether or not the icon exists yet, so they do not
    // shift when it appears.
    const qreal x = padH + iconSize + spacing;
    const qreal right = m_add->x() - spacing;
    // In a row 520 wide with a 50 wide button, the button is at 454, right is 442 and room is 370.
    // A very narrow row gives 0, not a negative width.
    const qreal room = std::max<qreal>(0, right - x);
    // Centres the block of three lines; y then moves down by each line's height plus 2, the same
    // sums as in textBlockHeight().
    qreal y = (height() - textBlockHeight()) / 2;

    const QFontMetricsF nameMetrics(nameFont());
    p.setFont(nameFont());
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(x, y, room, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(nameFont(), m_app.trackName, room));
    y += nameMetrics.height() + 2;

    const QFontMetricsF sellerMetrics(sellerFont());
    p.setFont(sellerFont());
    p.setPen(Palette::secondary(pal));
    p.drawText(QRectF(x, y, room, sellerMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               Typography::elided(sellerFont(), m_app.sellerName, room));
    y += sellerMetrics.height() + 2;

    const qreal lineHeight = QFontMetricsF(ratingFont()).height();
    // Moves along the rating line as its pieces are drawn: the star at 72, the rating at 72 + 9 +
    // 4 = 85, then the dot and the count, each after the measured width of the piece before it
    // plus 4.
    qreal lx = x;
    Symbols::draw(p, QRectF(lx, y, 9, lineHeight), QStringLiteral("star.fill"), 9, Palette::gold());
    lx += 9 + 4;
    const QString rating = ratingText(m_app);
    p.setFont(ratingFont());
    p.setPen(Palette::primary(pal));
    p.drawText(QRectF(lx, y, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, rating);
    lx += Typography::textWidth(ratingFont(), rating) + 4;
    const QString dot = tr("·");
    p.setFont(countFont());
    p.setPen(Palette::tertiary(pal));
    p.drawText(QRectF(lx, y, room, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, dot);
    lx += Typography::textWidth(countFont(), dot) + 4;
    p.setPen(Palette::secondary(pal));
    // The count gets what is left up to the button's gap, and a width of 0 when the pieces before
    // it already reach that far.
    p.drawText(QRectF(lx, y, std::max<qreal>(0, right - lx), lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               ratingCountText(m_app));
}

} // namespace Velmora::Views
