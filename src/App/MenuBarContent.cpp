/*
 * Builds the tray panel's widgets once and afterwards only changes their text, colours, pictures
 * and visibility. Four store signals lead to refresh(), which reads everything anew from the store
 * and shows either the status row or the progress block. The static functions turn store state
 * into sentences and permissions without needing a panel, so canRefresh() and refreshNow() also
 * serve callers that have only a store. The panel keeps a reference to the store, which must
 * outlive it.
 */
#include "App/MenuBarContent.h"

#include "App/MenuBarButton.h"
#include "App/MenuBarController.h"
#include "Store/AppStore.h"
#include "Views/Kit/AppLogoMark.h"
#include "Views/Kit/Format.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::App {

using Views::Palette;
using Views::Typography;

namespace {

QLabel *label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setFont(font);
    return result;
}

void setForeground(QLabel *target, const QColor &colour)
{
    // Works on a copy and replaces one role, so the label's other colours stay as they were.
    QPalette pal = target->palette();
    pal.setColor(QPalette::WindowText, colour);
    target->setPalette(pal);
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette pal = line->palette();
    // A plain horizontal line is drawn in the WindowText colour, so this role sets the divider's
    // tint.
    pal.setColor(QPalette::WindowText, Palette::withOpacity(Palette::primary(pal), 0.12));
    line->setPalette(pal);
    return line;
}

QLabel *symbolLabel(const QString &symbol, qreal side, const QColor &colour, QWidget *parent)
{
    auto *result = new QLabel(parent);
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    QImage image = Views::Symbols::image(symbol, side, colour, dpr);
    result->setPixmap(QPixmap::fromImage(image));
    result->setFixedSize(qCeil(side), qCeil(side));
    return result;
}

} // namespace

MenuBarContent::MenuBarContent(Store::Workspace &workspace, MenuBarController &menuBar, std::function<void()> openWindow,
                               std::function<void()> quit, QWidget *parent)
    : QFrame(parent), m_store(workspace.store), m_menuBar(menuBar)
{
    setObjectName(QStringLiteral("menuBarContent"));
    setFixedWidth(panelWidth);
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(7);
    header->addWidget(new Views::AppLogoMark(16, this));
    header->addWidget(label(QStringLiteral("Velmora"), Typography::systemFont(12.5, QFont::Bold), this));
    header->addStretch(1);
    m_background = label(tr("Running in background"), Typography::systemFont(10), this);
    header->addWidget(m_background);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    m_upToDate = new QWidget(this);
    auto *upToDate = new QHBoxLayout(m_upToDate);
    upToDate->setContentsMargins(0, 0, 0, 0);
    upToDate->setSpacing(7);
    m_upToDateMark = symbolLabel(QStringLiteral("checkmark.circle.fill"), 11, Palette::good(), m_upToDate);
    upToDate->addWidget(m_upToDateMark, 0, Qt::AlignTop);
    m_upToDateText = label(upToDateText(), Typography::systemFont(11.5), m_upToDate);
    // A failure sentence may take two lines.
    m_upToDateText->setWordWrap(true);
    upToDate->addWidget(m_upToDateText, 1);
    upToDate->addStretch(1);
    layout->addWidget(m_upToDate);

    m_progress = new QWidget(this);
    auto *progress = new QVBoxLayout(m_progress);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(5);
    auto *progressHeader = new QHBoxLayout;
    progressHeader->addWidget(label(tr("Refreshing keywords"), Typography::systemFont(11.5, QFont::Medium), m_progress));
    progressHeader->addStretch(1);
    m_percent = label(QString(), Typography::monoFont(11), m_progress);
    progressHeader->addWidget(m_percent);
    progress->addLayout(progressHeader);
    m_bar = new QProgressBar(m_progress);
    // A thousand steps let the bar move by tenths of a percent, finer than the whole number in the
    // label.
    m_bar->setRange(0, 1000);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(6);
    progress->addWidget(m_bar);
    m_remaining = label(QString(), Typography::systemFont(10), m_progress);
    progress->addWidget(m_remaining);
    layout->addWidget(m_progress);

    layout->addWidget(divider(this));

    auto *actions = new QVBoxLayout;
    actions->setSpacing(2);
    m_open = new MenuBarButton(QStringLiteral("Open Velmora"), QStringLiteral("macwindow"), std::move(openWindow), this);
    // The row's action captures the store's address alone, as refreshNow() is static and needs
    // nothing from the panel.
    Store::AppStore *storePointer = &m_store;
    m_refresh = new MenuBarButton(QStringLiteral("Refresh Now"), QStringLiteral("arrow.clockwise"),
                                  [storePointer] { refreshNow(*storePointer); }, this);
    m_quit = new MenuBarButton(QStringLiteral("Quit Velmora"), QStringLiteral("power"), std::move(quit), this);
    actions->addWidget(m_open);
    actions->addWidget(m_refresh);
    actions->addSpacing(3);
    actions->addWidget(divider(this));
    actions->addSpacing(3);
    actions->addWidget(m_quit);
    layout->addLayout(actions);

    recolour();
    connect(&m_store, &Store::AppStore::refreshingChanged, this, &MenuBarContent::refresh);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &MenuBarContent::refresh);
    connect(&m_store, &Store::AppStore::measurementFailuresChanged, this, &MenuBarContent::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &MenuBarContent::refresh);
    // No signal has arrived yet, so this first call fills the empty labels, hides one of the two
    // blocks and sets the refresh row's state.
    refresh();
}

void MenuBarContent::recolour()
{
    const QPalette &pal = palette();
    setForeground(m_background, Palette::tertiary(pal));
    setForeground(m_percent, Palette::secondary(pal));
    setForeground(m_remaining, Palette::tertiary(pal));
    QPalette barPalette = m_bar->palette();
    barPalette.setColor(QPalette::Highlight, Palette::accent(pal));
    m_bar->setPalette(barPalette);
}

void MenuBarContent::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // A palette change can arrive while the constructor is still running; with no bar there is
    // nothing to colour yet. recolour() sets palettes on children only, so it does not bring the
    // panel back here.
    if (event->type() == QEvent::PaletteChange && m_bar)
        recolour();
}

QString MenuBarContent::upToDateText()
{
    return tr("Data is up to date");
}

// The first matching case wins: a failure sentence, then missing measurements, then the default
// text that refresh() recognises by comparison.
QString MenuBarContent::dataStatusText(const Store::AppStore &store)
{
    // Never "up to date" while a keyword of any app has no figures or lost its last measurement.
    if (const std::optional<QString> failure = store.measurementFailureMessage(nullptr))
        return *failure;
    if (store.hasUnmeasuredOrFailedKeywords())
        return tr("Some keywords are not measured yet");
    return upToDateText();
}

QPixmap MenuBarContent::statusMark(bool upToDate) const
{
    // The 11 here equals the side the constructor gave the mark, whose label keeps a fixed size
    // and would crop a larger picture.
    const QString symbol = upToDate ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
    const QColor colour = upToDate ? Palette::good() : Palette::fair();
    return QPixmap::fromImage(Views::Symbols::image(symbol, 11, colour, devicePixelRatioF()));
}

bool MenuBarContent::canRefresh(const Store::AppStore &store)
{
    return store.selectedApp() != nullptr && !store.isRefreshingApp();
}

QString MenuBarContent::percentText(double progress)
{
    // Rounds down, so 100% appears only when the fraction reaches 1: 0.456 gives 45, while 1.2 is
    // clamped to 1 and gives 100.
    const int whole = int(std::floor(std::clamp(progress, 0.0, 1.0) * 100.0));
    return QString::number(whole) + u'%';
}

QString MenuBarContent::remainingText(int count)
{
    const QString number = Views::formatGroupedCount(count);
    // The singular is chosen from the raw count, not the grouped text; 0 takes the plural.
    return count == 1 ? tr("%1 keyword remaining").arg(number) : tr("%1 keywords remaining").arg(number);
}

void MenuBarContent::refreshNow(Store::AppStore &store)
{
    if (!canRefresh(store))
        return;
    // canRefresh is the only guard against a second run: refreshApp raises isRefreshingApp before it
    // first suspends, so a press that comes while it runs is refused above. Nothing waits here.
    QCoro::connect(store.refreshApp(), &store, [] {});
}

void MenuBarContent::refresh()
{
    // An empty progress value selects the status row; the progress labels then keep their last
    // text while hidden.
    const std::optional<double> progress = m_store.refreshProgress();
    m_upToDate->setVisible(!progress.has_value());
    m_progress->setVisible(progress.has_value());
    if (progress) {
        m_percent->setText(percentText(*progress));
        // Same clamping as percentText() but on the bar's scale: 0.4567 fills 456 of 1000 steps
        // beside a label of 45%.
        m_bar->setValue(int(std::floor(std::clamp(*progress, 0.0, 1.0) * 1000)));
        m_remaining->setText(remainingText(int(m_store.refreshingKeywordIDs().size())));
    }
    m_refresh->setEnabled(canRefresh(m_store));
    const QString status = dataStatusText(m_store);
    // Comparing with the very sentence dataStatusText() returns keeps mark and text in agreement:
    // any other text gets the warning triangle.
    const bool upToDate = status == upToDateText();
    m_upToDateText->setText(status);
    m_upToDateMark->setPixmap(statusMark(upToDate));
    // Comes last, because switching blocks or a longer sentence changes the height needed.
    adjustSize();
}

bool MenuBarContent::showsProgress() const
{
    // isVisible() would be false whenever the panel itself is not on screen; isHidden() tells what
    // refresh() last chose, even before the first show.
    return !m_progress->isHidden();
}

QString MenuBarContent::statusText() const
{
    // The status label holds text even while its row is hidden, so an empty string is returned
    // then.
    return showsProgress() ? QString() : m_upToDateText->text();
}

QString MenuBarContent::percentLabelText() const
{
    return m_percent->text();
}

QString MenuBarContent::remainingLabelText() const
{
    return m_remaining->text();
}

int MenuBarContent::progressValue() const
{
    return m_bar->value();
}

} // namespace Velmora::App
