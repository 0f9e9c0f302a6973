/*
 * Turns symbol names into tinted square images drawn from SVG icon files. A request goes from
 * draw() to image(), which answers from a shared cache or asks iconFile() for a path, renders the
 * shape and then floods it with the colour. A name without a file gets a hollow circle and is
 * recorded, and the audit functions at the end read and reset that record. The cache and the name
 * sets are shared by the whole process and have no lock, so callers must stay on one thread.
 */
#include "Views/Kit/Symbols.h"

#include "Views/Kit/SymbolAudit.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>

namespace Velmora::Views {
namespace {

// Ends with a slash because iconFile() appends the file name directly. If this folder is absent,
// each symbol falls back to the placeholder circle.
const QString iconDir = QStringLiteral("/usr/share/bootstrap-icons/svg/");

// Names whose nearest bootstrap icon is not a plain spelling of the symbol.
const QHash<QString, QString> &table()
{
    // Built on the first call and kept. Several names may share an icon, as flame and flame.fill
    // do, and the values are file names without the extension. An entry here wins over the dash
    // spelling, so a value whose file does not exist gives the placeholder with no second try.
    static const QHash<QString, QString> map{
        {QStringLiteral("quote.opening"), QStringLiteral("quote")},
        // The App Store genres and the top charts page.
        {QStringLiteral("gamecontroller"), QStringLiteral("controller")},
        {QStringLiteral("popcorn"), QStringLiteral("film")},
        {QStringLiteral("photo"), QStringLiteral("image")},
        {QStringLiteral("bubble.left.and.bubble.right"), QStringLiteral("chat-left-text")},
        {QStringLiteral("checklist"), QStringLiteral("list-check")},
        {QStringLiteral("graduationcap"), QStringLiteral("mortarboard")},
        {QStringLiteral("fork.knife"), QStringLiteral("cup-hot")},
        {QStringLiteral("sportscourt"), QStringLiteral("dribbble")},
        {QStringLiteral("wrench.and.screwdriver"), QStringLiteral("tools")},
        {QStringLiteral("books.vertical"), QStringLiteral("journals")},
        {QStringLiteral("location"), QStringLiteral("geo-alt")},
        {QStringLiteral("cross.case"), QStringLiteral("bandaid")},
        {QStringLiteral("paintbrush"), QStringLiteral("brush")},
        {QStringLiteral("chart.bar"), QStringLiteral("bar-chart")},
        {QStringLiteral("character.cursor.ibeam"), QStringLiteral("cursor-text")},
        {QStringLiteral("square.stack.3d.up.fill"), QStringLiteral("stack")},
        {QStringLiteral("star.fill"), QStringLiteral("star-fill")},
        {QStringLiteral("star"), QStringLiteral("star")},
        {QStringLiteral("info.circle"), QStringLiteral("info-circle")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("trophy.fill"), QStringLiteral("trophy-fill")},
        {QStringLiteral("medal.fill"), QStringLiteral("award-fill")},
        {QStringLiteral("rosette"), QStringLiteral("award")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check-circle-fill")},
        {QStringLiteral("checkmark"), QStringLiteral("check-lg")},
        {QStringLiteral("circle"), QStringLiteral("circle")},
        {QStringLiteral("xmark"), QStringLiteral("x-lg")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("x-circle-fill")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("globe"), QStringLiteral("globe")},
        {QStringLiteral("plus"), QStringLiteral("plus-lg")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("arrow-clockwise")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up-right")},
        {QStringLiteral("arrow.down.right"), QStringLiteral("arrow-down-right")},
        {QStringLiteral("sparkles"), QStringLiteral("stars")},
        {QStringLiteral("person.badge.key"), QStringLiteral("person-lock")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("clipboard")},
        {QStringLiteral("chart.bar.fill"), QStringLiteral("bar-chart-fill")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("graph-up-arrow")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("grid")},
        {QStringLiteral("list.bullet"), QStringLiteral("list-ul")},
        {QStringLiteral("line.3.horizontal.decrease.circle"), QStringLiteral("filter-circle")},
        {QStringLiteral("tag"), QStringLiteral("tag")},
        {QStringLiteral("tag.fill"), QStringLiteral("tag-fill")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
        {QStringLiteral("gearshape"), QStringLiteral("gear")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("exclamation-triangle-fill")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("exclamation-triangle")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("question-circle")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        {QStringLiteral("calendar"), QStringLiteral("calendar")},
        {QStringLiteral("person.2"), QStringLiteral("people")},
        {QStringLiteral("person.3"), QStringLiteral("people-fill")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("card-list")},
        {QStringLiteral("bolt.fill"), QStringLiteral("lightning-fill")},
        {QStringLiteral("flame.fill"), QStringLiteral("fire")},
        {QStringLiteral("flame"), QStringLiteral("fire")},
        {QStringLiteral("scope"), QStringLiteral("bullseye")},
        {QStringLiteral("crown.fill"), QStringLiteral("trophy-fill")},
        {QStringLiteral("link"), QStringLiteral("link-45deg")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("box-arrow-up")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("files")},
        {QStringLiteral("ellipsis"), QStringLiteral("three-dots")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("three-dots")},
        {QStringLiteral("dollarsign.circle"), QStringLiteral("currency-dollar")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("arrow-down-circle")},
        {QStringLiteral("app.badge"), QStringLiteral("app-indicator")},
        {QStringLiteral("leaf"), QStringLiteral("tree")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("pencil-square")},
        {QStringLiteral("hand.raised.fill"), QStringLiteral("hand-index-fill")},
        {QStringLiteral("minus"), QStringLiteral("dash-lg")},
        {QStringLiteral("checkmark.shield.fill"), QStringLiteral("shield-fill-check")},
        {QStringLiteral("person.2.fill"), QStringLiteral("people-fill")},
        {QStringLiteral("lightbulb.slash"), QStringLiteral("lightbulb-off")},
        {QStringLiteral("text.badge.xmark"), QStringLiteral("file-earmark-x")},
        {QStringLiteral("sparkle.magnifyingglass"), QStringLiteral("binoculars")},
        {QStringLiteral("waveform.path.ecg"), QStringLiteral("activity")},
        {QStringLiteral("chart.pie.fill"), QStringLiteral("pie-chart-fill")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("patch-check-fill")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("exclamation-circle-fill")},
        {QStringLiteral("plus.app"), QStringLiteral("plus-square")},
        {QStringLiteral("app.connected.to.app.below.fill"), QStringLiteral("diagram-2-fill")},
        {QStringLiteral("chart.bar.doc.horizontal"), QStringLiteral("file-earmark-bar-graph")},
        {QStringLiteral("list.number"), QStringLiteral("list-ol")},
        {QStringLiteral("text.magnifyingglass"), QStringLiteral("card-text")},
        {QStringLiteral("checkmark.seal"), QStringLiteral("patch-check")},
        {QStringLiteral("square.grid.3x3.topleft.filled"), QStringLiteral("grid-3x3-gap-fill")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("grid-fill")},
        {QStringLiteral("exclamationmark.bubble"), QStringLiteral("chat-square-dots")},
        {QStringLiteral("tablecells"), QStringLiteral("table")},
        {QStringLiteral("macwindow"), QStringLiteral("window")},
        {QStringLiteral("target"), QStringLiteral("bullseye")},
        {QStringLiteral("link.badge.plus"), QStringLiteral("link-45deg")},
        {QStringLiteral("arrow.uturn.down.circle.fill"), QStringLiteral("arrow-down-left-circle-fill")},
        {QStringLiteral("exclamationmark.octagon"), QStringLiteral("exclamation-octagon")},
        {QStringLiteral("app.dashed"), QStringLiteral("app")},
        {QStringLiteral("iphone"), QStringLiteral("phone")},
        {QStringLiteral("arrow.turn.down.right"), QStringLiteral("arrow-return-right")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("arrow-down-up")},
        {QStringLiteral("chart.pie"), QStringLiteral("pie-chart")},
        {QStringLiteral("chart.xyaxis.line"), QStringLiteral("graph-up")},
        {QStringLiteral("equal.circle.fill"), QStringLiteral("dash-circle-fill")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-plus")},
        {QStringLiteral("list.star"), QStringLiteral("list-stars")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("dash-circle-fill")},
        {QStringLiteral("rectangle.stack"), QStringLiteral("layers")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("sliders")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("grid-3x3-gap")},
        {QStringLiteral("square.stack.3d.up"), QStringLiteral("stack")},
        {QStringLiteral("star.circle"), QStringLiteral("star")},
        {QStringLiteral("text.badge.plus"), QStringLiteral("journal-plus")},
    };
    return map;
}

// Holds finished images by name, pixel size and colour, each stored with a device pixel ratio of
// 1.
QHash<QString, QImage> &imageCache()
{
    static QHash<QString, QImage> cache;
    return cache;
}

// The names drawn as the placeholder since the last forget, and every name ever found without an
// icon (a cached placeholder is drawn without looking for the file again).
QSet<QString> &missingNames()
{
    static QSet<QString> names;
    return names;
}

// Survives forgetMissingSymbols(). Without it, a placeholder still in the cache would go
// unreported after a reset, because a cache hit never reaches the code that notices the missing
// file.
QSet<QString> &namesWithoutIcon()
{
    static QSet<QString> names;
    return names;
}

} // namespace

QString Symbols::iconFile(const QString &symbolName)
{
    // An unknown name gives an empty string here, which leads to the dash spelling; table values
    // must therefore not be empty. For example, chart.bar becomes bar-chart through the table.
    QString base = table().value(symbolName);
    if (base.isEmpty()) {
        // Most symbols read the same with dashes: "bell.fill" → "bell-fill".
        base = symbolName;
        base.replace(QLatin1Char('.'), QLatin1Char('-'));
    }
    const QString path = iconDir + base + QStringLiteral(".svg");
    // An empty result means there is no icon. The disk is asked on each call, which stays cheap
    // because image() calls this just when its cache has no entry.
    return QFileInfo::exists(path) ? path : QString();
}

// Returns a square image of side * dpr pixels, tagged with dpr so that it measures about side in
// logical units. It serves both painted symbols and label pixmaps.
QImage Symbols::image(const QString &symbolName, qreal side, const QColor &colour, qreal dpr)
{
    // Side 12 at ratio 1.5 gives 18 pixels. The minimum of 1 keeps a tiny side from producing a
    // null image that cannot be painted on.
    const int pixels = std::max(1, qRound(side * dpr));
    // Opaque black at 24 pixels gives a key like "star|24|ff000000". The ratio is left out: side
    // 12 at ratio 2 and side 24 at ratio 1 need the same pixels and share one entry. Anything else
    // that comes to affect the pixels must join the key.
    const QString key = symbolName + QLatin1Char('|') + QString::number(pixels) + QLatin1Char('|')
                        + QString::number(colour.rgba(), 16);
    auto &cache = imageCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd()) {
        // A hit skips the file lookup, so a known placeholder is reported here again.
        if (namesWithoutIcon().contains(symbolName))
            missingNames().insert(symbolName);
        QImage copy = *it;
        // QImage shares its data until it is changed, so setting the ratio on the copy leaves the
        // cached image as it was.
        copy.setDevicePixelRatio(dpr);
        return copy;
    }
    QImage img(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents. The tinting step below relies on the alpha channel, so
    // untouched pixels must start out transparent.
    img.fill(Qt::transparent);
    const QString file = iconFile(symbolName);
    {
        // The enclosing block destroys the painter before the image is cached and returned.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        if (!file.isEmpty()) {
            QSvgRenderer renderer(file);
            // The drawing is stretched to fill the square. A file that exists but cannot be parsed
            // leaves the image transparent and is not recorded as missing.
            renderer.render(&p, QRectF(0, 0, pixels, pixels));
        } else {
            // An unknown symbol still takes its place: a small hollow circle.
            missingNames().insert(symbolName);
            namesWithoutIcon().insert(symbolName);
            p.setPen(QPen(Qt::black, std::max(1.0, pixels / 12.0)));
            p.drawEllipse(QRectF(pixels * 0.2, pixels * 0.2, pixels * 0.6, pixels * 0.6));
        }
        // SourceIn keeps the shape's alpha and takes the new colour, so icons are tinted whatever
        // colour their file uses. An edge pixel with alpha 0.5 under a colour of opacity 0.6 ends
        // at 0.3. This has to come after the shape is drawn.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(img.rect(), colour);
    }
    // Animated sizes and colours keep adding keys, so the cache is emptied in one go once it holds
    // 513 images. Symbols still in use are rendered again at their next request.
    if (cache.size() > 512)
        cache.clear();
    // Stored before the ratio is set, so that the entry keeps ratio 1 for callers with other
    // ratios.
    cache.insert(key, img);
    img.setDevicePixelRatio(dpr);
    return img;
}

// Centres a square of the given side in rect, whose own size does not limit it: side 12 in a 14 by
// 14 box starts 1 unit in, and a larger side would reach outside. The painter's opacity and
// transform apply as usual.
void Symbols::draw(QPainter &painter, const QRectF &rect, const QString &symbolName, qreal side,
                   const QColor &colour)
{
    // Rendering at the target device's ratio keeps symbols sharp on dense screens; a painter
    // without a device counts as ratio 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QImage img = image(symbolName, side, colour, dpr);
    // Keeps the fractional side although the pixel count is rounded: side 6.5 at ratio 1 draws a 7
    // pixel image into 6.5 units, so animated sizes grow smoothly.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawImage(target, img);
}

// Returns a copy, so later drawing does not alter it. A QSet has no fixed order; sorting makes two
// runs comparable.
QStringList SymbolAudit::missingSymbols()
{
    QStringList names(missingNames().cbegin(), missingNames().cend());
    names.sort();
    return names;
}

// To check one screen, call this first, draw the screen and then read missingSymbols(). The cached
// images and the lasting set of names without icons stay, so placeholders drawn from the cache are
// recorded anew.
void SymbolAudit::forgetMissingSymbols()
{
    missingNames().clear();
}

} // namespace Velmora::Views
