/*
 * Builds a column with a mark, a title, a fixed subtitle and clickable prompt chips that follow
 * the workspace. Signals of the app store and the ads store run refresh(), which condenses both
 * into an AgentPromptContext, derives the title and prompts from it, and rebuilds the chips only
 * when the list of prompts differs. A click on a chip leaves the widget as picked() with the
 * chip's text. Each chip wraps its text, and its height and its painting both rest on textRect().
 */
#include "Views/Assistant/AgentEmptyState.h"

#include "Views/Assistant/AgentMarks.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include "Model/Keyword.h"
#include "Model/TrackedApp.h"
#include "SearchAds/ASAStore.h"
#include "Store/AppStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace Velmora::Views {

namespace {

constexpr qreal chipPadX = 10;
constexpr qreal chipPadY = 8;
constexpr qreal arrowSide = 9;

} // namespace

// With no app selected the default context comes back at once, so the ads state is not looked at
// either.
AgentPromptContext agentPromptContext(const Store::AppStore &store, const SearchAds::ASAStore &asa)
{
    AgentPromptContext context;
    const Model::TrackedApp *app = store.selectedApp();
    if (!app)
        return context;
    context.appName = app->name();
    const QString storefront = store.country(*app).code;
    const QList<Model::Keyword *> keywords = app->keywords();
    // One keyword in the app's current storefront is enough; keywords of other countries do not
    // count, and an app without keywords gives false.
    context.keywordsInStorefront = std::any_of(keywords.cbegin(), keywords.cend(), [&](const Model::Keyword *keyword) {
        return keyword && keyword->countryCode() == storefront;
    });
    // All three conditions must hold: a connected account with incomplete credentials still counts
    // as not ready.
    context.adsReady = asa.enabled() && asa.state().kind == SearchAds::ASAStore::ConnectionState::Kind::connected
                       && asa.credentials().isComplete();
    return context;
}

PromptChip::PromptChip(const QString &text, QWidget *parent) : HoverButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::systemFont(11.5));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The text gets what remains beside the padding, a gap of 7 and the arrow: at width 300 that is
// 300 - 20 - 7 - 9 = 264. The floor of 1 keeps the wrap width positive in a very narrow chip, and
// the height of 10000 only leaves room for the wrapped lines to be measured.
QRectF PromptChip::textRect(qreal width) const
{
    const qreal textWidth = std::max<qreal>(1, width - 2 * chipPadX - 7 - arrowSide);
    const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(0, 0, textWidth, 10000),
                                                             Qt::TextWordWrap | Qt::AlignLeft, text());
    return {chipPadX, chipPadY, textWidth, bounds.height()};
}

QSize PromptChip::sizeHint() const
{
    // 300 is only a nominal width; the layout asks heightForWidth() again for the width it really
    // gives.
    return {300, heightForWidth(300)};
}

int PromptChip::heightForWidth(int width) const
{
    // Rounded up so the last line is not cut: a text 14.2 high needs 30.2 with its padding and
    // gets 31.
    return int(std::ceil(textRect(width).height() + 2 * chipPadY));
}

void PromptChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &pal = palette();
    // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(isHovering() ? Palette::withOpacity(Palette::accent(pal), 0.4)
                                     : Palette::withOpacity(Palette::primary(pal), 0.07),
                        1));
    painter.setBrush(Palette::withOpacity(Palette::primary(pal), isHovering() ? 0.07 : 0.04));
    painter.drawRoundedRect(box, 9, 9);
    painter.setPen(Palette::primary(pal));
    painter.setFont(font());
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft, text());
    const QColor arrow = Palette::withOpacity(Palette::accent(pal), isHovering() ? 1.0 : 0.4);
    const QRectF arrowRect(width() - chipPadX - arrowSide, (height() - arrowSide) / 2, arrowSide, arrowSide);
    painter.drawImage(arrowRect, Symbols::image(QStringLiteral("arrow.up.right"), arrowSide, arrow, devicePixelRatioF()));
}

// The widget keeps references to both stores, so they must outlive it.
AgentEmptyState::AgentEmptyState(Store::Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_store(workspace.store), m_asa(workspace.asa)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 4, 14, 0);
    column->setSpacing(14);
    column->addSpacing(8);
    column->addWidget(new AgentMark(30, Palette::withOpacity(Palette::accent(palette()), 0.75)), 0, Qt::AlignHCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::systemFont(14, QFont::DemiBold));
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    auto *subtitle = new QLabel(tr("Everything it tells you comes from your own data. Watch it work in the transcript."));
    subtitle->setFont(Typography::systemFont(11.5));
    subtitle->setWordWrap(true);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setMaximumWidth(290);
    subtitle->setStyleSheet(QStringLiteral("color: %1").arg(Palette::secondary(palette()).name(QColor::HexArgb)));
    // Centred between stretches rather than by alignment, so the label wraps to its full height.
    auto *subtitleRow = new QHBoxLayout;
    subtitleRow->addStretch(1);
    // A factor of 100 against 1 and 1 gives the label nearly all the width until it reaches its
    // maximum of 290; the two stretches then share the rest equally.
    subtitleRow->addWidget(subtitle, 100);
    subtitleRow->addStretch(1);
    texts->addLayout(subtitleRow);
    column->addLayout(texts);

    m_chips = new QVBoxLayout;
    m_chips->setSpacing(6);
    m_chips->setContentsMargins(0, 2, 0, 0);
    column->addLayout(m_chips);
    column->addSpacing(8);

    // These six signals cover the inputs agentPromptContext() reads; a new input there needs its
    // own connection here.
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &AgentEmptyState::refresh);
    connect(&m_store, &Store::AppStore::selectedCountryChanged, this, &AgentEmptyState::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &AgentEmptyState::refresh);
    connect(&m_asa, &SearchAds::ASAStore::enabledChanged, this, &AgentEmptyState::refresh);
    connect(&m_asa, &SearchAds::ASAStore::stateChanged, this, &AgentEmptyState::refresh);
    connect(&m_asa, &SearchAds::ASAStore::credentialsChanged, this, &AgentEmptyState::refresh);
    // Comes last because refresh() writes to the title and the chip layout made above.
    refresh();
}

// The layout itself is the record of the chips, in the order shown; there is no second list to
// keep in step.
QList<PromptChip *> AgentEmptyState::chips() const
{
    QList<PromptChip *> chips;
    for (int i = 0; i < m_chips->count(); ++i)
        if (auto *chip = qobject_cast<PromptChip *>(m_chips->itemAt(i)->widget()))
            chips.append(chip);
    return chips;
}

void AgentEmptyState::refresh()
{
    const AgentPromptContext context = agentPromptContext(m_store, m_asa);
    // Set before the early return below, since the title can change while the prompts stay the
    // same.
    m_title->setText(agentEmptyTitle(context));
    const QStringList prompts = agentPrompts(context);
    // Chips are keyed by their text: an unchanged list keeps its buttons (and their hover).
    if (prompts == m_shown)
        return;
    m_shown = prompts;
    // chips() returns a separate list, so the deletions do not disturb the loop, and a deleted
    // widget drops out of its layout by itself.
    for (PromptChip *chip : chips())
        delete chip;
    for (const QString &prompt : prompts) {
        auto *chip = new PromptChip(prompt);
        connect(chip, &PromptChip::clicked, this, [this, prompt] { emit picked(prompt); });
        m_chips->addWidget(chip);
    }
}

} // namespace Velmora::Views
