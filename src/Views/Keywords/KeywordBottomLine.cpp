/*
 * Shows a keyword's verdict section: a heading above a stack of three pages for loading, no market
 * and the answers. Construction or a new term starts a load, whose result enters through
 * setMarket(). The stored market carries a function that computes the answers from demand,
 * difficulty and a stronger related search, so new figures or a new concept only recompute them.
 * These paths meet in rebuildAnswers(), which replaces the rows if needed and picks the page.
 * Startup must build the pages before it loads.
 */
#include "Views/Keywords/KeywordBottomLine.h"

#include "Research/QuestionAnswer.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/PageStack.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/QuietLoad.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Velmora::Views {

namespace {

// The verdict in a capsule of its grade's colour.
class VerdictBadge final : public QWidget
{
public:
    // Verdict and colour are fixed for the badge's lifetime; a changed answer gets a new row with
    // a new badge.
    VerdictBadge(const QString &verdict, PaletteRole color, QWidget *parent)
        : QWidget(parent), m_verdict(verdict), m_color(color)
    {
        // The size comes from the same font that paintEvent() uses, rounded up so the text is not
        // cut: a verdict 30.4 wide gives 44.4 with its padding, so the badge is 45 wide.
        const QFont f = font10();
        setFixedSize(qCeil(7 + Typography::textWidth(f, m_verdict) + 7), qCeil(2 + QFontMetricsF(f).height() + 2));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Palette::color(m_color, palette());
        const qreal r = height() / 2.0;
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), r, r);
        p.fillPath(capsule, Palette::withOpacity(colour, 0.12));
        p.setFont(font10());
        // The opacity must match the capsule's fill above, because the text colour is chosen for
        // that tint.
        p.setPen(Palette::textOnTint(colour, 0.12, palette()));
        p.drawText(QRectF(rect()), Qt::AlignCenter, m_verdict);
    }

private:
    static QFont font10() { return Typography::systemFont(10, QFont::Bold); }
    QString m_verdict;
    PaletteRole m_color;
};

class GradeIcon final : public QWidget
{
public:
    GradeIcon(Services::MetricGrade grade, QWidget *parent) : QWidget(parent), m_grade(grade) { setFixedSize(16, 16); }

protected:
    // Symbol and colour are looked up from the grade on each paint, so the icon follows the
    // widget's current palette.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::draw(p, QRectF(rect()), KeywordBottomLine::gradeSymbol(m_grade), 14,
                      Palette::color(KeywordBottomLine::gradeColor(m_grade), palette()));
    }

private:
    Services::MetricGrade m_grade;
};

// One answer: grade icon, question with its verdict badge, and the evidence; a hairline below.
class QuestionAnswerRow final : public QWidget
{
public:
    QuestionAnswerRow(const BottomLineAnswer &answer, QWidget *parent) : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *iconColumn = new QVBoxLayout;
        // The small top margin and the stretch below hold the icon beside the question when the
        // evidence wraps over several lines.
        iconColumn->setContentsMargins(0, 1, 0, 0);
        iconColumn->addWidget(new GradeIcon(answer.grade, this));
        iconColumn->addStretch(1);
        row->addLayout(iconColumn);

        auto *text = new QVBoxLayout;
        text->setSpacing(3);
        auto *head = new QHBoxLayout;
        head->setSpacing(6);
        head->addWidget(new ThemedLabel(answer.question, 12, QFont::DemiBold, PaletteRole::primary, this));
        head->addWidget(new VerdictBadge(answer.verdict, KeywordBottomLine::gradeColor(answer.grade), this));
        head->addStretch(1);
        text->addLayout(head);
        auto *evidence = new ThemedLabel(answer.evidence, 11, QFont::Normal, PaletteRole::secondary, this);
        evidence->setWordWrap(true);
        text->addWidget(evidence);
        // The stretch factor gives the text all the width the icon leaves, which is the width the
        // evidence wraps to.
        row->addLayout(text, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), Palette::subtleFill(palette()));
    }
};

// The answers' box: a faint fill with a hairline border, rounded.
class AnswerBox final : public QWidget
{
public:
    explicit AnswerBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        p.fillPath(shape, Palette::withOpacity(Palette::primary(palette()), 0.02));
        p.setPen(QPen(Palette::subtleFill(palette()), 1));
        // A pen is centred on its path, so the outline is inset by half its width to stay inside
        // the widget. The radius shrinks by the same half to remain parallel to the fill's corner
        // of 10.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9.5, 9.5);
    }
};

} // namespace

KeywordBottomLine::KeywordBottomLine(const QString &term, const QString &country, int demand, int difficulty,
                                     const std::optional<Services::ConceptDemand> &conceptDemand, MarketLoader loader,
                                     QWidget *parent)
    : QWidget(parent), m_term(term), m_country(country), m_demand(demand), m_difficulty(difficulty),
      m_concept(conceptDemand), m_loader(std::move(loader))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new ThemedLabel(tr("Bottom Line"), 14, QFont::DemiBold, PaletteRole::primary, this));

    // The order in which pages are added fixes their indexes: 0 loading, 1 no market, 2 answers.
    // rebuildAnswers() selects them by these numbers.
    m_pages = new QStackedWidget(this);
    auto *loading = new QWidget(m_pages);
    auto *loadingRow = new QHBoxLayout(loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new MiniSpinner(loading));
    loadingRow->addWidget(new ThemedLabel(loadingText(), 12, QFont::Normal, PaletteRole::secondary, loading));
    loadingRow->addStretch(1);
    m_pages->addWidget(loading);

    auto *noMarket = new ThemedLabel(noMarketText(), 12, QFont::Normal, PaletteRole::secondary, m_pages);
    noMarket->setWordWrap(true);
    noMarket->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pages->addWidget(noMarket);

    m_answerBox = new AnswerBox(m_pages);
    m_answerLayout = new QVBoxLayout(m_answerBox);
    m_answerLayout->setContentsMargins(0, 0, 0, 0);
    m_answerLayout->setSpacing(0);
    m_pages->addWidget(m_answerBox);
    layout->addWidget(m_pages);

    // Only the page on screen counts for the height.
    keepStackFittedToCurrentPage(m_pages);
    // The stack's height depends on its current page, so the surrounding layout has to ask for the
    // size again after a switch.
    connect(m_pages, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    // Comes last because a result ends up in rebuildAnswers(), which needs the pages and the
    // answer layout.
    startLoad();
}

void KeywordBottomLine::setTerm(const QString &term, const QString &country)
{
    // An unchanged term and country must not start another load.
    if (term == m_term && country == m_country)
        return;
    m_term = term;
    m_country = country;
    startLoad();
}

void KeywordBottomLine::setFigures(int demand, int difficulty)
{
    if (demand == m_demand && difficulty == m_difficulty)
        return;
    m_demand = demand;
    m_difficulty = difficulty;
    // Needs no new load: the stored market computes its answers from whatever figures it is given.
    // Before a market has arrived, the list stays empty and the loading page stays up.
    rebuildAnswers();
}

void KeywordBottomLine::setConcept(const std::optional<Services::ConceptDemand> &conceptDemand)
{
    if (conceptDemand == m_concept)
        return;
    m_concept = conceptDemand;
    rebuildAnswers();
}

void KeywordBottomLine::setMarket(const std::optional<BottomLineMarket> &market)
{
    // Stored without a comparison; rebuildAnswers() compares the resulting answers instead.
    // Passing no market brings back the loading page.
    m_market = market;
    rebuildAnswers();
}

void KeywordBottomLine::startLoad()
{
    // A newer load (or the section going away) makes an older result stale.
    const quint64 generation = ++m_generation;
    // Without a loader the section waits on the loading page until setMarket() is called from
    // outside.
    if (!m_loader)
        return;
    QCoro::connect(loadQuietly(m_loader, m_term, m_country), this,
                   [this, generation](const std::optional<BottomLineMarket> &market) {
                       // If a load starts as generation 1 and setTerm() then starts generation 2,
                       // a late result of the first no longer matches and is dropped. A load that
                       // yields no market changes nothing either.
                       if (generation == m_generation && market)
                           setMarket(market);
                   });
}

KeywordBottomLine::State KeywordBottomLine::stateFor(const std::optional<BottomLineMarket> &market)
{
    if (!market)
        return State::loading;
    // A missing market means that no result is known yet, while a market without apps is a
    // finished result with its own page.
    return market->hasApps ? State::answers : State::noMarket;
}

KeywordBottomLine::State KeywordBottomLine::state() const
{
    return stateFor(m_market);
}

std::optional<Services::RelatedSearch>
KeywordBottomLine::strongerRelatedSearch(int demand, const std::optional<Services::ConceptDemand> &conceptDemand)
{
    // Keeps "no concept known" apart from a concept whose list of related searches is empty.
    return Research::QuestionAnswer::strongerRelatedSearch(
        demand, conceptDemand ? std::optional<QList<Services::RelatedSearch>>(conceptDemand->related) : std::nullopt);
}

BottomLineMarket KeywordBottomLine::marketOf(const Research::MonetizationSummary &summary, const QString &countryCode)
{
    BottomLineMarket market;
    market.hasApps = !summary.apps.isEmpty();
    // Captures copies of the summary and country code because the function outlives this call: it
    // runs again each time the figures or the concept change.
    market.answers = [summary, countryCode](int demand, int difficulty,
                                            const std::optional<Services::RelatedSearch> &strongerRelated) {
        QList<BottomLineAnswer> answers;
        for (const Research::QuestionAnswer &answer :
             Research::QuestionAnswer::all(demand, difficulty, strongerRelated, summary, countryCode))
            answers.append(BottomLineAnswer{answer.question, answer.grade, answer.verdict, answer.evidence});
        return answers;
    };
    return market;
}

QString KeywordBottomLine::gradeSymbol(Services::MetricGrade grade)
{
    switch (grade) {
    case Services::MetricGrade::low: return QStringLiteral("xmark.circle.fill");
    case Services::MetricGrade::medium: return QStringLiteral("minus.circle.fill");
    case Services::MetricGrade::high: return QStringLiteral("checkmark.circle.fill");
    }
    // Reached only by a value outside the enumeration, which is shown like a low grade.
    // gradeColor() does the same, so symbol and colour agree.
    return QStringLiteral("xmark.circle.fill");
}

PaletteRole KeywordBottomLine::gradeColor(Services::MetricGrade grade)
{
    switch (grade) {
    case Services::MetricGrade::low: return PaletteRole::poor;
    case Services::MetricGrade::medium: return PaletteRole::fair;
    case Services::MetricGrade::high: return PaletteRole::good;
    }
    return PaletteRole::poor;
}

QString KeywordBottomLine::loadingText()
{
    return tr("Reading how this niche gets used and paid…");
}

QString KeywordBottomLine::noMarketText()
{
    return tr("No apps rank for this term yet, so there is no market to read.");
}

void KeywordBottomLine::rebuildAnswers()
{
    const State current = state();
    QList<BottomLineAnswer> answers;
    // In the other two states the list stays empty, which clears the rows of an earlier market.
    if (current == State::answers && m_market->answers)
        answers = m_market->answers(m_demand, m_difficulty, strongerRelatedSearch(m_demand, m_concept));
    // Rows are rebuilt only when the answers differ or the layout holds a different number of
    // rows, so an update with the same outcome leaves the widgets alone.
    if (answers != m_answers || m_answerLayout->count() != answers.size()) {
        m_answers = answers;
        while (QLayoutItem *item = m_answerLayout->takeAt(0)) {
            if (QWidget *widget = item->widget()) {
                // Deletion waits for the event loop, so the old row is hidden at once to keep it
                // from showing among the new ones.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() hands over the layout item, which does not own its widget, so the two are
            // released separately.
            delete item;
        }
        for (const BottomLineAnswer &answer : std::as_const(m_answers))
            m_answerLayout->addWidget(new QuestionAnswerRow(answer, m_answerBox));
    }
    // Runs even when the rows are unchanged, since the state can move from loading to no market
    // with an empty list both times.
    m_pages->setCurrentIndex(current == State::loading ? 0 : current == State::noMarket ? 1 : 2);
}

} // namespace Velmora::Views
