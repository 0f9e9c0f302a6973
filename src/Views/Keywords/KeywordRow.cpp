/*
 * Shows one keyword as a table row and turns mouse input into selection, opening, note editing and
 * a context menu. setKeyword binds the row, and refresh pushes the keyword's values into the child
 * widgets, ending in refreshMarket, which calls relayout. The children draw badge, gauges, chips
 * and money cells; paintEvent draws the term, note line and apps placeholder in rectangles that
 * relayout stored. Signals from the stores and a shared time beat update the parts they affect. A
 * change to the spinner, chips or cell widths needs a relayout before the next paint.
 */
#include "Views/Keywords/KeywordRow.h"

#include "Model/Keyword.h"
#include "Research/MonetizationCache.h"
#include "Research/MonetizationStore.h"
#include "Services/AppStoreClient.h"
#include "Store/AppStore.h"
#include "Support/Clock.h"
#include "Views/Keywords/DeltaTag.h"
#include "Views/Keywords/KeywordMarket.h"
#include "Views/Keywords/KeywordNoteEditor.h"
#include "Views/Kit/ConfidenceDot.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/MoneyCell.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/PositionBadge.h"
#include "Views/Kit/RankingIconsRow.h"
#include "Views/Kit/RingGauge.h"
#include "Views/Kit/ScoreBands.h"
#include "Views/Kit/RelativeTimeTicker.h"
#include "Views/Kit/TagChip.h"
#include "Views/Kit/Typography.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

namespace Velmora::Views {

namespace {

constexpr int gaugeSize = 26;
constexpr int separatorHeight = 26;
constexpr int titleSpacing = 6;
constexpr int iconSize = 22;
const QChar middleDot(0x00B7);

QFont termFont()
{
    return Typography::systemFont(14, QFont::DemiBold);
}

QFont noteFont()
{
    return Typography::systemFont(11.5);
}

QFont placeholderFont()
{
    return Typography::systemFont(12);
}

// An age in seconds moves on every second; longer ones let the shared beat slow down.
void keepSecondBeatIfNeeded(const std::optional<QDateTime> &lastUpdated, const QDateTime &now)
{
    // The absolute value makes a time slightly in the future count like one slightly in the past.
    // At 59 seconds the beat is kept, at 60 it is not.
    if (lastUpdated && std::llabs(lastUpdated->secsTo(now)) < 60)
        RelativeTimeTicker::shared().keepSecondBeat();
}

// Child views only draw; the row takes every click and the context menu over its whole rectangle.
template<class W>
W *passive(W *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    return widget;
}

} // namespace

// Creates the child widgets once with neutral values; refresh fills them in when a keyword is set.
// The stores and the request monitor are held by reference and must outlive the row.
KeywordRow::KeywordRow(Store::Workspace &workspace, Store::KeywordClipboard &clipboard,
                       QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_monetization(workspace.monetization),
      m_onWire(workspace.appStoreClient.requestsOnWire()), m_clipboard(clipboard)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_badge = passive(new PositionBadge(0, 3, this));
    m_delta = passive(new DeltaTag(0, this));
    m_delta->hide();
    m_dot = passive(new ConfidenceDot(-1, 7, this));
    m_spinner = passive(new MiniSpinner(this));
    m_spinner->hide();
    m_demand = passive(RingGauge::demand(-1, gaugeSize, this));
    m_popularity = passive(RingGauge::popularity(-1, gaugeSize, this));
    m_difficulty = passive(RingGauge::difficulty(-1, gaugeSize, this));
    m_downloads = passive(new DownloadsCell(std::nullopt, false, this));
    m_revenue = passive(new RevenueCell(std::nullopt, false, this));

    m_hoverFade = new AnimatedValue(0, this, [this] { update(); });
    m_selectionFade = new AnimatedValue(0, this, [this] { update(); });
    connect(&m_store, &Store::AppStore::selectionChanged, this, [this] { m_selectionFade->animateTo(isSelected() ? 1 : 0, 120); });
    connect(&m_store, &Store::AppStore::refreshingChanged, this, [this] {
        refreshSpinnerTurning();
        const bool spinning = spinnerVisible();
        // The two sides are equal exactly when the spinner's state is wrong: wanted but hidden, or
        // shown but not wanted. The relayout follows because a shown spinner takes room from the
        // term.
        if (spinning == m_spinner->isHidden()) {
            m_spinner->setVisible(spinning);
            relayout();
        }
    });
    // The measurement's age moves on while the row is on screen; it is redrawn when its words change.
    RelativeTimeTicker::shared().subscribe(this, [this] {
        // Hidden or unbound rows do nothing on a beat. Visible ones repaint just the note line,
        // and paintEvent uses the dirty rectangle to skip the other texts.
        if (!isVisible() || !m_keyword)
            return;
        const QDateTime now = m_store.clock()->now();
        keepSecondBeatIfNeeded(m_keyword->lastUpdated(), now);
        if (ageText(m_keyword->lastUpdated(), now) != m_paintedAge)
            update(m_noteRect);
    });
    connect(&m_onWire, &Services::RequestsOnWire::busyChanged, this, &KeywordRow::refreshSpinnerTurning);
    connect(&m_store, &Store::AppStore::measurementFailuresChanged, this, [this] {
        refreshFailureMark();
        update();
    });
    connect(&m_monetization, &Research::MonetizationStore::monetizationChanged, this, [this](const QString &key) {
        // The signal names one term and storefront, so a row ignores changes that belong to other
        // keys.
        if (m_keyword && key == Research::MonetizationCache::monetizationKey(m_keyword->text(), m_keyword->countryCode()))
            refreshMarket();
    });
}

// Closing the editor here hides it while the row's members still exist, so its close callback can
// save the store and reach the row. Leaving it to the base class to delete the child would skip
// that step.
KeywordRow::~KeywordRow()
{
    if (m_noteEditor)
        m_noteEditor->close();
}

// Rebinds the row to another keyword or to none. State tied to the old keyword is dropped first:
// the change connection, the open note, a waiting click and the market key.
void KeywordRow::setKeyword(Model::Keyword *keyword)
{
    if (keyword == m_keyword.data())
        return;
    disconnect(m_keywordConnection);
    if (m_noteEditor)
        m_noteEditor->close();
    // A single click still waiting would otherwise be applied to the new keyword when the timer
    // fires.
    m_clickTimer.stop();
    m_keyword = keyword;
    // With the key cleared, startMarketTask asks for the market figures again, even if the new
    // keyword has the same term and storefront.
    m_marketKey.clear();
    if (keyword)
        m_keywordConnection = connect(keyword, &Model::ModelObject::changed, this, &KeywordRow::refresh);
    // The pointer may already rest on the row, in which case no enter event follows.
    m_hovering = underMouse();
    // A row taking on another keyword shows its state at once, without fading.
    m_hoverFade->setImmediately(m_hovering ? 1 : 0);
    m_selectionFade->setImmediately(isSelected() ? 1 : 0);
    refresh();
}

void KeywordRow::setColumnLayout(const KeywordLayout &layout)
{
    if (layout == m_layout)
        return;
    m_layout = layout;
    // relayout moves the children and stores the text rectangles; the repaint is needed for what
    // the row draws itself, such as the dividers.
    relayout();
    update();
}

bool KeywordRow::isNoteOpen() const
{
    return !m_noteEditor.isNull();
}

KeywordNoteEditor *KeywordRow::noteEditor() const
{
    return m_noteEditor.data();
}

bool KeywordRow::isSelected() const
{
    // Selection is matched by persistent id rather than by object pointer.
    return m_keyword && m_store.selectedKeywordIDs().contains(m_keyword->persistentId());
}

bool KeywordRow::spinnerVisible() const
{
    if (!m_keyword)
        return false;
    // Either a running measurement or a loading estimate shows the spinner. Whether it also turns
    // is decided separately in refreshSpinnerTurning, which asks for a running estimate and not
    // merely a loading one.
    return m_store.refreshingKeywordIDs().contains(m_keyword->persistentId())
           || m_monetization.isLoadingMonetization(m_keyword->text(), m_keyword->countryCode());
}

void KeywordRow::refreshSpinnerTurning()
{
    // A keyword being measured turns it; an estimate only once its computation has its turn. Either
    // turns only while a request is on the wire: work waiting at a pacer shows a still spinner.
    const bool onWire = m_onWire.isBusy() && m_keyword;
    const bool marketRunning =
        onWire && m_monetization.isMonetizationRunning(m_keyword->text(), m_keyword->countryCode());
    m_downloads->setTurning(marketRunning);
    m_revenue->setTurning(marketRunning);
    m_spinner->setTurning(marketRunning
                          || (onWire && m_store.refreshingKeywordIDs().contains(m_keyword->persistentId())));
}

void KeywordRow::refreshFailureMark()
{
    // The sentence of the app's failures tells why the marked row has no fresh figures.
    setToolTip(measurementFailed() ? m_store.measurementFailureMessage(m_keyword->app()).value_or(QString())
                                   : QString());
}

QString KeywordRow::failedText()
{
    return tr("could not be measured");
}

bool KeywordRow::measurementFailed() const
{
    return m_keyword && m_store.isMeasurementFailed(*m_keyword);
}

QString KeywordRow::ageText(const std::optional<QDateTime> &lastUpdated, const QDateTime &now)
{
    if (!lastUpdated)
        return tr("not measured yet");
    return formatRelativeDate(*lastUpdated, now);
}

QString KeywordRow::noteSuffix(const QString &notes, bool hovering, bool editing)
{
    // An existing note wins over the prompt, and the prompt appears just while the row is hovered
    // or its editor is open. An empty result means the line ends after the age.
    if (!notes.isEmpty())
        return notes;
    if (hovering || editing)
        return tr("add note");
    return {};
}

QString KeywordRow::appsPlaceholder(bool isMeasured)
{
    return isMeasured ? tr("No apps") : QStringLiteral("\u2013");
}

QString KeywordRow::noteLineText() const
{
    // Builds the note line as one string, whereas paintEvent draws it in separately coloured and
    // elided pieces. A failed, never measured keyword under the pointer gives "could not be
    // measured · not measured yet · add note".
    if (!m_keyword)
        return {};
    QString age = ageText(m_keyword->lastUpdated(), m_store.clock()->now());
    if (measurementFailed())
        age = failedText() + QLatin1Char(' ') + middleDot + QLatin1Char(' ') + age;
    const QString suffix = noteSuffix(m_keyword->notes(), m_hovering, isNoteOpen());
    return suffix.isEmpty() ? age : age + QLatin1Char(' ') + middleDot + QLatin1Char(' ') + suffix;
}

QString KeywordRow::appsText() const
{
    // Ranked icons take the place of the placeholder, so there is no text while the keyword has
    // them.
    if (!m_keyword || !m_keyword->rankedAppIcons().isEmpty())
        return {};
    return appsPlaceholder(m_keyword->isMeasured());
}

QString KeywordRow::termText() const
{
    return m_keyword ? m_keyword->text() : QString();
}

// Copies the keyword's current values into the child widgets. It runs from setKeyword and on the
// keyword's change signal, so the chip, icon and market steps each return early when their inputs
// are unchanged or simply reapply state.
void KeywordRow::refresh()
{
    // Without a live keyword just a repaint is requested, since the code below reads the keyword.
    if (!m_keyword || m_keyword->isDeleted()) {
        update();
        return;
    }
    refreshFailureMark();
    const Model::Keyword &k = *m_keyword;
    m_badge->setPosition(k.currentPosition(), 3);
    const std::optional<int> change = k.weeklyChange();
    // A change of zero hides the tag just as a missing one does, and relayout then centres the
    // badge alone.
    if (change && *change != 0) {
        m_delta->setDelta(*change);
        m_delta->show();
    } else {
        m_delta->hide();
    }
    m_dot->setLevel(k.currentConfidence());
    // A gauge's colour follows its value's band.
    m_demand->setValue(k.currentDemand());
    m_demand->setColor(ScoreBands::demand(k.currentDemand()));
    m_popularity->setValue(k.currentPopularity());
    m_popularity->setColor(ScoreBands::popularity(k.currentPopularity()));
    m_difficulty->setValue(k.currentDifficulty());
    m_difficulty->setColor(ScoreBands::difficulty(k.currentDifficulty()));
    // Chips and icons are rebuilt before refreshMarket because its relayout is what positions the
    // new widgets.
    rebuildChips();
    rebuildIcons();
    // Shows the spinner and lays the row out for its figures.
    refreshMarket();
    startMarketTask();
    update();
}

void KeywordRow::rebuildChips()
{
    // At most the first two tags become chips. The comparison below therefore ignores changes to
    // later tags.
    const QStringList tags = m_keyword ? m_keyword->tags().mid(0, 2) : QStringList();
    if (tags == m_chipTags && m_chips.size() == tags.size())
        return;
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const QString &tag : tags) {
        auto *chip = passive(new TagChip(tag, PaletteRole::accent, false, {}, this));
        // A child created after its parent is already on screen stays hidden until shown. relayout
        // may hide the chip again if it does not fit.
        chip->show();
        m_chips.append(chip);
    }
    m_chipTags = tags;
}

void KeywordRow::rebuildIcons()
{
    const QStringList icons = m_keyword ? m_keyword->rankedAppIcons() : QStringList();
    const int total = m_keyword ? m_keyword->rankedAppsTotal() : 0;
    // The last test also checks that the widget exists exactly when there are icons, so nothing is
    // rebuilt for an empty list that already has no widget.
    if (icons == m_iconUrls && total == m_iconTotal && (m_icons != nullptr) == !icons.isEmpty())
        return;
    delete m_icons;
    m_icons = nullptr;
    if (!icons.isEmpty()) {
        m_icons = passive(new RankingIconsRow(icons, total, iconSize, this));
        // The rectangle is empty until the first layout; after that a new icon row is fitted at
        // once to the known width.
        if (!m_appsRect.isEmpty())
            m_icons->fitWidth(m_appsRect.width());
        m_icons->show();
    }
    m_iconUrls = icons;
    m_iconTotal = total;
}

void KeywordRow::refreshMarket()
{
    if (!m_keyword)
        return;
    // Figures and the loading flag are read together and given to both money cells, so downloads
    // and revenue show the same state.
    const auto figures = marketFigures(m_monetization, m_keyword->text(), m_keyword->countryCode());
    const bool loading = m_monetization.isLoadingMonetization(m_keyword->text(), m_keyword->countryCode());
    m_downloads->setState(figures, loading);
    m_revenue->setState(figures, loading);
    refreshSpinnerTurning();
    m_spinner->setVisible(spinnerVisible());
    // The cells' widths follow their new values (a figure is wider than the spinner it replaces).
    relayout();
}

void KeywordRow::startMarketTask()
{
    // Once per appearance and per term and storefront: only when the store holds no estimate yet.
    const QString key = m_keyword->text() + QLatin1Char('|') + m_keyword->countryCode();
    // refresh can run many times for one keyword; the remembered key, such as "budget|us", keeps
    // those runs from calling loadMarket again.
    if (key == m_marketKey)
        return;
    m_marketKey = key;
    loadMarket(m_monetization, m_keyword->text(), m_keyword->countryCode(), m_store.clock());
}

void KeywordRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Places the children and stores the rectangles the row's own texts are drawn in. It depends on
// the row's size, the column layout, the term, the chips and which children are hidden, and so has
// to run again when one of these changes.
void KeywordRow::relayout()
{
    const KeywordColumns c = m_layout.columns(width());
    const int h = height();

    // Position column: the badge over the weekly move, centred.
    // isHidden, not isVisible: a row laid out while it is off screen places its parts all the same.
    const int deltaHeight = m_delta->isHidden() ? 0 : m_delta->height() + 2;
    // A hidden delta tag adds no height, leaving the badge centred by itself; a shown one adds its
    // height and a gap of 2.
    const int stackTop = (h - m_badge->height() - deltaHeight) / 2;
    m_badge->move(int(c.rankX + (m_layout.rank - m_badge->width()) / 2), stackTop);
    m_delta->move(int(c.rankX + (m_layout.rank - m_delta->width()) / 2), stackTop + m_badge->height() + 2);

    // Keyword column: title line over note line.
    const QFontMetrics termMetrics(termFont());
    const QFontMetrics noteMetrics(noteFont());
    // The tallest chip can raise the title line, which keeps chips from running into the note line
    // below.
    int titleHeight = termMetrics.height();
    for (const TagChip *chip : std::as_const(m_chips))
        titleHeight = std::max(titleHeight, chip->height());
    const int noteHeight = noteMetrics.height();
    // The 1 is the gap between the two lines. In a row 56 high with a title of 20 and a note of
    // 14, top is 10, titleMid is 20 and the note line starts at 31.
    const int top = (h - titleHeight - 1 - noteHeight) / 2;
    const int titleMid = top + titleHeight / 2;
    const int keywordX = int(c.keywordX);
    const int keywordRight = int(c.keywordX + m_layout.keyword);

    int x = keywordX;
    m_dot->move(x, titleMid - m_dot->height() / 2);
    x += m_dot->width() + titleSpacing;
    // The term is given its room first, less the spinner's while it turns (never drawn over the
    // term); chips take what is left.
    const int spinnerRoom = m_spinner->isHidden() ? 0 : titleSpacing + m_spinner->width();
    // With x at 117, keywordRight at 448 and 18 reserved for the spinner, a term 350 wide gets 313
    // and is elided when laid out. The outer max stops a very narrow column from producing a
    // negative width.
    const int termWidth =
        std::max(0, std::min(qCeil(Typography::textWidth(termFont(), termText())), keywordRight - x - spinnerRoom));
    m_termRect = QRect(x, top, termWidth, titleHeight);
    x += termWidth;
    // x advances past a chip even when that chip is hidden for lack of room, so the chips after it
    // fail the same test. setVisible also brings chips back when the column widens.
    for (TagChip *chip : std::as_const(m_chips)) {
        x += titleSpacing;
        chip->move(x, titleMid - chip->height() / 2);
        chip->setVisible(x + chip->width() <= keywordRight);
        x += chip->width();
    }
    // The min pulls the spinner back to the column's right end when the term and chips reach that
    // far; the term's width has already left this room free.
    if (!m_spinner->isHidden())
        m_spinner->move(std::min(x + titleSpacing, keywordRight - m_spinner->width()), titleMid - m_spinner->height() / 2);
    m_noteRect = QRect(keywordX, top + titleHeight + 1, int(m_layout.keyword), noteHeight);

    // Signals: three gauge cells, the group centred in its column.
    const double gaugesX = c.signalsX + (m_layout.signalsWidth - 3 * m_layout.gauge) / 2;
    // Half of the column's spare 12 lies on each side of the three cells. In the default layout at
    // 1180 the signals column starts at 477, so the first cell starts at 483 and the others follow
    // 54 apart.
    RingGauge *gauges[] = {m_demand, m_popularity, m_difficulty};
    for (int i = 0; i < 3; ++i) {
        RingGauge *gauge = gauges[i];
        gauge->move(int(gaugesX + i * m_layout.gauge + (m_layout.gauge - gauge->width()) / 2), (h - gauge->height()) / 2);
    }

    // Market: two money cells, trailing-aligned in cells money wide.
    const double moneyX = c.marketX + (m_layout.market - 2 * m_layout.money) / 2;
    MoneyCell *cells[] = {m_downloads, m_revenue};
    for (int i = 0; i < 2; ++i) {
        MoneyCell *cell = cells[i];
        const QSize hint = cell->sizeHint();
        // A cell takes its preferred width but no more than its share of the column.
        const int w = std::min(hint.width(), int(m_layout.money));
        // The width is subtracted from the cell's right edge, so figures of different lengths line
        // up on the right. In the default layout at 1180 those edges are at 768 and 850.
        cell->setGeometry(int(moneyX + (i + 1) * m_layout.money) - w, (h - hint.height()) / 2, w, hint.height());
    }

    // Apps column.
    m_appsRect = QRect(int(c.appsX), 0, int(c.appsWidth), h);
    if (m_icons) {
        m_icons->fitWidth(m_appsRect.width());
        m_icons->move(m_appsRect.x(), (h - m_icons->height()) / 2);
    }
}

// Collects what the shaped texts depend on, apart from the fonts, so paintEvent can tell whether
// the cached shapes still hold. A new input to layOutTexts must be added here, or stale text would
// be drawn. Callers must have a keyword.
KeywordRow::TextsKey KeywordRow::textsKey() const
{
    TextsKey key;
    key.term = termText();
    key.age = ageText(m_keyword->lastUpdated(), m_store.clock()->now());
    // Line breaks in a note become spaces, because the note line has room for one line.
    key.suffix = noteSuffix(m_keyword->notes(), m_hovering, isNoteOpen()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    key.apps = m_icons ? QString() : appsText();
    key.failed = measurementFailed();
    key.termRect = m_termRect;
    key.noteRect = m_noteRect;
    key.appsRect = m_appsRect;
    return key;
}

// One line of text shaped once, placed as drawText places it left-aligned and centred in `rect`.
std::optional<KeywordRow::LaidOutText> KeywordRow::laidOut(const QString &text, const QFont &font, const QRectF &rect)
{
    // No text or no room gives no result, which the drawing code treats as nothing to draw.
    if (text.isEmpty() || rect.width() <= 0)
        return std::nullopt;
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the font now does the shaping once, ahead of drawing. The painter has to use
    // the same font later, or QStaticText lays the text out again.
    shaped.prepare(QTransform(), font);
    const qreal lineHeight = QFontMetricsF(font).height();
    return LaidOutText{std::move(shaped), QPointF(rect.left(), rect.top() + (rect.height() - lineHeight) / 2)};
}

// Shapes the row's texts for the given key and replaces the cache. The note line is cut from left
// to right: piece is the room still free, and its left edge moves past each part that is placed.
void KeywordRow::layOutTexts(TextsKey key)
{
    LaidOutTexts texts;
    const QFont term = termFont();
    const QFont note = noteFont();
    // The term and age fall back to an empty text, so paintEvent can draw them without a check.
    // The other parts stay optional.
    texts.term = laidOut(Typography::elided(term, key.term, key.termRect.width()), term, key.termRect)
                     .value_or(LaidOutText{});
    // Age, then "·" and the note (on one line), 5 apart; a failed measurement's mark goes first.
    QRectF piece = key.noteRect;
    if (key.failed) {
        const QString mark = failedText() + QLatin1Char(' ') + middleDot + QLatin1Char(' ');
        texts.mark = laidOut(Typography::elided(note, mark, piece.width()), note, piece);
        // The mark ends in its own separator and space, so the age follows with no extra gap. The
        // min keeps piece from getting a negative width when the mark fills the line.
        piece.setLeft(piece.left() + std::min<qreal>(Typography::textWidth(note, mark), piece.width()));
    }
    const qreal ageWidth = std::min<qreal>(Typography::textWidth(note, key.age), piece.width());
    texts.age = laidOut(Typography::elided(note, key.age, piece.width()), note, piece).value_or(LaidOutText{});
    if (!key.suffix.isEmpty()) {
        piece.setLeft(piece.left() + ageWidth + 5);
        const qreal dotWidth = Typography::textWidth(note, QString(middleDot));
        // The dot is left out when it does not fit. The space left for the note is then negative,
        // so laidOut returns nothing for it as well.
        if (piece.width() >= dotWidth)
            texts.dot = laidOut(QString(middleDot), note, piece);
        piece.setLeft(piece.left() + dotWidth + 5);
        texts.suffix = laidOut(Typography::elided(note, key.suffix, piece.width()), note, piece);
    }
    texts.apps = laidOut(key.apps, placeholderFont(), key.appsRect);
    // The key moves into the cache last because the lines above still read its fields.
    texts.key = std::move(key);
    m_texts = std::move(texts);
}

void KeywordRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Colours are taken as each frame is drawn; shapes follow the fonts.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        m_texts.reset();
}

// Draws the background, hairlines and texts; the child widgets paint themselves. Texts are
// reshaped when their key has changed or the cache was reset, so frames of a hover or selection
// fade reuse the shapes.
void KeywordRow::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The selected colour covers the hover colour; both fade in and out.
    const qreal selected = m_selectionFade->value();
    // Hover gives way as selection fades in. With hover at 1 and selection at 0.25, the hover fill
    // has opacity 0.035 × 0.75, about 0.026.
    const qreal hover = m_hoverFade->value() * (1 - selected);
    if (hover > 0)
        p.fillRect(rect(), Palette::withOpacity(Palette::primary(pal), 0.035 * hover));
    if (selected > 0)
        p.fillRect(rect(), Palette::withOpacity(Palette::accent(pal), 0.14 * selected));
    const QColor hairline = Palette::subtleFill(pal);
    p.fillRect(QRectF(0, height() - 1, width(), 1), hairline);
    if (!m_keyword)
        return;

    const KeywordColumns c = m_layout.columns(width());
    const qreal sepTop = (height() - separatorHeight) / 2.0;
    for (double x : {c.firstDividerX, c.secondDividerX, c.thirdDividerX})
        p.fillRect(QRectF(x, sepTop, 1, separatorHeight), hairline);

    TextsKey key = textsKey();
    // Remembered so the time beat can tell whether the words on screen are out of date. It is
    // copied before the key may be moved away below.
    m_paintedAge = key.age;
    keepSecondBeatIfNeeded(m_keyword->lastUpdated(), m_store.clock()->now());
    if (!m_texts || !(m_texts->key == key))
        layOutTexts(std::move(key));
    const LaidOutTexts &texts = *m_texts;
    // Texts outside the area being repainted are skipped, which keeps an update of the note line
    // small.
    const QRect dirty = event->rect();
    const auto draw = [&p](const std::optional<LaidOutText> &text) {
        if (text)
            p.drawStaticText(text->at, text->text);
    };

    if (dirty.intersects(texts.key.termRect)) {
        p.setFont(termFont());
        p.setPen(Palette::primary(pal));
        p.drawStaticText(texts.term.at, texts.term.text);
    }
    if (dirty.intersects(texts.key.noteRect)) {
        p.setFont(noteFont());
        if (texts.mark) {
            // The mark, in the colour of a poor figure, then the age of the figures kept.
            p.setPen(Palette::poor());
            draw(texts.mark);
        }
        p.setPen(Palette::secondary(pal));
        p.drawStaticText(texts.age.at, texts.age.text);
        draw(texts.dot);
        draw(texts.suffix);
    }
    if (texts.apps && dirty.intersects(texts.key.appsRect)) {
        p.setFont(placeholderFont());
        p.setPen(Palette::tertiary(pal));
        draw(texts.apps);
    }
}

bool KeywordRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_keyword) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The children let mouse events through, so the row finds the one under the pointer by its
        // geometry. The dot's area is widened by 3 on each side to make it easier to hit.
        if (m_demand->geometry().contains(help->pos())) {
            QToolTip::showText(help->globalPos(), m_keyword->demandSourceCaption(), this, m_demand->geometry());
        } else if (m_dot->geometry().adjusted(-3, -3, 3, 3).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), ConfidenceDot::helpText(m_keyword->currentConfidence()), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    // Back from a sheet or a menu of another window: the pointer is wherever it was left.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        followPointer();
    return QWidget::event(event);
}

// Works out hovering from the real cursor position instead of enter and leave events, for moments
// when those may not arrive. A hidden row or one in an inactive window counts as not hovered.
void KeywordRow::followPointer()
{
    setHovering(isVisible() && window()->isActiveWindow() && rect().contains(mapFromGlobal(QCursor::pos())));
}

void KeywordRow::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_hoverFade->animateTo(hovering ? 1 : 0, 120);
    // Besides the fade, the note line has to be repainted, since hovering decides whether "add
    // note" appears.
    update();
}

void KeywordRow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void KeywordRow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

// Opens the note popup under the note line unless one is already there. The callback may run while
// the row or the store is going away, so it holds both through guarded pointers and checks each
// before use.
void KeywordRow::openNoteEditor()
{
    if (!m_keyword || m_noteEditor)
        return;
    QPointer<Store::AppStore> store(&m_store);
    QPointer<KeywordRow> self(this);
    m_noteEditor = new KeywordNoteEditor(m_keyword.data(), [store, self] {
        if (store)
            store->save();
        if (self)
            self->update();
    }, this);
    m_noteEditor->popup(QRect(mapToGlobal(m_noteRect.topLeft()), m_noteRect.size()));
    // Repaints because an open editor keeps "add note" on the line even after the pointer leaves.
    update();
}

void KeywordRow::mousePressEvent(QMouseEvent *event)
{
    // The release handler opens the note only if the press also began on the note line, so a drag
    // that ends there counts as an ordinary click.
    m_pressOnNote = event->button() == Qt::LeftButton && m_noteRect.contains(event->position().toPoint());
    event->accept();
}

void KeywordRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Qt sends press, release, double click and release. This drops the second release, which
    // would otherwise start a new single click after the double click was handled.
    if (m_releaseEndsDoubleClick) {
        m_releaseEndsDoubleClick = false;
        return;
    }
    if (!rect().contains(event->position().toPoint()) || !m_keyword)
        return;
    if (m_pressOnNote && m_noteRect.contains(event->position().toPoint())) {
        m_pressOnNote = false;
        openNoteEditor();
        return;
    }
    // A negative delay means the system's double-click interval, zero applies the click at once,
    // and a positive value is used as given.
    const int delay = m_singleClickDelay < 0 ? QApplication::doubleClickInterval() : m_singleClickDelay;
    if (delay == 0) {
        applyRowClick(m_store, m_keyword.data(), event->modifiers());
        return;
    }
    // A double click must not select first: the single click waits until no second click came.
    m_pendingModifiers = event->modifiers();
    // The modifier keys are kept from the release, because they may be up again when the timer
    // fires. Starting a running timer restarts it, so one click is pending at most.
    m_clickTimer.start(delay, this);
}

void KeywordRow::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_clickTimer.timerId())
        return QWidget::timerEvent(event);
    // The timer would repeat, so it is stopped before the click is applied. The keyword may have
    // gone in the meantime and is checked again.
    m_clickTimer.stop();
    if (m_keyword)
        applyRowClick(m_store, m_keyword.data(), m_pendingModifiers);
}

void KeywordRow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_keyword)
        return;
    // Cancels the selection that the first click left waiting.
    m_clickTimer.stop();
    // Set before the note line check, so the closing release is swallowed there too. A double
    // click on the note line does not open the keyword, as its first click already opened the
    // note.
    m_releaseEndsDoubleClick = true;
    if (m_noteRect.contains(event->position().toPoint()))
        return;
    if (m_callbacks.onOpen)
        m_callbacks.onOpen(m_keyword.data());
}

void KeywordRow::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_keyword)
        return;
    const KeywordRowMenuModel model = KeywordRowMenuModel::build(m_store, m_keyword.data());
    QMenu *menu = buildKeywordRowMenu(model, m_store, m_keyword.data(), m_callbacks, m_clipboard, this);
    // popup returns at once and the menu lives on after this method, so it is allocated on the
    // heap and deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The pointer may have left while the menu held it: no leave event comes then.
    connect(menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &KeywordRow::followPointer); });
    menu->popup(event->globalPos());
}

} // namespace Velmora::Views
