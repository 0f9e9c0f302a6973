/*
 * Shows one agent call as a header line with its controls and result widget below. The constructor
 * builds the fixed parts and ends in setActivity, which takes each new state: it refreshes the
 * header every time, but has refreshControls rebuild the card or buttons only when the state or
 * approval changed, so progress updates leave them alone. Clicks on those controls leave as
 * signals carrying the activity's id, and the new state has to come back through setActivity.
 * Hovering and the chevron affect just the toggle's look and the widget's visibility.
 */
#include "Views/Assistant/ActivityRow.h"

#include "Views/Assistant/AgentActivityText.h"
#include "Views/Assistant/AgentWidgetView.h"
#include "Views/Assistant/ApprovalCard.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"

#include "Store/AppStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace Velmora::Views {

using Kind = Assistant::AgentActivityEntry::State::Kind;

namespace {

QString colourStyle(const QColor &colour)
{
    // HexArgb keeps the alpha, which a plain colour name would drop: black at alpha 128 gives
    // "color: #80000000".
    return QStringLiteral("color: %1").arg(colour.name(QColor::HexArgb));
}

} // namespace

ActivityRow::ActivityRow(const Assistant::AgentActivityEntry &activity, bool isAdsTool, Store::AppStore *store,
                         QWidget *parent)
    : QWidget(parent), m_isAdsTool(isAdsTool), m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);

    // The whole header line is hovered at once, the space between its texts included.
    m_header = new QWidget;
    // Without this attribute Qt sends the header no HoverEnter or HoverLeave, and eventFilter
    // would have nothing to react to.
    m_header->setAttribute(Qt::WA_Hover);
    m_header->installEventFilter(this);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(7);
    m_iconBox = new QWidget;
    // Spinner and icon share this fixed box and take turns being visible, so the title does not
    // shift when the state changes. The box has no layout, hence the spinner is centred by hand.
    m_iconBox->setFixedSize(13, 13);
    m_spinner = new MiniSpinner(m_iconBox, 13 * 0.62);
    m_spinner->move(int((13 - m_spinner->sizeHint().width()) / 2), int((13 - m_spinner->sizeHint().height()) / 2));
    m_icon = new QLabel(m_iconBox);
    m_icon->setFixedSize(13, 13);
    m_icon->setAlignment(Qt::AlignCenter);
    header->addWidget(m_iconBox);
    m_title = new QLabel;
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Typography::systemFont(11.5, QFont::Medium));
    header->addWidget(m_title);
    m_detail = new QLabel;
    m_detail->setTextFormat(Qt::PlainText);
    m_detail->setFont(Typography::systemFont(11));
    // The text's own width is ignored and the stretch of 1 hands the label the spare room, so a
    // long detail cannot widen the row.
    m_detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_detail, 1);
    header->addSpacing(4);
    m_toggle = new QToolButton;
    m_toggle->setAutoRaise(true);
    m_toggle->setCursor(Qt::PointingHandCursor);
    m_toggle->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    m_toggle->setIconSize(QSize(9, 9));
    connect(m_toggle, &QToolButton::clicked, this, [this] { setShowsWidget(!m_showsWidget); });
    header->addWidget(m_toggle);
    m_duration = new QLabel;
    m_duration->setFont(Typography::monoFont(9.5));
    header->addWidget(m_duration);
    column->addWidget(m_header);

    m_below = new QVBoxLayout;
    m_below->setContentsMargins(23, 0, 0, 0);
    m_below->setSpacing(7);
    column->addLayout(m_below);
    // Comes last because it writes to the widgets and the layout created above.
    setActivity(activity);
}

void ActivityRow::setActivity(const Assistant::AgentActivityEntry &activity)
{
    // Must be worked out before m_activity is overwritten. A fresh label's text is null, so the
    // first call counts as a change and builds the controls even if the activity matches the
    // default one.
    const bool stateChanged = !(activity.state == m_activity.state) || activity.approval != m_activity.approval
                              || m_title->text().isNull();
    m_activity = activity;
    const QPalette &pal = palette();

    const Kind kind = activity.state.kind;
    m_spinner->setVisible(kind == Kind::running);
    m_icon->setVisible(kind != Kind::running);
    static const struct
    {
        Kind kind;
        const char *symbol;
        qreal side;
    } icons[] = {{Kind::awaitingApproval, "hand.raised.fill", 10},
                 {Kind::done, "checkmark", 9},
                 {Kind::declined, "minus", 9},
                 {Kind::failed, "xmark", 9}};
    // Running has no entry in the table: the loop then matches nothing, and the old pixmap stays
    // behind in the hidden icon label.
    for (const auto &icon : icons) {
        if (icon.kind != kind)
            continue;
        const QColor colour = kind == Kind::awaitingApproval ? Palette::attention()
                              : kind == Kind::done           ? Palette::good()
                              : kind == Kind::declined       ? Palette::tertiary(pal)
                                                             : Palette::poor();
        m_icon->setPixmap(QPixmap::fromImage(Symbols::image(QString::fromLatin1(icon.symbol), icon.side, colour, devicePixelRatioF())));
    }

    m_title->setText(activityTitle(activity));
    const QColor titleColour = kind == Kind::failed ? Palette::poor()
                               : (kind == Kind::done || kind == Kind::declined) ? Palette::secondary(pal)
                                                                                  : Palette::primary(pal);
    m_title->setStyleSheet(colourStyle(titleColour));

    const std::optional<QString> detail = activityDetailLine(activity);
    m_detail->setVisible(detail.has_value());
    // Cut to the label's present width, but to no less than 60 pixels; the tooltip below holds the
    // full text.
    m_detail->setText(Typography::elided(m_detail->font(), detail.value_or(QString()), std::max(60, m_detail->width())));
    m_detail->setToolTip(detail.value_or(QString()));
    m_detail->setStyleSheet(colourStyle(Palette::secondary(pal)));

    const std::optional<QString> duration = activityDurationText(activity);
    m_duration->setVisible(duration.has_value());
    m_duration->setText(duration.value_or(QString()));
    m_duration->setStyleSheet(colourStyle(Palette::tertiary(pal)));

    if (activity.widget && !m_widgetView) {
        // The widget arrives once, with the call's result; it sits between the card and the buttons.
        m_widgetView = new AgentWidgetView(*activity.widget, m_store.data());
        // Index 0 belongs to the card if there is one. m_card is still the card from the previous
        // state here; when refreshControls deletes it further down, the widget moves up to the
        // top.
        m_below->insertWidget(m_card ? 1 : 0, m_widgetView);
        // Applies a choice made through setShowsWidget before the widget existed.
        m_widgetView->setVisible(m_showsWidget);
    }
    refreshToggle();
    if (stateChanged)
        refreshControls();
}

void ActivityRow::setShowsWidget(bool shows)
{
    m_showsWidget = shows;
    if (m_widgetView)
        m_widgetView->setVisible(shows);
    refreshToggle();
}

void ActivityRow::refreshToggle()
{
    m_toggle->setVisible(m_activity.widget.has_value());
    // The chevron stays faint until the header is hovered, so the icon has to be drawn anew for
    // each hover or toggle change.
    const QColor colour = Palette::withOpacity(Palette::tertiary(palette()), m_hovering ? 1.0 : 0.35);
    m_toggle->setIcon(QPixmap::fromImage(Symbols::image(m_showsWidget ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"),
                                                        8.5, colour, devicePixelRatioF())));
}

bool ActivityRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        m_hovering = event->type() == QEvent::HoverEnter;
        refreshToggle();
    }
    // The filter just watches: the event goes on to the header as usual.
    return QWidget::eventFilter(watched, event);
}

void ActivityRow::refreshControls()
{
    // Both go first, as a state change may swap one kind for the other or need neither. The
    // QPointers turn null on deletion, so the accessors return null until a new control is made,
    // and deleting a null one does nothing.
    delete m_card;
    delete m_adsButtons;
    // Copied into the lambdas, so a click reports the activity these controls were built for.
    const QUuid id = m_activity.id;
    switch (activityControls(m_activity, m_isAdsTool)) {
    case ActivityControls::approvalCard:
        // The dereference relies on activityControls, which returns approvalCard only when an
        // approval is set.
        m_card = new ApprovalCard(*m_activity.approval);
        connect(m_card, &ApprovalCard::approved, this, [this, id] { emit approveRequested(id); });
        connect(m_card, &ApprovalCard::declined, this, [this, id] { emit declineRequested(id); });
        m_below->insertWidget(0, m_card);
        break;
    case ActivityControls::adsButtons:
        m_adsButtons = new AdsChangeButtons;
        connect(m_adsButtons, &AdsChangeButtons::sendRequested, this, [this, id] { emit sendAdsChangeRequested(id); });
        connect(m_adsButtons, &AdsChangeButtons::discardRequested, this, [this, id] { emit declineRequested(id); });
        // Appended rather than inserted at 0, which puts the buttons below the widget.
        m_below->addWidget(m_adsButtons);
        break;
    case ActivityControls::none:
        break;
    }
}

} // namespace Velmora::Views
