/*
 * Shows a pending Apple Ads change in a window-modal dialog and reports the user's answer through
 * two callbacks. The constructor builds the lasting widgets once; rebuild() fills them from the
 * change, the sending flag and the failure, and setInputs() runs it again when these are replaced.
 * A press sets m_pressed, which together with m_isSending makes the sheet busy, and
 * refreshButtons() carries that over to the buttons. confirm() and cancel() do not close the
 * dialog themselves: that is left to the owner, who calls settle() if the sheet is to stay in use.
 */
#include "Views/Kit/SheetFrame.h"
#include "Views/SearchAds/ASAConfirmSheet.h"

#include "Views/Chrome/SheetParts.h"
#include "Views/Kit/MiniSpinner.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"
#include "Views/Kit/Typography.h"
#include "Views/SearchAds/AdsCommon.h"
#include "Views/Kit/SettingsStatusNote.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace Velmora::Views {

using SearchAds::ASAChange;
using SearchAds::ASASpendImpact;

namespace {

// Room between a prominent button's title and its edges.
constexpr int confirmInset = 12;

// A dot for one detail line. The widget is 10 high and the dot fills y 6 to 10, so its centre lies
// 8 below the top. Aligned to the top of the row, it sits beside the first line of a wrapped text,
// not at the middle of the block.
class Bullet final : public QWidget
{
public:
    Bullet(const QColor &colour, QWidget *parent) : QWidget(parent), m_colour(colour) { setFixedSize(4, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With a pen, an outline would be drawn around the ellipse and reach past the 4 pixel
        // width of the widget.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(0, 6, 4, 4));
    }

private:
    QColor m_colour;
};

} // namespace

// Also the label of the confirm button, whose minimum width is measured from it. The switch has no
// default, so compilers can warn when a new kind is left out; a value outside the enum gives a
// null string.
QString ASAConfirmSheet::title(ASAChange::Kind kind)
{
    switch (kind) {
    case ASAChange::Kind::createCampaign:
        return tr("Create campaign");
    case ASAChange::Kind::updateCampaign:
        return tr("Update campaign");
    case ASAChange::Kind::createAdGroup:
        return tr("Create ad group");
    case ASAChange::Kind::updateAdGroup:
        return tr("Update ad group");
    case ASAChange::Kind::addKeywords:
        return tr("Add keywords");
    case ASAChange::Kind::updateKeyword:
        return tr("Update keyword");
    case ASAChange::Kind::addNegativeKeywords:
        return tr("Exclude terms");
    case ASAChange::Kind::deleteCampaign:
        return tr("Delete campaign");
    case ASAChange::Kind::deleteAdGroup:
        return tr("Delete ad group");
    case ASAChange::Kind::deleteKeyword:
        return tr("Delete keyword");
    }
    return {};
}

QString ASAConfirmSheet::impactText(ASASpendImpact impact)
{
    switch (impact) {
    case ASASpendImpact::reduces:
        return tr("Cannot increase spend");
    case ASASpendImpact::neutral:
        return tr("No effect on spend");
    case ASASpendImpact::increases:
        return tr("Can increase spend");
    }
    return {};
}

// The names are passed to Symbols::image in rebuild(), so a new one must be a symbol that it can
// draw.
QString ASAConfirmSheet::impactSymbol(ASASpendImpact impact)
{
    switch (impact) {
    case ASASpendImpact::reduces:
        return QStringLiteral("arrow.down.right.circle.fill");
    case ASASpendImpact::neutral:
        return QStringLiteral("equal.circle.fill");
    case ASASpendImpact::increases:
        return QStringLiteral("arrow.up.right.circle.fill");
    }
    return {};
}

// Only the neutral colour, also used as the fallback, depends on the palette; the other two ignore
// it. rebuild() uses the result for the symbol, the impact line, the bullets and the tint of the
// note.
QColor ASAConfirmSheet::impactColour(ASASpendImpact impact, const QPalette &palette)
{
    switch (impact) {
    case ASASpendImpact::reduces:
        return Palette::good();
    case ASASpendImpact::neutral:
        return Palette::mutedText(palette);
    case ASASpendImpact::increases:
        return Palette::attention();
    }
    return Palette::mutedText(palette);
}

// The tint follows the effect on spend, not the kind of change: a deletion that reduces spend
// keeps the accent colour.
ThemeColor ASAConfirmSheet::confirmTint(ASASpendImpact impact)
{
    // The orange darkened until the button's white title reads on it.
    if (impact == ASASpendImpact::increases)
        return Palette::readableOn(Palette::attention(), Qt::white);
    return PaletteRole::accent;
}

// Members are initialised in the order the class declares them. m_noteBlock and m_failureBlock
// stand before m_note and m_failureNote there, and must stay so, because each block is passed as
// the parent of its note.
ASAConfirmSheet::ASAConfirmSheet(const ASAChange &change, bool isSending, const std::optional<QString> &failure,
                                 std::function<void(QUuid)> onConfirm, std::function<void()> onCancel, QWidget *parent)
    : QDialog(parent), m_change(change), m_isSending(isSending), m_failure(failure), m_onConfirm(std::move(onConfirm)),
      m_onCancel(std::move(onCancel)), m_symbol(new QLabel(this)), m_summary(new QLabel(this)),
      m_impact(new QLabel(this)), m_detailsScroll(new QScrollArea(this)), m_noteBlock(new QWidget(this)),
      m_note(new QLabel(m_noteBlock)), m_failureBlock(new QWidget(this)),
      m_failureNote(new SettingsStatusNote(SettingsStatusNote::Kind::failure, QString(), m_failureBlock)),
      m_cancel(new SheetButton(tr("Cancel"), SheetButton::Look::bordered, PaletteRole::accent, this)), m_confirm(new SheetButton(QString(), SheetButton::Look::prominent, PaletteRole::accent, this))
{
    setWindowTitle(tr("Confirm Apple Ads change"));
    setWindowModality(Qt::WindowModal);
    makeSheet(this);
    setFixedWidth(sheetWidth);
    setAutoFillBackground(true);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Ties the dialog to the size hint of its layout, so it grows and shrinks by itself when
    // rebuild() shows or hides a block or changes the height of the details.
    root->setSizeConstraint(QLayout::SetFixedSize);

    auto *header = new QWidget(this);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    headerRow->setSpacing(10);
    headerRow->addWidget(m_symbol, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_summary->setFont(Typography::systemFont(15, QFont::DemiBold));
    m_summary->setWordWrap(true);
    // Plain text, so that a name containing markup characters appears as written.
    m_summary->setTextFormat(Qt::PlainText);
    // 460 less the two 16 margins of the header, and less 27 for the 17 wide symbol and the 10
    // spacing, leaves 401. A wrapping label needs a known width before its height can be worked
    // out.
    m_summary->setFixedWidth(sheetWidth - 32 - 27);
    texts->addWidget(m_summary);
    m_impact->setFont(Typography::systemFont(11, QFont::Medium));
    texts->addWidget(m_impact);
    headerRow->addLayout(texts, 1);
    root->addWidget(header);
    root->addWidget(sheetDivider(this));

    m_detailsScroll->setAccessibleName(tr("Change details"));
    m_detailsScroll->setFrameShape(QFrame::NoFrame);
    m_detailsScroll->setWidgetResizable(true);
    m_detailsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_detailsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_detailsScroll->setFixedWidth(sheetWidth);
    root->addWidget(m_detailsScroll);

    auto *noteColumn = new QVBoxLayout(m_noteBlock);
    noteColumn->setContentsMargins(0, 0, 0, 0);
    noteColumn->setSpacing(0);
    noteColumn->addWidget(sheetDivider(m_noteBlock));
    m_note->setWordWrap(true);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setFont(Typography::systemFont(11));
    m_note->setContentsMargins(16, 11, 16, 11);
    // Without this the background tint that rebuild() puts in the label's palette would not be
    // painted.
    m_note->setAutoFillBackground(true);
    noteColumn->addWidget(m_note);
    root->addWidget(m_noteBlock);

    auto *failureColumn = new QVBoxLayout(m_failureBlock);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(0);
    failureColumn->addWidget(sheetDivider(m_failureBlock));
    auto *failureInset = new QVBoxLayout;
    failureInset->setContentsMargins(16, 11, 16, 11);
    failureInset->addWidget(m_failureNote);
    failureColumn->addLayout(failureInset);
    root->addWidget(m_failureBlock);

    root->addWidget(sheetDivider(this));
    auto *actions = new QWidget(this);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(16, 16, 16, 16);
    actionRow->setSpacing(10);
    actionRow->addWidget(adsLabel(tr("This is sent to Apple Ads immediately."), Typography::systemFont(11),
                                  Palette::tertiary(palette()), actions));
    actionRow->addStretch(1);
    // A push button in a dialog is auto-default unless told otherwise, and with focus it would
    // take Return from Confirm.
    m_cancel->setAutoDefault(false);
    actionRow->addWidget(m_cancel);
    m_confirm->setDefault(true);
    actionRow->addWidget(m_confirm);
    // A child of the button but in no layout, so centreSpinner() has to place it. It must exist
    // before rebuild() is called below.
    m_spinner = new MiniSpinner(m_confirm, 12);
    m_spinner->setObjectName(QStringLiteral("confirmSpinner"));
    m_spinner->hide();
    // Installed once the spinner exists, because a resize of the button leads to centreSpinner(),
    // which uses it.
    m_confirm->installEventFilter(this);
    root->addWidget(actions);

    connect(m_confirm, &QPushButton::clicked, this, &ASAConfirmSheet::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &ASAConfirmSheet::cancel);
    rebuild();
}

ASAConfirmSheet::~ASAConfirmSheet() = default;

// The same change id keeps m_pressed. After Confirm, an update to sending and a later one to
// failed with that id leave the buttons off until settle() is called; a different id releases the
// press at once.
void ASAConfirmSheet::setInputs(const ASAChange &change, bool isSending, const std::optional<QString> &failure)
{
    // Compared before m_change is overwritten, or the ids would be equal each time.
    const bool another = change.id != m_change.id;
    m_change = change;
    m_isSending = isSending;
    m_failure = failure;
    if (another)
        m_pressed = false;
    rebuild();
}

// Clears the press alone. If m_isSending is still set, the buttons stay off until setInputs() ends
// the send.
void ASAConfirmSheet::settle()
{
    m_pressed = false;
    refreshButtons();
}

void ASAConfirmSheet::rebuild()
{
    const QPalette pal = palette();
    const QColor colour = impactColour(m_change.impact, pal);
    const qreal dpr = devicePixelRatioF();
    // Drawn at the screen's pixel density; the ratio set below makes the label lay it out in
    // logical size instead of enlarged.
    QPixmap symbol = QPixmap::fromImage(Symbols::image(impactSymbol(m_change.impact), 17, colour, dpr));
    symbol.setDevicePixelRatio(dpr);
    m_symbol->setPixmap(symbol);
    m_summary->setText(m_change.summary);
    m_impact->setText(impactText(m_change.impact));
    bindReadableText(m_impact, colour);

    // On the first call the pointer is null and the delete does nothing. Later it removes the old
    // lines with their bullets and labels, which are children of this widget.
    delete m_details;
    m_details = new QWidget;
    auto *lines = new QVBoxLayout(m_details);
    lines->setContentsMargins(16, 16, 16, 16);
    lines->setSpacing(7);
    // Keyword changes list the terms themselves, which are set in a fixed-width font; other kinds
    // use the system font.
    const bool mono = m_change.kind == ASAChange::Kind::addKeywords
                      || m_change.kind == ASAChange::Kind::addNegativeKeywords;
    for (const QString &detail : m_change.details) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(new Bullet(Palette::withOpacity(colour, 0.5), m_details), 0, Qt::AlignTop);
        QLabel *text = wrappingLabel(detail, mono ? Typography::monoFont(12) : Typography::systemFont(12),
                                     Palette::primary(pal), m_details);
        line->addWidget(text, 1);
        lines->addLayout(line);
    }
    // More than 12 lines are expected to scroll, so 14 is kept free for the scroll bar: 13 details
    // give a width of 446, 12 give 460. The width is set before the height is measured because
    // wrapping depends on it.
    m_details->setFixedWidth(sheetWidth - (m_change.details.size() > 12 ? 14 : 0));
    // The scroll area takes ownership here; until then the new widget has no parent. Its layout is
    // complete by now, as QScrollArea expects.
    m_detailsScroll->setWidget(m_details);
    m_details->adjustSize();
    // A short list gets its own height and a long one is cut off at 240 and scrolls: a hint of 90
    // gives 90, a hint of 400 gives 240.
    m_detailsScroll->setFixedHeight(std::min(240, m_details->sizeHint().height()));

    m_noteBlock->setVisible(m_change.budgetNote.has_value());
    m_note->setText(m_change.budgetNote.value_or(QString()));
    QPalette notePal = m_note->palette();
    notePal.setColor(QPalette::Window, Palette::withOpacity(colour, 0.06));
    notePal.setColor(QPalette::WindowText, Palette::secondary(pal));
    m_note->setPalette(notePal);
    m_failureBlock->setVisible(m_failure.has_value());
    m_failureNote->setNote(SettingsStatusNote::Kind::failure, m_failure.value_or(QString()));
    m_confirm->setTint(confirmTint(m_change.impact));
    refreshButtons();
}

// A press alone only disables the buttons. The spinner replaces the title when m_isSending is set,
// so a cancelled sheet shows no spinner.
void ASAConfirmSheet::refreshButtons()
{
    const bool busy = isBusy();
    m_cancel->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
    // The button is as wide as its title with room on either side, also while the spinner stands
    // in for the title, so it does not shrink under the pointer when pressed.
    const QString title = ASAConfirmSheet::title(m_change.kind);
    m_confirm->setText(m_isSending ? QString() : title);
    // Rounded up so the last letter is not clipped: a title 103.2 wide gives 104 + 24 = 128.
    m_confirm->setMinimumWidth(int(std::ceil(Typography::textWidth(m_confirm->labelFont(), title))) + 2 * confirmInset);
    m_spinner->setVisible(m_isSending);
    centreSpinner();
}

void ASAConfirmSheet::centreSpinner()
{
    m_spinner->move((m_confirm->width() - m_spinner->width()) / 2, (m_confirm->height() - m_spinner->height()) / 2);
}

// The layout can resize the button after refreshButtons() has placed the spinner, so it is centred
// again here. The event is passed on, not consumed.
bool ASAConfirmSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_confirm && event->type() == QEvent::Resize)
        centreSpinner();
    return QDialog::eventFilter(watched, event);
}

QString ASAConfirmSheet::impactLine() const
{
    return m_impact->text();
}

QStringList ASAConfirmSheet::detailLines() const
{
    return m_change.details;
}

// Asks isHidden() and not isVisible(): the latter is false for a child while the dialog itself is
// not on screen, whereas isHidden() reflects what rebuild() set.
std::optional<QString> ASAConfirmSheet::budgetNoteText() const
{
    return m_noteBlock->isHidden() ? std::nullopt : std::optional<QString>(m_note->text());
}

std::optional<QString> ASAConfirmSheet::failureText() const
{
    return m_failureBlock->isHidden() ? std::nullopt : std::optional<QString>(m_failureNote->message());
}

// The press is recorded before the callback runs, so a second click or a nested call returns at
// the check above. Nothing follows the callback, so a settle() called from within it stays in
// effect.
void ASAConfirmSheet::confirm()
{
    if (isBusy())
        return;
    m_pressed = true;
    refreshButtons();
    if (m_onConfirm)
        m_onConfirm(m_change.id);
}

// Uses the same lock as confirm(), so once either button has been pressed the other can't answer
// for the same change.
void ASAConfirmSheet::cancel()
{
    if (isBusy())
        return;
    m_pressed = true;
    refreshButtons();
    if (m_onCancel)
        m_onCancel();
}

// Has three outcomes: ignored while sending, a cancellation when nothing was pressed yet, and a
// plain close after a press. The last lets the owner close the sheet after Cancel without a second
// call of m_onCancel.
void ASAConfirmSheet::reject()
{
    // While a send runs the outcome must still reach the user; the sheet stays.
    if (m_isSending)
        return;
    if (!m_pressed && m_onCancel) {
        // Set before the callback, which may close the sheet and so come back into this method;
        // the flag then stops a second cancellation.
        m_pressed = true;
        m_onCancel();
    }
    QDialog::reject();
}

} // namespace Velmora::Views
