/*
 * Runs the four-step sheet that gathers a key pair and Apple's ids and tries them against the
 * account. Everything visible follows from a few members (step, parsed ids, last error, connecting
 * flag, copy mark): handlers change those and then call refresh(), which redraws header, page and
 * footer together. The key step holds the key pair, while the pasted ids are parsed into the
 * wizard itself. Connecting is a coroutine that waits for the store's check, and the sheet may be
 * closed or destroyed during that wait. The store is asked to adopt the candidate only once the
 * check is back and the sheet is still open.
 */
#include "Views/Settings/ASASetupWizard.h"

#include "SearchAds/ASASetupHelp.h"
#include "Store/AppStore.h"
#include "Store/Workspace.h"
#include "Views/Kit/SheetFrame.h"
#include "Views/Kit/Typography.h"
#include "Views/Kit/WrappingLabel.h"
#include "Views/Settings/ASAIdStep.h"
#include "Views/Settings/ASAKeyStep.h"
#include "Views/Settings/ASASymbolButton.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsLabel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace Velmora::Views {

namespace {

// The footer's connection error: this wide, two lines at most.
constexpr int errorWidth = 300;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setFixedHeight(1);
    return line;
}

// A page that does not fit between header and footer (the paste form with its note) scrolls
// instead of squeezing its parts together.
QScrollArea *scrolled(QWidget *page, QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setFocusPolicy(Qt::NoFocus);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    // The scroll area takes ownership of the page and becomes its ancestor in the stack, which is
    // why page() has to unwrap it.
    area->setWidget(page);
    area->viewport()->setAutoFillBackground(false);
    // Must come after setWidget(), which turns the page's background filling on.
    page->setAutoFillBackground(false);
    return area;
}

// Steps count from 0 in the code and from 1 on screen: step 0 reads "Step 1 of" the total.
QString stepText(int step)
{
    return QStringLiteral("Step %1 of %2").arg(step + 1).arg(SearchAds::setupStepCount);
}

} // namespace

ASASetupWizard::ASASetupWizard(Store::Workspace &workspace, QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_copyReset(new QTimer(this))
{
    setObjectName(QStringLiteral("ASASetupWizard"));
    setWindowTitle(QStringLiteral("Connect Apple Ads"));
    setFixedSize(sheetWidth, sheetHeight);
    // The sheet deletes itself once closed, so whoever keeps a pointer to it needs a QPointer, as
    // the settings tab does.
    setAttribute(Qt::WA_DeleteOnClose);
    makeSheet(this);

    m_copyReset->setSingleShot(true);
    m_copyReset->setInterval(copyConfirmationMs);
    connect(m_copyReset, &QTimer::timeout, this, &ASASetupWizard::endCopyConfirmation);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    layout->addWidget(divider(this));
    // Created before the pages, because their builders use it as the parent.
    m_pages = new QStackedWidget(this);
    // A braced list is evaluated from left to right, so the pages are built and stacked in this
    // order. The position in the stack is the step number, which refresh(), goForward() and
    // primaryPressed() rely on: 2 is the key page, 3 the id page.
    for (QWidget *page : {buildIntroPage(), buildInvitePage(), buildKeyPage(), buildIdPage()})
        m_pages->addWidget(scrolled(page, m_pages));
    layout->addWidget(m_pages, 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildFooter());
    // Touches widgets of the header, the key and id pages and the footer, so it can run only after
    // all of them are built.
    refresh();
    m_primary->setFocus(Qt::OtherFocusReason);
}

ASASetupWizard::~ASASetupWizard() = default;

QWidget *ASASetupWizard::buildHeader()
{
    auto *header = new QWidget(this);
    header->setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(0);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch(1);
    titles->addWidget(new SettingsLabel(QStringLiteral("Connect Apple Ads"), 15, QFont::Bold, PaletteRole::primary, header));
    m_stepLabel = new SettingsLabel(stepText(0), 11, QFont::Normal, PaletteRole::secondary, header);
    titles->addWidget(m_stepLabel);
    titles->addStretch(1);
    row->addLayout(titles);
    row->addStretch(1);
    m_indicator = new ASAStepIndicator(header);
    row->addWidget(m_indicator, 0, Qt::AlignVCenter);
    row->addSpacing(6);
    m_close = new SettingsIconButton(QStringLiteral("xmark.circle.fill"), 16, PaletteRole::tertiary, header);
    m_close->setToolTip(QStringLiteral("Close setup. Nothing is saved until you connect."));
    m_close->setAccessibleName(QStringLiteral("Close setup"));
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    // Leads through done(), which marks the sheet as closed for an attempt that is still waiting.
    connect(m_close, &QAbstractButton::clicked, this, &QDialog::reject);
    return header;
}

QWidget *ASASetupWizard::buildFooter()
{
    auto *footer = new QWidget(this);
    footer->setFixedHeight(barHeight);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(8);
    m_back = new SettingsButton(QStringLiteral("Back"), SettingsButton::Look::bordered, footer);
    row->addWidget(m_back);
    m_assistant = new ASASymbolButton(QStringLiteral("Copy for an assistant"), QStringLiteral("doc.on.doc"),
                                      ASASymbolButton::Look::plain, PaletteRole::secondary, footer);
    m_assistant->setToolTip(QStringLiteral("Copies these steps, where you are, and any error, ready to paste into "
                                           "ChatGPT or Claude. Never includes your private key."));
    row->addWidget(m_assistant);
    row->addStretch(1);
    m_error = new SettingsLabel(QString(), 11, QFont::Normal, PaletteRole::poor, footer);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // As wide as the two lines it is cut to: a label only as wide as the row's stretch leaves it
    // wraps those lines into three and loses the last.
    m_error->setFixedWidth(errorWidth);
    // Two lines plus 2 pixels, for example 30 with a line spacing of 14. refresh() shortens the
    // text to the same two lines.
    m_error->setMaximumHeight(QFontMetrics(m_error->font()).lineSpacing() * 2 + 2);
    row->addWidget(m_error);
    m_primary = new SettingsButton(QStringLiteral("Continue"), SettingsButton::Look::prominent, footer);
    // Return presses the dialog's default button, which is Continue on the first three steps and
    // Connect on the last.
    m_primary->setDefault(true);
    row->addWidget(m_primary);
    connect(m_back, &QAbstractButton::clicked, this, &ASASetupWizard::goBack);
    // Copying and confirming are separate calls: copyForAssistant() leaves the button alone, and
    // markCopied() changes its label and starts the timer.
    connect(m_assistant, &QAbstractButton::clicked, this, [this] {
        copyForAssistant();
        markCopied(CopyTarget::assistant);
    });
    connect(m_primary, &QAbstractButton::clicked, this, &ASASetupWizard::primaryPressed);
    return footer;
}

QWidget *ASASetupWizard::buildIntroPage()
{
    auto *page = new ASAStepPage(QStringLiteral("chart.line.uptrend.xyaxis"),
                                 QStringLiteral("Connect Apple Ads for additional insight"),
                                 QStringLiteral("Additional insight, and your campaigns in one place. No active ad "
                                                "campaign required."),
                                 10, 460, m_pages);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("You need an Apple Ads account"),
         QStringLiteral("Free to create. You do not need to be running campaigns.")},
        {QStringLiteral("Takes about two minutes"),
         QStringLiteral("Three of the four steps happen on Apple's site; this walks you through each.")},
        {QStringLiteral("Your key never leaves this computer"),
         QStringLiteral("It is generated here and stored in the desktop keyring.")},
    };
    for (const auto &[title, detail] : rows)
        page->content()->addWidget(makeChecklistRow(title, detail, 12.5, page));
    return page;
}

// Nothing here checks that the invitation was accepted; Continue stays enabled on this step. A
// connection that fails for that reason shows up only at the last step, where couldNotConnectText
// mentions it.
QWidget *ASASetupWizard::buildInvitePage()
{
    auto *page = new ASAStepPage(QStringLiteral("person.badge.key"), QStringLiteral("Invite an API user"),
                                 QStringLiteral("Apple does not let a normal account use the API. Access belongs to a "
                                                "separate user, invited with an API role, and that invitation has to be "
                                                "accepted before anything works."),
                                 12, 470, m_pages);
    const std::pair<QString, QString> rows[] = {
        {QStringLiteral("Use a second Apple ID"),
         QStringLiteral("It cannot be the Apple ID already on the account. A free one made for this is fine, and a "
                        "plus-address such as you+ads@example.com works.")},
        {QStringLiteral("Give it an API role"),
         QStringLiteral("API Account Manager, or API Account Read Only if you only want Velmora to read. Read Only is "
                        "enough for everything here.")},
        {QStringLiteral("Accept the invitation"),
         QStringLiteral("Open the invite email on that second Apple ID, accept, then sign in to Apple Ads as that user. "
                        "The API tab does not appear until you do.")},
        {QStringLiteral("Finish this before the next step"),
         QStringLiteral("The key you generate next is uploaded on the API tab, and only the invited user can see it. "
                        "Come back here once you are signed in as that user.")},
    };
    for (const auto &[title, detail] : rows)
        page->content()->addWidget(makeChecklistRow(title, detail, 12.5, page));
    auto *open = new ASASymbolButton(QStringLiteral("Open Apple Ads, then Account Settings > User Management"),
                                     QStringLiteral("arrow.up.right.square"), ASASymbolButton::Look::bordered,
                                     PaletteRole::primary, page);
    page->content()->addWidget(open, 0, Qt::AlignLeft);
    connect(open, &QAbstractButton::clicked, this, &ASASetupWizard::openAppleAds);
    return page;
}

QWidget *ASASetupWizard::buildKeyPage()
{
    auto *page = new ASAStepPage(QStringLiteral("key"), QStringLiteral("Your key, generated here"),
                                 QStringLiteral("Apple's instructions have you run two openssl commands in Terminal. "
                                                "There is no need: this creates the pair for you. The private half "
                                                "signs your requests and goes straight to the keyring; the public half "
                                                "is the one you hand to Apple, and it is shown here to copy."),
                                 10, 470, m_pages);
    m_keyStep = new ASAKeyStep(page);
    page->content()->addWidget(m_keyStep);
    // A finished key pair changes no member of the wizard, but refresh() reads the key again and
    // so enables Continue.
    connect(m_keyStep, &ASAKeyStep::keyPairReady, this, &ASASetupWizard::refresh);
    connect(m_keyStep, &ASAKeyStep::publicKeyCopied, this, [this] { markCopied(CopyTarget::publicKey); });
    connect(m_keyStep, &ASAKeyStep::openAppleAdsRequested, this, &ASASetupWizard::openAppleAds);
    return page;
}

// The text travels out and back: the step reports an edit, the wizard parses it, and refresh()
// hands the parsed ids to the step for display.
QWidget *ASASetupWizard::buildIdPage()
{
    auto *page = new ASAStepPage(QStringLiteral("doc.on.clipboard"), QStringLiteral("Paste what Apple gave you"),
                                 QStringLiteral("Select all three ids on Apple's API page and paste them together. "
                                                "Client ID and Team ID both start with SEARCHADS. and are easy to swap "
                                                "by hand, so this reads the labels and sorts them out."),
                                 10, 470, m_pages);
    m_idStep = new ASAIdStep(page);
    page->content()->addWidget(m_idStep);
    connect(m_idStep, &ASAIdStep::pastedTextEdited, this, &ASASetupWizard::pastedCredentialsEdited);
    return page;
}

// Gives null for a step without a page, since the stack returns null for an index out of range and
// qobject_cast passes that on.
QWidget *ASASetupWizard::page(int step) const
{
    auto *area = qobject_cast<QScrollArea *>(m_pages->widget(step));
    return area ? area->widget() : nullptr;
}

QString ASASetupWizard::publicKeyPEM() const
{
    return m_keyStep->publicKeyPEM();
}

// Going back drops nothing: the key pair and the parsed ids remain. It is blocked while
// connecting, so that the step stays put until the attempt ends.
void ASASetupWizard::goBack()
{
    if (m_step == 0 || m_isConnecting)
        return;
    --m_step;
    refresh();
}

// Repeats the conditions refresh() uses for the button, because callers can reach this method
// without it. From step 2 it moves on only with a key; step 3 is the last.
void ASASetupWizard::goForward()
{
    if (m_step >= 3 || (m_step == 2 && publicKeyPEM().isEmpty()))
        return;
    ++m_step;
    refresh();
}

void ASASetupWizard::primaryPressed()
{
    if (m_step < 3) {
        goForward();
        return;
    }
    // A QCoro task starts running at the call, and dropping the task object does not cancel it, so
    // the attempt goes on after this method returns. connectAccount() itself deals with the sheet
    // closing in the meantime.
    QCoro::Task<> connecting = connectAccount();
    Q_UNUSED(connecting);
}

// An error belongs to the ids that caused it, so any edit clears it. Text that yields no ids
// leaves m_parsed empty, and refresh() then disables Connect.
void ASASetupWizard::pastedCredentialsEdited(const QString &text)
{
    m_parsed = SearchAds::parseCredentials(text);
    m_connectError.reset();
    refresh();
}

// Returns without effect when ids or key are missing or an attempt is already running. Otherwise
// it runs up to the store's check, gives control back to the event loop, and finishes when the
// answer arrives.
QCoro::Task<> ASASetupWizard::connectAccount()
{
    // A reference into the key step, which may be gone after the wait; it is used only before
    // co_await.
    const std::optional<SearchAds::ASAKeyPair> &pair = m_keyStep->keyPair();
    if (!m_parsed || !pair || m_isConnecting)
        co_return;
    SearchAds::ASAStore &asa = m_workspace.asa;
    // Copies the values, so edits to the pasted text during the wait do not alter what is being
    // tried. The organisation is the one the store has now.
    const SearchAds::ASACredentials candidate{m_parsed->clientId, m_parsed->teamId, m_parsed->keyId,
                                              pair->privateKeyPEM, asa.orgId()};
    // Set before the first suspension, so that a second press stops at the check above, and
    // refresh() disables Back and Connect.
    m_isConnecting = true;
    m_connectError.reset();
    m_attempt = SearchAds::ASAStore::ConnectionState::connecting();
    refresh();
    m_workspace.store.capture(QStringLiteral("asa_connect_started"), {{QStringLiteral("source"), QStringLiteral("wizard")}});

    // The coroutine can outlive the dialog, so it needs a pointer that turns null with it. Members
    // must not be touched after the wait until this has been checked.
    QPointer<ASASetupWizard> self(this);
    auto trying = asa.tryCredentials(candidate);
    const SearchAds::ASAStore::CandidateCheck check = co_await trying;
    // A sheet closed meanwhile keeps nothing: the user walked away from these credentials.
    if (!self || m_closed)
        co_return;
    m_isConnecting = false;
    // Adoption comes before connectOutcome(), which reads the state the store is in afterwards. A
    // value here is the reason why keeping the credentials failed.
    const std::optional<QString> kept = asa.adoptCredentials(check);
    m_connectError = connectOutcome(kept, asa);
    if (!m_connectError) {
        m_attempt = SearchAds::ASAStore::ConnectionState::connected();
        // Closes the sheet and with it schedules its deletion, so nothing follows but the return.
        accept();
        co_return;
    }
    // Recorded for helpRequest(); the error text is the one shown in the footer.
    m_attempt = SearchAds::ASAStore::ConnectionState::failed(*m_connectError);
    refresh();
}

// The order decides which message wins: a failure to keep the credentials comes first, even if the
// store reports connected. A failed state with an empty message falls through to the general text,
// so the user never sees a blank error.
std::optional<QString> ASASetupWizard::connectOutcome(const std::optional<QString> &keepFailure,
                                                      const SearchAds::ASAStore &asa)
{
    if (keepFailure)
        return keepFailure;
    using Kind = SearchAds::ASAStore::ConnectionState::Kind;
    const SearchAds::ASAStore::ConnectionState state = asa.state();
    if (asa.enabled() && state.kind == Kind::connected && asa.credentials().isComplete())
        return std::nullopt;
    if (state.kind == Kind::failed && !state.message.isEmpty())
        return state.message;
    return couldNotConnectText;
}

// Before the first attempt of this sheet the store's own state is reported, afterwards that of the
// attempt. Of the key, only the fact that one exists goes in.
QString ASASetupWizard::helpRequest() const
{
    SearchAds::ASASetupProgress progress;
    progress.step = m_step;
    progress.keyGenerated = !publicKeyPEM().isEmpty();
    progress.parsed = m_parsed;
    progress.state = m_attempt.value_or(m_workspace.asa.state());
    progress.lastError = m_connectError;
    return SearchAds::setupHelpRequest(progress);
}

void ASASetupWizard::copyForAssistant()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(helpRequest());
    m_workspace.store.capture(QStringLiteral("asa_setup_copied_for_llm"), {{QStringLiteral("step"), qint64(m_step)}});
}

void ASASetupWizard::markCopied(CopyTarget target)
{
    // A single mark serves both copy buttons: copying for the assistant right after the public key
    // turns the key's confirmation off at once.
    m_copied = target;
    // A later copy starts the two seconds again.
    m_copyReset->start();
    refresh();
}

// Stopping the timer matters when this is called before the timeout; otherwise it would fire later
// for a mark already cleared.
void ASASetupWizard::endCopyConfirmation()
{
    m_copyReset->stop();
    m_copied.reset();
    refresh();
}

void ASASetupWizard::openAppleAds()
{
    QDesktopServices::openUrl(QUrl(appleAdsAddress));
}

// accept() and reject() both end here. The flag is needed besides the QPointer in
// connectAccount(), because a closed dialog is deleted later, not at once, and can still exist
// when the check returns. It is set before the base call so that code reacting to the close
// already finds it.
void ASASetupWizard::done(int result)
{
    m_closed = true;
    QDialog::done(result);
}

// Derives the whole view from the members, so it can be called after any change and in any state.
// A handler that changes a member and skips it leaves the old view standing.
void ASASetupWizard::refresh()
{
    m_pages->setCurrentIndex(m_step);
    m_stepLabel->setSourceText(stepText(m_step));
    m_indicator->setStep(m_step);
    m_back->setEnabled(m_step > 0 && !m_isConnecting);
    // An empty m_copied compares unequal to either target, so both buttons then show their normal
    // text.
    if (m_copied == CopyTarget::assistant)
        m_assistant->setLabel(QStringLiteral("Copied"), QStringLiteral("checkmark"), PaletteRole::good);
    else
        m_assistant->setLabel(QStringLiteral("Copy for an assistant"), QStringLiteral("doc.on.doc"), PaletteRole::secondary);
    m_keyStep->setCopied(m_copied == CopyTarget::publicKey);
    // At most two lines in the footer; the whole message is in the tool tip.
    const QString error = m_connectError.value_or(QString());
    // A message that fits comes back unchanged and gets no tool tip; a shortened one differs from
    // the original, and the tool tip then holds it in full.
    const QString shown = elidedToLines(m_error->font(), error, errorWidth, 2);
    m_error->setSourceText(shown);
    m_error->setToolTip(shown == error ? QString() : error);
    m_error->setVisible(m_connectError.has_value());
    if (m_step < 3) {
        m_primary->setText(QStringLiteral("Continue"));
        // Steps 0 and 1 can always be left; step 2 waits for the key. Keep this in line with
        // goForward(), or the button would be enabled and do nothing.
        m_primary->setEnabled(m_step < 2 || !publicKeyPEM().isEmpty());
    } else {
        m_primary->setText(m_isConnecting ? QStringLiteral("Connecting…") : QStringLiteral("Connect"));
        // Tests the ids but not the key, since goForward() lets nobody reach step 3 without one.
        m_primary->setEnabled(m_parsed.has_value() && !m_isConnecting);
    }
    // The texts differ in width, "Connect" against "Connecting…", so the footer's layout has to
    // ask for the size again.
    m_primary->updateGeometry();
    m_idStep->setParsed(m_parsed);
}

} // namespace Velmora::Views
