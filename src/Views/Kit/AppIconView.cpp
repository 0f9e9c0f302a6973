/*
 * Downloads an image by address and paints it cropped to a rounded square, over a letter tile or a
 * plain grey one. The constructor ends in startLoading, which settles the phase at once for an
 * empty, cached or unusable address and otherwise sends a request that comes back through finish.
 * Both leave their outcome in m_phase, m_image and m_imageOpacity, which paintEvent reads. The
 * network manager, the image cache and the time-out are shared by all the views without locks, so
 * they belong to the GUI thread.
 */
#include "Views/Kit/AppIconView.h"

#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Typography.h"

#include "Support/HttpTypes.h"

#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QTimer>

namespace Velmora::Views {
namespace {

QNetworkAccessManager &network()
{
    // The application object must exist at the first call, because it becomes the manager's parent
    // and deletes it in the end.
    static QNetworkAccessManager *manager = [] {
        auto *m = new QNetworkAccessManager(QCoreApplication::instance());
        // Redirects are followed, but not from https down to http.
        m->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return m;
    }();
    return *manager;
}

// Decoded icons by address, so long lists do not decode the same artwork twice.
QCache<QString, QImage> &imageCache()
{
    // Entries are inserted at the default cost of 1, so 400 counts images, not bytes; beyond that
    // the least recently used go first.
    static QCache<QString, QImage> cache(400);
    return cache;
}

constexpr qint64 maxIconBytes = 4 * 1024 * 1024;

std::chrono::milliseconds &downloadTimeout()
{
    // Handed out by reference so that setTimeout can overwrite it; it starts at the default of a
    // fresh HttpRequest.
    static std::chrono::milliseconds timeout = Support::HttpRequest().timeout;
    return timeout;
}

} // namespace

AppIconView::AppIconView(const QString &url, qreal size, qreal corner, std::optional<QString> fallbackText,
                         QWidget *parent)
    : QWidget(parent), m_url(url), m_size(size), m_corner(corner), m_fallbackText(std::move(fallbackText)),
      m_spinner(new MiniSpinner(this)), m_imageOpacity(new AnimatedValue(0, this, [this] { update(); }))
{
    setFixedSize(sizeHint());
    m_spinner->setOpacity(0.5);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    m_spinner->hide();
    // Comes last because loading already uses the spinner and the opacity value.
    startLoading();
}

AppIconView::~AppIconView()
{
    // The shared manager owns the reply, so without this the download would outlive the view. The
    // QPointer is null when there was no request or the reply has been deleted.
    if (m_reply)
        m_reply->abort();
}

QString AppIconView::placeholderText(const std::optional<QString> &fallbackText)
{
    if (!fallbackText)
        return {};
    qsizetype start = 0;
    const QString &text = *fallbackText;
    // Only spaces and tabs are skipped, so a text made of nothing else gives an empty result.
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    const QString rest = text.mid(start);
    if (rest.isEmpty())
        return {};
    // Cutting at a grapheme boundary keeps a letter with its combining marks, or an emoji of
    // several code units, whole. For example "  ßa" leaves "ßa", is cut to "ß" and upper-cased to
    // "SS".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    const qsizetype end = finder.toNextBoundary();
    return rest.left(end > 0 ? end : 1).toUpper();
}

void AppIconView::setTimeout(std::chrono::milliseconds timeout)
{
    // Zero or a negative value restores the default. Downloads already running keep the limit they
    // started with.
    downloadTimeout() = timeout.count() > 0 ? timeout : Support::HttpRequest().timeout;
}

std::chrono::milliseconds AppIconView::timeout()
{
    return downloadTimeout();
}

QSize AppIconView::sizeHint() const
{
    return QSize(qCeil(m_size), qCeil(m_size));
}

void AppIconView::startLoading()
{
    if (m_url.isEmpty()) {
        m_phase = Phase::empty;
        return;
    }
    if (const QImage *cached = imageCache().object(m_url)) {
        // Copied, since a later insert may evict the cached object; the copy shares its pixels. A
        // cached icon shows at full opacity, without the fade.
        m_image = *cached;
        m_phase = Phase::loaded;
        m_imageOpacity->setImmediately(1);
        return;
    }
    const QUrl address(m_url);
    // An address without a scheme, such as "icons/a.png", is relative and cannot be fetched, so it
    // fails before any request.
    if (!address.isValid() || address.scheme().isEmpty()) {
        m_phase = Phase::failed;
        return;
    }
    m_phase = Phase::loading;
    m_spinner->show();
    QNetworkRequest request(address);
    // A silent server ends the download too, not only a slow one.
    request.setTransferTimeout(int(downloadTimeout().count()));
    m_reply = network().get(request);
    QNetworkReply *reply = m_reply;
    // The whole download has the client's time-out; a failed icon keeps its placeholder.
    auto *deadline = new QTimer(reply);
    // As a child of the reply the timer goes away with it and cannot fire on a deleted one.
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(downloadTimeout());
    // Aborting ends in finish with an error, like any other failed download. Exactly 4194304 bytes
    // still pass.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64) {
        if (received > maxIconBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

// Network errors, aborts and data that does not decode all end here with a null image and so in
// the failed phase. Failures are not cached, so another view with the same address tries again.
void AppIconView::finish(QNetworkReply *reply)
{
    // Deleted later, not at once, because this runs inside the reply's own signal.
    reply->deleteLater();
    m_spinner->hide();
    QImage image;
    if (reply->error() == QNetworkReply::NoError)
        image.loadFromData(reply->readAll());
    if (image.isNull()) {
        m_phase = Phase::failed;
        update();
        return;
    }
    // The cache takes ownership of this heap copy.
    imageCache().insert(m_url, new QImage(image));
    m_image = image;
    m_phase = Phase::loaded;
    m_imageOpacity->setImmediately(0);
    m_imageOpacity->animateTo(1, 200);
    update();
}

void AppIconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPalette &pal = palette();
    const QRectF square(0, 0, m_size, m_size);
    QPainterPath clip;
    clip.addRoundedRect(square, m_corner, m_corner);
    p.setClipPath(clip);

    const bool showImage = m_phase == Phase::loaded && !m_image.isNull();
    const qreal imageOpacity = showImage ? m_imageOpacity->value() : 0.0;
    // The tile is drawn until the image is fully opaque, so the picture fades in over it.
    if (imageOpacity < 1.0) {
        const QString letter = placeholderText(m_fallbackText);
        p.setPen(Qt::NoPen);
        if (!letter.isEmpty()) {
            p.fillPath(clip, Palette::withOpacity(Palette::accent(pal), 0.18));
            p.setPen(Palette::textOnTint(Palette::accent(pal), 0.18, pal));
            p.setFont(Typography::systemFont(m_size * 0.5, QFont::Bold));
            p.drawText(square, Qt::AlignCenter, letter);
        } else {
            p.fillPath(clip, Palette::withOpacity(Palette::secondary(pal), 0.12));
        }
    }
    if (showImage) {
        // Fill the square, cropping what overflows; never letter-box.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
        // The scaled image is centred on the square and the clip cuts the rest: 200 by 100 in a
        // square of 50 becomes 100 by 50 at x = -25, losing 25 on each side.
        const QRectF target(square.center().x() - scaled.width() / 2, square.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        p.setOpacity(imageOpacity);
        p.drawImage(target, m_image);
        p.setOpacity(1);
    }
    p.setClipping(false);
    // The hairline border sits inside the edge so the clip does not cut it.
    const qreal border = 0.5;
    p.setPen(QPen(Palette::withOpacity(Palette::primary(pal), 0.08), border));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square.adjusted(border / 2, border / 2, -border / 2, -border / 2), m_corner - border / 2,
                      m_corner - border / 2);
}

} // namespace Velmora::Views
