/*
 * Builds two centred message displays and the thin capsule bar that one of them uses to show
 * progress. ScanningState::setState takes the raw counts and optional texts, turns them into
 * wording through the static text methods, and hides or feeds the bar by the answer of
 * showsProgress. EmptyRankingState::setContent keeps its labels and single pill between calls and
 * swaps only what changed. Both constructors create their labels empty, so neither display says
 * anything until its setter has run.
 */
#include "Views/Rankings/RankingStates.h"

#include "Views/Chrome/PillButton.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/StateLabels.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

namespace {

constexpr int barHeight = 6;
constexpr int messageWidth = 400;

// Word wrap needs a settled width to work out its height, so the label is fixed at 400 and grows
// downwards as its text gets longer.
QLabel *messageLabel(qreal size, QWidget *parent)
{
    auto *label = new ThemedLabel(QString(), size, QFont::Normal, PaletteRole::secondary, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setFixedWidth(messageWidth);
    return label;
}

} // namespace

LinearProgress::LinearProgress(int maxWidth, QWidget *parent) : QWidget(parent), m_maxWidth(maxWidth)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(maxWidth);
}

void LinearProgress::setValue(double fraction)
{
    // NaN would pass through std::clamp unchanged, never equal the stored value and get past the
    // test for zero in paintEvent, so it is replaced before any of that.
    const double value = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QSize LinearProgress::sizeHint() const
{
    return {m_maxWidth, barHeight};
}

void LinearProgress::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The track stays 6 high and centred when the widget is taller: at a height of 10 it starts at
    // 2.
    const QRectF track(0, (height() - barHeight) / 2.0, width(), barHeight);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    p.fillPath(trackPath, Palette::track(palette()));
    // Without this return the least width below would draw a dot at zero progress.
    if (m_value <= 0)
        return;
    QPainterPath fill;
    // The fill is never narrower than it is high, so its ends stay round. On a 240 track a value
    // of 0.01 gives 2.4, which is widened to 6, while 0.5 gives 120 as it is.
    fill.addRoundedRect(QRectF(track.topLeft(), QSizeF(std::max<qreal>(barHeight, track.width() * m_value), barHeight)),
                        barHeight / 2.0, barHeight / 2.0);
    p.fillPath(fill, Palette::accent(palette()));
}

ScanningState::ScanningState(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(14);
    column->addStretch(1);
    m_spinner = new MiniSpinner(this, 28);
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_title = new ThemedLabel(QString(), 14, QFont::DemiBold, PaletteRole::primary, this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message = messageLabel(12, this);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    // The bar and its count share one wrapper, which setState reaches as the bar's parent to show
    // or hide both at once.
    auto *progress = new QWidget(this);
    auto *progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(6);
    m_bar = new LinearProgress(240, progress);
    m_bar->setFixedWidth(240);
    progressColumn->addWidget(m_bar, 0, Qt::AlignHCenter);
    m_checked = new ThemedLabel(QString(), 11, QFont::Normal, PaletteRole::tertiary, progress);
    progressColumn->addWidget(m_checked, 0, Qt::AlignHCenter);
    column->addWidget(progress, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// The first text present wins: the queue's, then the stage's, then one made from the total. With
// neither text, a total of 0 reads as still working out the terms and 12 gives "Checking where 12
// terms place your app".
QString ScanningState::titleText(int total, const std::optional<QString> &queued, const std::optional<QString> &stage)
{
    if (queued)
        return *queued;
    if (stage)
        return *stage;
    if (total < 1)
        return tr("Working out which terms to check");
    return tr("Checking where %1 terms place your app").arg(total);
}

QString ScanningState::messageText(bool queued)
{
    if (queued)
        return tr("Sweeps run one app at a time so each finishes in turn rather than all of them crawling together. "
                  "This one starts as soon as the ones before it are done, and you can leave the tab.");
    return tr("This takes a few minutes on a first run. Findings appear here as they are confirmed, and the tab can "
              "be left at any time.");
}

// Requiring at least one term also keeps setState from dividing by zero.
bool ScanningState::showsProgress(int total, bool queued)
{
    return total >= 1 && !queued;
}

QString ScanningState::checkedText(int checked, int total)
{
    return tr("Checked %1 of %2").arg(checked).arg(total);
}

void ScanningState::setState(int checked, int total, const std::optional<QString> &queued,
                             const std::optional<QString> &stage)
{
    m_title->setText(titleText(total, queued, stage));
    setBodyText(m_message, messageText(queued.has_value()));
    const bool progress = showsProgress(total, queued.has_value());
    m_bar->parentWidget()->setVisible(progress);
    if (progress) {
        // The casts matter: 3 of 12 must give 0.25, where whole-number division would stay at 0
        // until the end. A count above the total fills the bar, though the label still shows the
        // raw numbers.
        m_bar->setValue(double(checked) / double(total));
        m_checked->setText(checkedText(checked, total));
    }
}

EmptyRankingState::EmptyRankingState(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setSpacing(13);
    column->addStretch(1);
    m_title = new ThemedLabel(QString(), 15, QFont::DemiBold, PaletteRole::primary, this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    m_message = messageLabel(12.5, this);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    // The pill sits 2 points lower than the column's spacing alone would put it.
    m_actionSlot = new QWidget(this);
    auto *slot = new QVBoxLayout(m_actionSlot);
    slot->setContentsMargins(0, 2, 0, 0);
    column->addWidget(m_actionSlot, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void EmptyRankingState::setContent(const QString &symbol, const QString &title, const QString &message,
                                   std::optional<Action> action)
{
    // The cast holds because the constructor installs a QVBoxLayout and nothing here replaces it.
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (symbol != m_symbolName) {
        // Deleting the label also takes it out of the layout, and deleting null on the first call
        // does nothing.
        delete m_symbol;
        m_symbol = symbolLabel(symbol, 36, this);
        // Index 0 is the leading stretch, so 1 puts the symbol directly above the title.
        column->insertWidget(1, m_symbol, 0, Qt::AlignHCenter);
        m_symbolName = symbol;
    }
    m_title->setText(title);
    setBodyText(m_message, message);
    // One pill, re-titled: this may run from the pill's own click.
    m_run = action ? action->run : std::function<void()>();
    if (action && !m_action) {
        m_action = new PillButton(action->title, QStringLiteral("arrow.clockwise"), PaletteRole::accent, false,
                                  [this] {
                                      // The copy keeps the running function alive if it calls
                                      // setContent, which replaces m_run.
                                      if (const std::function<void()> run = m_run)
                                          run();
                                  },
                                  m_actionSlot);
        m_actionSlot->layout()->addWidget(m_action);
    }
    if (action)
        m_action->setText(action->title);
    // Hiding the slot, not the pill, takes its margin and spacing away too, and actionButton()
    // reads this same visibility.
    m_actionSlot->setVisible(action.has_value());
}

} // namespace Velmora::Views
