/*
 * Implements a control that offers to track a term and turns into a painted tick once the term is
 * tracked. One child button, chosen by style, handles the clicks; when it is hidden the control
 * paints the tracked look itself. refresh() is the centre: country changes, keyword changes and
 * clicks all lead to it, and it settles the state, the fade, the focus, the tooltip and the
 * geometry. A click is shown as tracked at once, while addLater leaves the real addition to a
 * timer that belongs to the store and so survives this control.
 */
#include "Views/Rankings/TrackTermButton.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/FocusRing.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

constexpr qreal iconSide = 13;
constexpr qreal labelSide = 11;
constexpr qreal labelGap = 3;
constexpr qreal trackedProminentSide = 12;
constexpr qreal prominentGap = 4;
// Room on each side of the glyph, which also holds the focus ring: a 13-point icon makes a
// 19-point square.
constexpr int glyphPadding = 3;
constexpr int fadeMs = 150;

// Measuring and painting both take the font from here, so the reserved width fits the drawn text.
QFont labelFont()
{
    return Typography::systemFont(11, QFont::Medium);
}

QFont trackedFont()
{
    return Typography::systemFont(12, QFont::Medium);
}

} // namespace

// The untracked icon and label looks: a borderless symbol (and word) that brightens while the
// caller's row is hovered.
class TrackGlyphButton final : public QAbstractButton
{
public:
    // The strings are looked up through TrackTermButton because this class has no Q_OBJECT and so
    // no translation context of its own. The accessible name is needed most by the icon look,
    // which has no text.
    TrackGlyphButton(bool withLabel, QWidget *parent) : QAbstractButton(parent), m_withLabel(withLabel)
    {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setText(withLabel ? TrackTermButton::tr("Track") : QString());
        setAccessibleName(TrackTermButton::tr("Track this keyword"));
    }

    void setHovering(bool hovering)
    {
        if (m_hovering == hovering)
            return;
        m_hovering = hovering;
        update();
    }

    QSize sizeHint() const override
    {
        if (!m_withLabel)
            return {int(iconSide) + 2 * glyphPadding, int(iconSide) + 2 * glyphPadding};
        // A word 28.4 wide gives 11 + 3 + 28.4 = 42.4, rounded up to 43, plus 6 of padding: 49.
        const qreal width = labelSide + labelGap + Typography::textWidth(labelFont(), text());
        return {int(std::ceil(width)) + 2 * glyphPadding, int(iconSide) + 2 * glyphPadding};
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        // The reason for the focus is known only in this event, so it is kept for paintEvent,
        // which draws the ring for keyboard focus but not after a click.
        m_keyboardFocus = FocusRing::isKeyboardReason(event->reason());
        QAbstractButton::focusInEvent(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPalette &pal = palette();
        const QColor ink = m_withLabel ? Palette::accent(pal) : Palette::secondary(pal);
        const qreal opacity = m_hovering || isDown() ? 1.0 : (m_withLabel ? 0.65 : 0.4);
        if (hasFocus() && m_keyboardFocus) {
            p.setPen(QPen(Palette::withOpacity(Palette::accent(pal), 0.6), 1.5));
            p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
        }
        // Set after the ring is drawn, so the ring does not fade along with a resting glyph.
        p.setOpacity(opacity);
        if (!m_withLabel) {
            Symbols::draw(p, QRectF(rect()), QStringLiteral("plus.circle"), iconSide, ink);
            return;
        }
        const QFont font = labelFont();
        const qreal content = labelSide + labelGap + Typography::textWidth(font, text());
        const qreal x = (width() - content) / 2;
        Symbols::draw(p, QRectF(x, 0, labelSide, height()), QStringLiteral("plus.circle"), labelSide, ink);
        p.setFont(font);
        // The faint resting look holds the label at the least opacity that still reads.
        p.setOpacity(1.0);
        // The opacity goes into the colour here, with the painter back at 1. Applying it in both
        // places would dim a resting label to 0.65 × 0.65, about 0.42.
        p.setPen(Palette::readableText(Palette::withOpacity(ink, opacity), pal));
        Typography::drawText(p, QRectF(x + labelSide + labelGap, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                             text());
    }

private:
    bool m_withLabel;
    bool m_hovering = false;
    bool m_keyboardFocus = false;
};

TrackTermButton::TrackTermButton(Store::AppStore &store, const QString &term, Model::TrackedApp *app, Style style,
                                 QWidget *parent)
    : QWidget(parent), m_store(store), m_term(term), m_app(app), m_style(style),
      m_fade(new AnimatedValue(1.0, this, [this] { update(); }))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (style == Style::prominent) {
        m_prominent = new SheetButton(tr("Track Keyword"), SheetButton::Look::prominent, PaletteRole::accent, this);
        m_prominent->setSymbol(QStringLiteral("plus"));
        // The window's default action: Return presses it.
        m_prominent->setDefault(true);
        connect(m_prominent, &QAbstractButton::clicked, this, &TrackTermButton::track);
    } else {
        m_glyph = new TrackGlyphButton(style == Style::label, this);
        connect(m_glyph, &QAbstractButton::clicked, this, &TrackTermButton::track);
    }
    connect(&store, &Store::AppStore::selectedCountryChanged, this, &TrackTermButton::refresh);
    // Every save (additions and deletions of keywords by anyone) may change the answer.
    connect(&store, &Store::AppStore::keywordsRevisionChanged, this, &TrackTermButton::refresh);
    watchApp();
    // Set before refresh() so that it finds no change: a term tracked from the start shows its
    // tick without a fade.
    m_tracked = isTracked(m_app, m_term, m_store.selectedCountry().code);
    refresh();
}

TrackTermButton::~TrackTermButton() = default;

// Null once the term is tracked, because the child is hidden then; callers must check for that.
QAbstractButton *TrackTermButton::button() const
{
    if (m_tracked)
        return nullptr;
    if (m_prominent)
        return m_prominent;
    return m_glyph;
}

// " Photo Editor " becomes "photo editor". isTracked compares this form exactly, so it matches
// only keywords whose stored text is trimmed and in lower case.
QString TrackTermButton::normalisedTerm(const QString &term)
{
    return term.trimmed().toLower();
}

// A keyword counts for one country only, so the same phrase tracked in another storefront does not
// match. A null or deleted app tracks nothing.
bool TrackTermButton::isTracked(const Model::TrackedApp *app, const QString &term, const QString &countryCode)
{
    if (!app || app->isDeleted())
        return false;
    const QString phrase = normalisedTerm(term);
    const QList<Model::Keyword *> keywords = app->keywords();
    return std::any_of(keywords.cbegin(), keywords.cend(), [&](const Model::Keyword *keyword) {
        return keyword->countryCode() == countryCode && keyword->text() == phrase;
    });
}

void TrackTermButton::addLater(Store::AppStore &store, const QString &term, Model::TrackedApp *app,
                               const QList<Model::AppKeywordRank> &known)
{
    QPointer<Store::AppStore> target(&store);
    QPointer<Model::TrackedApp> into(app);
    // The store is the timer's context, so the call is dropped if the store goes first. Term and
    // ranks are captured by value because the button that supplied them may be gone by then.
    QTimer::singleShot(addDelay, &store, [target, into, term, known] {
        // An app deleted in the meantime (it may linger until the deletion is saved) takes nothing.
        if (!target || !into || into->isDeleted())
            return;
        target->addKeywords(term, into.data(), true, known);
    });
}

void TrackTermButton::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    if (m_glyph)
        m_glyph->setHovering(hovering);
}

// No value returns the control to its natural width. The child is placed here too, since a resize
// event comes only if the layout really changes the size.
void TrackTermButton::setControlWidth(std::optional<int> width)
{
    m_width = width;
    updateGeometry();
    placeButton();
}

// Needs no refresh: the rank is read only at the click, when track() passes it along with the
// addition.
void TrackTermButton::setMeasured(std::optional<Model::AppKeywordRank> measured)
{
    m_measured = std::move(measured);
}

void TrackTermButton::setOnTrack(std::function<void()> onTrack)
{
    m_onTrack = std::move(onTrack);
}

void TrackTermButton::setTerm(const QString &term, Model::TrackedApp *app, std::optional<Model::AppKeywordRank> measured)
{
    m_term = term;
    m_measured = std::move(measured);
    // Without this reset a click on the former term would make the new one look tracked.
    m_justTracked = false;
    if (m_app != app) {
        m_app = app;
        watchApp();
    }
    // As in the constructor, the state is set ahead of refresh() so that a new subject does not
    // fade in.
    m_tracked = isTracked(m_app, m_term, m_store.selectedCountry().code);
    m_fade->setImmediately(1.0);
    refresh();
}

void TrackTermButton::watchApp()
{
    // Drops the former app's signal, so only the current app can trigger a refresh. Disconnecting
    // an empty connection does nothing.
    disconnect(m_appConnection);
    if (m_app)
        m_appConnection = connect(m_app, &Model::TrackedApp::keywordsChanged, this, &TrackTermButton::refresh);
}

void TrackTermButton::track()
{
    if (m_justTracked || m_tracked)
        return;
    // The keyword does not exist until the timer fires, so this flag makes refresh() show the tick
    // meanwhile. It also stops a second click from queuing the term twice, and stays set until
    // setTerm.
    m_justTracked = true;
    refresh();
    QList<Model::AppKeywordRank> known;
    if (m_measured)
        known.append(*m_measured);
    // Queued before the callback, because the callback may destroy this control.
    addLater(m_store, m_term, m_app, known);
    // The caller may close its sheet (and so this control) here: nothing after it touches `this`,
    // and the action runs from a copy that outlives the control.
    if (const std::function<void()> onTrack = m_onTrack)
        onTrack();
}

void TrackTermButton::refresh()
{
    const bool tracked = m_justTracked || isTracked(m_app, m_term, m_store.selectedCountry().code);
    // Many signals leave the answer as it was, so the fade starts only when the state really
    // turns.
    if (tracked != m_tracked) {
        m_tracked = tracked;
        if (Motion::isReduced())
            m_fade->setImmediately(1.0);
        else {
            m_fade->setImmediately(0.0);
            m_fade->animateTo(1.0, fadeMs);
        }
    }
    // The constructor creates exactly one of the two children, so this is never null.
    QAbstractButton *clickable = m_prominent ? static_cast<QAbstractButton *>(m_prominent) : m_glyph;
    // Hiding a focused widget makes Qt pass the focus on to another one, so the control takes it
    // first. This has to come before setVisible.
    if (m_tracked && clickable->hasFocus())
        setFocus(Qt::OtherFocusReason);
    clickable->setVisible(!m_tracked);
    if (m_style == Style::prominent)
        setToolTip(QString());
    else
        setToolTip(m_tracked ? tr("Already tracked") : tr("Track this keyword"));
    updateGeometry();
    placeButton();
    update();
}

QSize TrackTermButton::trackedSize() const
{
    if (m_style != Style::prominent)
        return {int(iconSide) + 2 * glyphPadding, int(iconSide) + 2 * glyphPadding};
    // A word 45.3 wide gives 12 + 4 + 45.3 = 61.3, rounded up to 62, plus 4 to spare: 66.
    const qreal width = trackedProminentSide + prominentGap + Typography::textWidth(trackedFont(), tr("Tracked"));
    return {int(std::ceil(width)) + 4, m_prominent->sizeHint().height()};
}

QSize TrackTermButton::sizeHint() const
{
    // button() is null while tracked, so it may be used only in the untracked branch.
    QSize size = m_tracked ? trackedSize() : button()->sizeHint();
    // Both looks keep one height, so a row does not shift when the control turns.
    const QSize other = m_tracked ? (m_prominent ? m_prominent->sizeHint() : m_glyph->sizeHint()) : trackedSize();
    size.setHeight(std::max(size.height(), other.height()));
    if (m_width)
        size.setWidth(*m_width);
    return size;
}

void TrackTermButton::resizeEvent(QResizeEvent *)
{
    placeButton();
}

// No layout manages the child, so it is centred by hand after each resize or change of state. In a
// control 60 wide, a child 19 wide starts at 20; one wider than the control is cut to its width.
void TrackTermButton::placeButton()
{
    QAbstractButton *clickable = m_prominent ? static_cast<QAbstractButton *>(m_prominent) : m_glyph;
    const QSize hint = clickable->sizeHint();
    const int w = std::min(width(), hint.width());
    clickable->setGeometry((width() - w) / 2, (height() - hint.height()) / 2, w, hint.height());
}

void TrackTermButton::paintEvent(QPaintEvent *)
{
    // While untracked the child button draws everything, and painting here would put the tick
    // beneath it.
    if (!m_tracked)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_fade->value());
    const QColor good = Palette::good();
    if (m_style != Style::prominent) {
        Symbols::draw(p, QRectF(rect()), QStringLiteral("checkmark.circle.fill"), iconSide, good);
        return;
    }
    const QFont font = trackedFont();
    const QString title = tr("Tracked");
    // The same sum as in trackedSize(), so the symbol and word sit centred even when
    // setControlWidth has made the control wider.
    const qreal content = trackedProminentSide + prominentGap + Typography::textWidth(font, title);
    const qreal x = (width() - content) / 2;
    Symbols::draw(p, QRectF(x, 0, trackedProminentSide, height()), QStringLiteral("checkmark.circle.fill"),
                  trackedProminentSide, good);
    p.setFont(font);
    p.setPen(Palette::text(PaletteRole::good, palette()));
    Typography::drawText(p, QRectF(x + trackedProminentSide + prominentGap, 0, width(), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, title);
}

} // namespace Velmora::Views
