/*
 * Builds the panel for one keyword and keeps it in step with the model. The constructor lays out
 * the widgets once, connects the keyword's change signals to refresh and calls refresh for the
 * first fill. Each refresh pushes the current figures into the header, the gauge cards, the bottom
 * line and the history, then starts a related-search load if the term or storefront is new. Market
 * and related searches are read by the two coroutines below, which hold their stores through
 * guarded pointers. Related searches come back through a callback that checks a generation number,
 * so a late answer cannot replace a newer one.
 */
#include "Views/Keywords/KeywordDetail.h"

#include "Model/Keyword.h"
#include "Model/RankSnapshot.h"
#include "Research/Monetization.h"
#include "Research/MonetizationStore.h"
#include "Research/SuggestionStore.h"
#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailHistory.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/ConfidenceDot.h"
#include "Views/Kit/GaugeCard.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The round close symbol as a plain button.
class CloseButton final : public QAbstractButton
{
public:
    explicit CloseButton(QWidget *parent) : QAbstractButton(parent)
    {
        setFixedSize(20, 20);
        setToolTip(QString());
        // The button carries no text, only a drawn symbol, so assistive tools depend on this name.
        setAccessibleName(QObject::tr("Close"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // QAbstractButton draws nothing itself, so the pressed state is visible only through this
        // change of ink.
        const QColor ink = isDown() ? Palette::secondary(palette()) : Palette::tertiary(palette());
        Symbols::draw(p, QRectF(rect()), QStringLiteral("xmark.circle.fill"), 17, ink);
    }
};

// The bottom line's market read: the term's monetization summary, held or read now.
QCoro::Task<std::optional<BottomLineMarket>> readMarket(QPointer<Research::MonetizationStore> monetization, QString term,
                                                        QString country)
{
    // The parameters are taken by value, so the coroutine owns them while it is suspended. The
    // pointer turns null when the store is destroyed, and the store is not touched again after the
    // wait.
    if (!monetization)
        co_return std::nullopt;
    // The country is passed without a move because marketOf needs it once the summary has arrived.
    auto reading = monetization->loadMonetization(term, country, false, Support::FetchPriority::user);
    const Research::MonetizationSummary summary = co_await reading;
    co_return KeywordBottomLine::marketOf(summary, country);
}

// The related searches of the term, kept or computed now; none once the store is gone.
QCoro::Task<std::optional<Services::ConceptDemand>> readConcept(QPointer<Research::SuggestionStore> suggestions,
                                                                 QString term, QString country)
{
    if (!suggestions)
        co_return std::nullopt;
    // Nothing below needs the term or country again, so both are moved into the read.
    auto reading = suggestions->loadConcept(std::move(term), std::move(country));
    const Services::ConceptDemand demand = co_await reading;
    co_return demand;
}

} // namespace

// The keyword may be null: the bottom line then starts with an empty term and figures of -1, and
// refresh returns at once. The app store is kept as a plain reference and must outlive the panel,
// while the keyword and suggestion store are guarded pointers that may go first.
KeywordDetailView::KeywordDetailView(Store::Workspace &workspace, Model::Keyword *keyword, std::function<void()> onClose,
                                     RankedAppsFactory rankedApps, QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_keyword(keyword), m_onClose(std::move(onClose)),
      m_suggestions(&workspace.suggestions)
{
    setFixedSize(panelWidth, panelHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(new HairlineDivider(this));

    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(tr("Keyword detail"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // The row starts empty; refreshCards puts the gauge cards in. Adding a card to it also makes
    // the card a child of the scrolled content.
    m_gaugeRow = new QHBoxLayout;
    m_gaugeRow->setSpacing(10);
    column->addLayout(m_gaugeRow);

    const QString term = keyword ? keyword->text() : QString();
    const QString code = keyword ? keyword->countryCode() : QString();
    // Related searches are still unknown here and follow through setConcept. The loader captures a
    // guarded pointer rather than the workspace, so a load after the store is gone yields no
    // market.
    m_bottomLine = new KeywordBottomLine(term, code, keyword ? keyword->currentDemand() : -1,
                                         keyword ? keyword->currentDifficulty() : -1, std::nullopt,
                                         [monetization = QPointer<Research::MonetizationStore>(&workspace.monetization)](
                                             QString term, QString country) {
                                             return readMarket(monetization, std::move(term), std::move(country));
                                         },
                                         content);
    column->addWidget(m_bottomLine);
    m_history = new KeywordDetailHistory(content);
    column->addWidget(m_history);
    if (rankedApps) {
        // The factory may return null, in which case nothing is added.
        if (QWidget *ranked = rankedApps(term, code, keyword ? keyword->app() : nullptr, content))
            column->addWidget(ranked);
    }
    column->addStretch(1);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);

    if (keyword) {
        // Every field the panel shows; a re-measurement writes several of them in a row.
        const auto watch = [this, keyword](auto signal) { connect(keyword, signal, this, &KeywordDetailView::refresh); };
        // The generic parameter of watch accepts signals of differing signatures, and refresh
        // ignores their arguments. Each signal runs a whole refresh, which stays cheap for the
        // cards and related searches because refreshCards and startConceptLoad skip what has not
        // changed.
        watch(&Model::Keyword::textChanged);
        watch(&Model::Keyword::countryCodeChanged);
        watch(&Model::Keyword::currentPositionChanged);
        watch(&Model::Keyword::currentPopularityChanged);
        watch(&Model::Keyword::currentDemandChanged);
        watch(&Model::Keyword::currentDifficultyChanged);
        watch(&Model::Keyword::currentConfidenceChanged);
        watch(&Model::Keyword::currentDemandSourceChanged);
        watch(&Model::Keyword::currentAdsImpressionsChanged);
        watch(&Model::Keyword::lastUpdatedChanged);
        watch(&Model::Keyword::snapshotsChanged);
    }
    // Has to come last: refresh dereferences the header labels, the bottom line and the history
    // created above.
    refresh();
}

// Creates the labels empty, since refresh supplies their text. The title column takes all spare
// width, which pushes both buttons to the right edge.
QWidget *KeywordDetailView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(10);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_term = new ThemedLabel(QString(), 17, QFont::Bold, PaletteRole::primary, header);
    titles->addWidget(m_term);
    auto *subtitle = new QHBoxLayout;
    subtitle->setSpacing(8);
    m_storefront = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, header);
    subtitle->addWidget(m_storefront);
    // Dot and text share one widget, so refresh hides or shows them together and no gap remains in
    // the subtitle.
    m_confidence = new QWidget(header);
    auto *confidenceRow = new QHBoxLayout(m_confidence);
    confidenceRow->setContentsMargins(0, 0, 0, 0);
    confidenceRow->setSpacing(4);
    m_confidenceDot = new ConfidenceDot(-1, 7, m_confidence);
    confidenceRow->addWidget(m_confidenceDot, 0, Qt::AlignVCenter);
    m_confidenceText = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, m_confidence);
    confidenceRow->addWidget(m_confidenceText);
    subtitle->addWidget(m_confidence);
    m_movement = new ThemedLabel(QString(), 12, QFont::Normal, PaletteRole::secondary, header);
    subtitle->addWidget(m_movement);
    subtitle->addStretch(1);
    titles->addLayout(subtitle);
    row->addLayout(titles, 1);

    m_refresh = new SheetButton(tr("Refresh"), SheetButton::Look::bordered, PaletteRole::accent, header);
    m_refresh->setSymbol(QStringLiteral("arrow.clockwise"));
    // In a dialog, an auto-default push button answers the Enter key; switched off, Enter does not
    // start a refresh.
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        // The keyword can be deleted while the panel is open; the button then does nothing.
        if (!m_keyword)
            return;
        // Runs to its end on its own, also when the panel closes; the figures arrive through the keyword.
        auto refreshing = m_store.refreshKeywords({m_keyword.data()});
        Q_UNUSED(refreshing);
    });
    row->addWidget(m_refresh);

    m_close = new CloseButton(header);
    connect(m_close, &QAbstractButton::clicked, this, &KeywordDetailView::close);
    row->addWidget(m_close);
    return header;
}

// A given close action replaces the default entirely: the panel then neither hides itself nor
// emits dismissed, so taking it down is up to that action. Inside this class the name hides
// QWidget::close.
void KeywordDetailView::close()
{
    if (m_onClose) {
        m_onClose();
        return;
    }
    hide();
    emit dismissed();
}

void KeywordDetailView::refresh()
{
    // Once the keyword is gone, the panel keeps the values it last showed.
    if (!m_keyword)
        return;
    const Model::Keyword &keyword = *m_keyword;
    m_term->setText(keyword.text());
    m_storefront->setText(KeywordDetailFigures::storefrontText(keyword.countryCode()));
    const std::optional<QString> confidence = KeywordDetailFigures::confidenceText(keyword.confidenceLabel());
    m_confidence->setVisible(confidence.has_value());
    m_confidenceDot->setLevel(keyword.currentConfidence());
    m_confidenceText->setText(confidence.value_or(QString()));
    const auto movement = KeywordDetailFigures::movement(keyword.weeklyChange());
    // Without a movement the label is only hidden. Its old text and colour stay until the next
    // movement overwrites them.
    m_movement->setVisible(movement.has_value());
    if (movement) {
        m_movement->setText(movement->text);
        m_movement->setColor(movement->color);
    }
    refreshCards();
    m_bottomLine->setTerm(keyword.text(), keyword.countryCode());
    m_bottomLine->setFigures(keyword.currentDemand(), keyword.currentDifficulty());
    m_history->setHistory(keyword.history());
    startConceptLoad();
}

// Compares the wanted cards with the shown ones by position, which works because cards() returns
// the same five in a fixed order. Demand going from 30 to 35 stays in the fair band, so the
// existing gauge just gets a new value. Going from 49 to 50 changes fair to good, so the gauge is
// replaced.
void KeywordDetailView::refreshCards()
{
    const QList<KeywordDetailFigures::Card> wanted = KeywordDetailFigures::cards(*m_keyword);
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const KeywordDetailFigures::Card &figures = wanted[i];
        // False only on the first run, while both lists are empty; it also guards the reads of
        // m_shownCards below.
        const bool exists = i < m_cards.size();
        if (exists && m_shownCards[i] == figures)
            continue;
        if (exists && m_shownCards[i].color == figures.color && m_shownCards[i].label == figures.label) {
            m_cards[i]->setValue(figures.value, figures.valueText, figures.caption);
        } else {
            // A card keeps its colour for life; a new band needs a new card in the same place.
            auto *gauge = new GaugeCard(figures.label, figures.color, figures.value, figures.valueText,
                                        figures.caption, true, this);
            // The five cards share the row equally, whatever their texts.
            gauge->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            gauge->setMinimumWidth(40);
            if (exists) {
                // replaceWidget hands back the old layout item, which the caller must delete; that
                // does not delete the old gauge. The gauge is still a child widget, so it is
                // hidden at once and destroyed later from the event loop.
                delete m_gaugeRow->replaceWidget(m_cards[i], gauge);
                m_cards[i]->hide();
                m_cards[i]->deleteLater();
                m_cards[i] = gauge;
            } else {
                m_gaugeRow->addWidget(gauge, 1);
                m_cards.append(gauge);
            }
        }
        // Also reached when only the help text differs, since card equality includes it; this is
        // how a new demand source caption gets to the tooltip.
        m_cards[i]->setToolTip(figures.help.value_or(QString()));
    }
    // Stored only after the loop, which needs the previous list for its comparisons.
    m_shownCards = wanted;
}

void KeywordDetailView::startConceptLoad()
{
    if (!m_keyword)
        return;
    // For the term "chess" in storefront "us" this gives "chess-us". A refresh caused by a changed
    // figure finds the same identity and loads nothing. The identity is recorded before the load
    // starts, so an empty result is not asked for again until the term or storefront changes.
    const QString identity = m_keyword->text() + QLatin1Char('-') + m_keyword->countryCode();
    if (identity == m_loadedIdentity)
        return;
    m_loadedIdentity = identity;
    // The previous related searches stay until the new ones arrive; an older load's answer is dropped.
    const quint64 generation = ++m_conceptGeneration;
    // With the panel as context, the callback is not run once the panel is destroyed. If load 1 is
    // still running when a new term starts load 2, the counter stands at 2 and the answer carrying
    // 1 is ignored. An empty answer leaves the current related searches in place.
    QCoro::connect(readConcept(m_suggestions, m_keyword->text(), m_keyword->countryCode()), this,
                   [this, generation](const std::optional<Services::ConceptDemand> &loaded) {
                       if (generation != m_conceptGeneration || !loaded)
                           return;
                       m_concept = loaded;
                       m_bottomLine->setConcept(m_concept);
                   });
}

} // namespace Velmora::Views
