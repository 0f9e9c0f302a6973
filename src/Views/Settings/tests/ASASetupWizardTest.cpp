#include "ASASetupFixture.h"

#include "SearchAds/ASASigningKey.h"
#include "Views/Settings/ASAIdStep.h"
#include "Views/Settings/ASAKeyStep.h"
#include "Views/Settings/ASASetupWizard.h"
#include "Views/Settings/ASASymbolButton.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsIconButton.h"
#include "Views/Settings/SettingsLabel.h"
#include "Views/Settings/SettingsStatusNote.h"
#include "Views/Settings/SettingsTextArea.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using Support::FakeReply;
using Support::syncWait;
using State = SearchAds::ASAStore::ConnectionState;
using Target = ASASetupWizard::CopyTarget;

namespace {

class ASASetupWizardTest : public ASASetupFixture
{
protected:
    ASASetupWizard &openWizard()
    {
        auto *made = new ASASetupWizard(stores());
        made->show();
        wizard = made;
        return *made;
    }
    // Through the first two steps to the key step, a pair generated, on to the ids, pasted.
    void walkToConnect(ASASetupWizard &sheet, const QString &ids)
    {
        sheet.goForward();
        sheet.goForward();
        sheet.keyStep()->generateKeyPair();
        sheet.goForward();
        sheet.idStep()->editor()->setPlainText(ids);
    }
    QStringList helpLines() const { return wizard->helpRequest().split(u'\n'); }

    QPointer<ASASetupWizard> wizard;
};

} // namespace

TEST_F(ASASetupWizardTest, EveryPresentationStartsOnStepOneAndStepsKeepWhatWasDone)
{
    ASASetupWizard &sheet = openWizard();
    EXPECT_EQ(sheet.size(), QSize(680, 560));
    EXPECT_EQ(sheet.stepLabel()->sourceText(), QStringLiteral("Step 1 of 4"));
    EXPECT_EQ(sheet.indicator()->capsuleRect(0).width(), 28);
    EXPECT_EQ(sheet.indicator()->capsuleRect(1).width(), 10);
    EXPECT_FALSE(sheet.backButton()->isEnabled());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Continue"));
    EXPECT_TRUE(sheet.primaryButton()->isDefault());
    EXPECT_EQ(sheet.closeButton()->toolTip(), QStringLiteral("Close setup. Nothing is saved until you connect."));

    // Return presses Continue.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.step(), 1);
    EXPECT_EQ(sheet.stepLabel()->sourceText(), QStringLiteral("Step 2 of 4"));
    sheet.goForward();
    EXPECT_FALSE(sheet.primaryButton()->isEnabled()) << "no key pair yet";
    sheet.goForward();
    EXPECT_EQ(sheet.step(), 2);
    sheet.keyStep()->generateKeyPair();
    const QString publicKey = sheet.publicKeyPEM();
    EXPECT_TRUE(publicKey.startsWith(QLatin1String("-----BEGIN PUBLIC KEY-----")));
    EXPECT_EQ(sheet.keyStep()->publicKeyView()->toPlainText(), publicKey);
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    sheet.goForward();
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Connect"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled()) << "no ids yet";
    sheet.idStep()->editor()->setPlainText(appleBlock());
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
    EXPECT_EQ(sheet.idStep()->shownValue(0), clientId);
    EXPECT_EQ(sheet.idStep()->shownValue(2), keyId);

    sheet.goBack();
    EXPECT_EQ(sheet.keyStep()->state(), ASAKeyStep::State::publicKey);
    EXPECT_EQ(sheet.publicKeyPEM(), publicKey) << "nothing regenerated";
    sheet.goForward();
    EXPECT_EQ(sheet.idStep()->pastedText(), appleBlock());
    EXPECT_TRUE(sheet.parsed());
    EXPECT_EQ(secrets->writeCount(), 0) << "a generated key is only a candidate";
    EXPECT_FALSE(defaults->contains(SearchAds::ASAStore::clientIdKey));

    // Whitespace alone shows the hint; an empty editor shows nothing.
    sheet.idStep()->editor()->setPlainText(QStringLiteral("  "));
    EXPECT_FALSE(sheet.parsed());
    EXPECT_FALSE(sheet.idStep()->hint()->isHidden());
    sheet.idStep()->editor()->clear();
    EXPECT_TRUE(sheet.idStep()->hint()->isHidden());
    EXPECT_TRUE(sheet.idStep()->rows()->isHidden());

    // Escape closes at any step.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(ASASetupWizardTest, AWizardThatConnectsKeepsKeyIdsAndSwitchAndCloses)
{
    SearchAds::ASAStore &connection = makeConnection();
    ads.routeAccounts({{301, 12}});
    ASASetupWizard &sheet = openWizard();
    walkToConnect(sheet, appleBlock());
    const QString publicKey = sheet.publicKeyPEM();
    QCoro::Task<> connecting = sheet.connectAccount();
    EXPECT_TRUE(sheet.isConnecting());
    EXPECT_EQ(sheet.primaryButton()->text(), QStringLiteral("Connecting…"));
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());
    EXPECT_FALSE(sheet.backButton()->isEnabled());
    syncWait(std::move(connecting));

    EXPECT_FALSE(wizard && wizard->isVisible()) << "the sheet closes";
    EXPECT_TRUE(connection.enabled());
    EXPECT_EQ(connection.state(), State::connected());
    EXPECT_EQ(connection.credentials().clientId, clientId);
    EXPECT_EQ(connection.credentials().teamId, teamId);
    EXPECT_EQ(connection.credentials().keyId, keyId);
    EXPECT_EQ(connection.orgId(), 12);
    const auto stored = secrets->read(Model::Keychain::service, SearchAds::ASAStore::privateKeyAccount);
    ASSERT_TRUE(stored);
    const auto storedPair = SearchAds::importPrivateKey(*stored);
    ASSERT_TRUE(storedPair);
    EXPECT_EQ(storedPair->publicKeyPEM, publicKey) << "the keyring holds the half of the key shown";
    const std::pair<QString, Model::AnalyticsProperties> started{
        QStringLiteral("asa_connect_started"), Model::AnalyticsProperties{{QStringLiteral("source"), QStringLiteral("wizard")}}};
    EXPECT_TRUE(events.contains(started));
}

TEST_F(ASASetupWizardTest, OutcomesOfConnectFollowTheStore)
{
    SearchAds::ASAStore &connection = workingConnection();
    ASSERT_EQ(connection.state(), State::connected());
    EXPECT_EQ(ASASetupWizard::connectOutcome(std::nullopt, connection), std::nullopt) << "connected";
    EXPECT_EQ(ASASetupWizard::connectOutcome(QStringLiteral("refused"), connection), QStringLiteral("refused"));

    ads.routeAccounts({});
    syncWait(connection.connect());
    EXPECT_EQ(ASASetupWizard::connectOutcome(std::nullopt, connection), SearchAds::ASAStore::noAccountText) << "failed";

    connection.setEnabled(false);
    connection.setEnabled(true);
    connection.setKeyId(QString());
    connection.setEnabled(false);
    connection.setEnabled(true);
    ASSERT_EQ(connection.state(), State::disconnected());
    EXPECT_EQ(ASASetupWizard::connectOutcome(std::nullopt, connection), ASASetupWizard::couldNotConnectText)
        << "disconnected";

    connection.setKeyId(keyId);
    connection.setEnabled(false);
    connection.setEnabled(true);
    ASSERT_EQ(connection.state(), State::connected());
    connection.setKeyId(QStringLiteral(" "));
    ASSERT_EQ(connection.state(), State::connected());
    EXPECT_EQ(ASASetupWizard::connectOutcome(std::nullopt, connection), ASASetupWizard::couldNotConnectText)
        << "connected but incomplete";
}

TEST_F(ASASetupWizardTest, ANewPairThatIsClosedOrFailsLeavesTheWorkingConnectionAsItWas)
{
    workingConnection();
    const Snapshot before = snapshot();
    ASSERT_EQ(before.state, State::connected());

    // Closed after a new pair was made.
    {
        ASASetupWizard &sheet = openWizard();
        walkToConnect(sheet, appleBlock());
        sheet.closeButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(wizard);
        EXPECT_EQ(snapshot(), before);
    }
    // Connect refused by Apple: the message in the footer, nothing kept.
    const QByteArray refusal = R"({"error":"invalid_client"})";
    ads.server.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(refusal, 401));
    {
        ASASetupWizard &sheet = openWizard();
        walkToConnect(sheet, appleBlock());
        syncWait(sheet.connectAccount());
        const QString message = QStringLiteral("Authorization failed: ") + QString::fromLatin1(refusal);
        EXPECT_EQ(sheet.connectError(), message);
        EXPECT_EQ(sheet.errorLabel()->sourceText(), message);
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_TRUE(sheet.primaryButton()->isEnabled());
        EXPECT_TRUE(sheet.backButton()->isEnabled());
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(helpLines().at(25), QStringLiteral("- Connection state: failed: ") + message);
        EXPECT_EQ(helpLines().at(26), QStringLiteral("- Last error: ") + message);
        // An edit clears the error; the help request still tells how the attempt ended.
        sheet.idStep()->editor()->appendPlainText(QStringLiteral(" "));
        EXPECT_FALSE(sheet.connectError());
        EXPECT_TRUE(sheet.errorLabel()->isHidden());
        EXPECT_EQ(helpLines().at(26), QStringLiteral("- Last error: none"));
        EXPECT_EQ(helpLines().at(25), QStringLiteral("- Connection state: failed: ") + message);
        sheet.reject();
    }
    // The keyring refuses the new key after Apple accepted it.
    ads.server.route("POST", QStringLiteral("/auth/oauth2/token"),
                     FakeReply::json(SearchAds::Testing::tokenAnswer(QStringLiteral("access-token-again"))));
    ads.routeAccounts({{301, 12}});
    secrets->setFailWrites(true, QStringLiteral("status 2: The collection is locked"));
    {
        ASASetupWizard &sheet = openWizard();
        walkToConnect(sheet, appleBlock());
        syncWait(sheet.connectAccount());
        EXPECT_EQ(sheet.connectError(), QStringLiteral("The private key could not be saved in the keyring (status 2: "
                                                       "The collection is locked). Nothing was changed."));
        secrets->setFailWrites(false);
        EXPECT_EQ(snapshot(), before);
        sheet.reject();
    }
    // Closed while connecting: the attempt ends in the background and keeps nothing.
    {
        ASASetupWizard &sheet = openWizard();
        walkToConnect(sheet, appleBlock());
        QCoro::Task<> connecting = sheet.connectAccount();
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(wizard);
        syncWait(std::move(connecting));
        EXPECT_EQ(snapshot(), before);
    }
}

// A refusal too long for the footer is cut to two lines at the width the footer gives it, and the
// whole message is in the tool tip; a short one reads whole.
TEST_F(ASASetupWizardTest, AConnectErrorIsHeldToTwoLinesOfTheFooterAsShown)
{
    const QByteArray longRefusal = R"({"error":"invalid_client","error_description":"The client id, team id and key )"
                                   R"(id do not belong to one API user, or that user has not accepted its invitation."})";
    for (const QByteArray &refusal : {longRefusal, QByteArray(R"({"error":"invalid_client"})")}) {
        ads.server.route("POST", QStringLiteral("/auth/oauth2/token"), FakeReply::json(refusal, 401));
        ASASetupWizard &sheet = openWizard();
        walkToConnect(sheet, appleBlock());
        syncWait(sheet.connectAccount());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const SettingsLabel *label = sheet.errorLabel();
        ASSERT_TRUE(label->isVisible()) << refusal.toStdString();
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->width() << " px wide: " << label->text().toStdString();
        const QString message = QStringLiteral("Authorization failed: ") + QString::fromLatin1(refusal);
        EXPECT_EQ(label->toolTip().isEmpty(), refusal != longRefusal) << label->toolTip().toStdString();
        if (refusal != longRefusal) {
            EXPECT_EQ(label->sourceText(), message);
        }
        sheet.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ASASetupWizardTest, APastedPrivateKeyIsImportedThenClearedAndARefusalIsNamed)
{
    ASASetupWizard &sheet = openWizard();
    sheet.goForward();
    sheet.goForward();
    ASAKeyStep &keys = *sheet.keyStep();
    EXPECT_EQ(keys.state(), ASAKeyStep::State::choice);
    keys.havePairButton()->click();
    EXPECT_EQ(keys.state(), ASAKeyStep::State::pasteForm);
    EXPECT_FALSE(keys.useKeyButton()->isEnabled());
    keys.pasteArea()->editor()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(keys.useKeyButton()->isEnabled()) << "whitespace cannot be submitted";

    // The public half: refused with its message, the text kept.
    const SearchAds::ASAKeyPair other = SearchAds::generateKeyPair();
    keys.pasteArea()->editor()->setPlainText(other.publicKeyPEM);
    keys.useKeyButton()->click();
    EXPECT_EQ(keys.state(), ASAKeyStep::State::pasteForm);
    EXPECT_TRUE(keys.keyImportError()->startsWith(QLatin1String("That is the public key.")));
    EXPECT_FALSE(keys.importNote()->isHidden());
    EXPECT_EQ(keys.importNote()->kind(), SettingsStatusNote::Kind::failure);
    EXPECT_EQ(keys.pasteArea()->text(), other.publicKeyPEM);
    EXPECT_FALSE(sheet.primaryButton()->isEnabled());

    // "Generate one instead" empties the form.
    keys.generateInsteadButton()->click();
    EXPECT_EQ(keys.state(), ASAKeyStep::State::choice);
    EXPECT_FALSE(keys.keyImportError());
    keys.choosePaste();
    EXPECT_TRUE(keys.pasteArea()->text().isEmpty());
    EXPECT_TRUE(keys.importNote()->isHidden());

    // A SEC 1 key typed in: imported, then gone from the form and its undo history.
    const QString sec1 = SearchAds::Testing::makePrivateKeyPem(SearchAds::Testing::KeyForm::sec1);
    keys.pasteArea()->editor()->setFocus();
    const qsizetype firstLine = sec1.indexOf(u'\n');
    QTest::keyClicks(keys.pasteArea()->editor(), sec1.left(firstLine));
    keys.pasteArea()->editor()->insertPlainText(sec1.mid(firstLine));
    ASSERT_EQ(keys.pasteArea()->text(), sec1);
    keys.useKeyButton()->click();
    EXPECT_EQ(keys.state(), ASAKeyStep::State::publicKey);
    EXPECT_EQ(sheet.publicKeyPEM(), SearchAds::importPrivateKey(sec1)->publicKeyPEM);
    EXPECT_TRUE(keys.keyPair()->privateKeyPEM.startsWith(QLatin1String("-----BEGIN PRIVATE KEY-----")));
    EXPECT_TRUE(keys.pasteArea()->text().isEmpty());
    EXPECT_FALSE(keys.pasteArea()->editor()->document()->isUndoAvailable());
    EXPECT_EQ(secrets->writeCount(), 0) << "kept only when Connect succeeds";
    EXPECT_TRUE(sheet.primaryButton()->isEnabled());
}

TEST_F(ASASetupWizardTest, CopiesConfirmForTwoSecondsFromTheLastCopyAndNeverCarryTheKey)
{
    ASASetupWizard &sheet = openWizard();
    sheet.assistantButton()->click();
    EXPECT_EQ(sheet.copied(), Target::assistant);
    EXPECT_EQ(sheet.assistantButton()->text(), QStringLiteral("Copied"));
    EXPECT_EQ(sheet.assistantButton()->symbol(), QStringLiteral("checkmark"));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QLatin1String("I am on step 1 of 4 of the app's setup")));
    const std::pair<QString, Model::AnalyticsProperties> copyEvent{
        QStringLiteral("asa_setup_copied_for_llm"), Model::AnalyticsProperties{{QStringLiteral("step"), qint64(0)}}};
    ASSERT_FALSE(events.isEmpty());
    EXPECT_TRUE(events.last() == copyEvent);
    EXPECT_EQ(sheet.copyResetTimer()->interval(), 2000);
    sheet.assistantButton()->click();
    EXPECT_TRUE(sheet.copyResetTimer()->isActive()) << "the second copy starts the two seconds again";

    sheet.goForward();
    sheet.goForward();
    sheet.keyStep()->generateKeyPair();
    sheet.keyStep()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), sheet.publicKeyPEM());
    EXPECT_EQ(sheet.copied(), Target::publicKey);
    EXPECT_EQ(sheet.keyStep()->copyButton()->text(), QStringLiteral("Copied to clipboard"));
    EXPECT_TRUE(sheet.keyStep()->copyButton()->tint().isRole(PaletteRole::good));
    EXPECT_EQ(sheet.assistantButton()->text(), QStringLiteral("Copy for an assistant")) << "one confirmation at a time";
    sheet.endCopyConfirmation();
    EXPECT_FALSE(sheet.copied());
    EXPECT_EQ(sheet.keyStep()->copyButton()->text(), QStringLiteral("Copy public key"));

    sheet.goForward();
    sheet.idStep()->editor()->setPlainText(appleBlock());
    sheet.assistantButton()->click();
    const QString help = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(help.contains(QLatin1String("- Key pair generated in the app: yes")));
    EXPECT_TRUE(help.contains(QStringLiteral("- Client ID detected: SEARCHADS.aaaaaaaa-…")));
    const QString body = sheet.keyStep()->keyPair()->privateKeyPEM.split(u'\n').at(1);
    EXPECT_FALSE(help.contains(body));
    EXPECT_FALSE(help.contains(keyId));
}

TEST_F(ASASetupWizardTest, TabReachesEveryControlOfEachStep)
{
    ASASetupWizard &sheet = openWizard();
    // What Tab stops on: the focus chain's visible, enabled controls that take Tab focus.
    const auto reached = [&sheet] {
        QSet<QWidget *> stops;
        QWidget *widget = &sheet;
        while ((widget = widget->nextInFocusChain()) != &sheet) {
            if (widget->isVisibleTo(&sheet) && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus))
                stops.insert(widget);
        }
        return stops;
    };
    QSet<QWidget *> seen = reached();
    for (QWidget *control : {static_cast<QWidget *>(sheet.closeButton()), static_cast<QWidget *>(sheet.assistantButton()),
                             static_cast<QWidget *>(sheet.primaryButton())})
        EXPECT_TRUE(seen.contains(control)) << control->metaObject()->className();
    sheet.goForward();
    sheet.goForward();
    seen = reached();
    EXPECT_TRUE(seen.contains(sheet.keyStep()->generateButton()));
    EXPECT_TRUE(seen.contains(sheet.keyStep()->havePairButton()));
    EXPECT_TRUE(seen.contains(sheet.backButton()));
    sheet.keyStep()->choosePaste();
    seen = reached();
    EXPECT_TRUE(seen.contains(sheet.keyStep()->pasteArea()->editor()));
    EXPECT_TRUE(seen.contains(sheet.keyStep()->generateInsteadButton()));
    sheet.keyStep()->generateKeyPair();
    seen = reached();
    EXPECT_TRUE(seen.contains(sheet.keyStep()->copyButton()));
    EXPECT_TRUE(seen.contains(sheet.keyStep()->openConsoleButton()));
    EXPECT_TRUE(seen.contains(sheet.keyStep()->publicKeyView()));
    sheet.goForward();
    seen = reached();
    EXPECT_TRUE(seen.contains(sheet.idStep()->editor()));
    EXPECT_TRUE(sheet.idStep()->editor()->tabChangesFocus()) << "Tab leaves the editor instead of typing a tab";
}

// The key step's choice is two buttons: it does not scroll because the paste form beside it in the
// step's stack is taller. The paste form, shown, still scrolls if it needs to.
TEST_F(ASASetupWizardTest, TheKeyStepsChoiceNeedsNoScrollingThatItsHiddenPasteFormWould)
{
    ASASetupWizard &sheet = openWizard();
    sheet.goForward();
    sheet.goForward();
    ASSERT_EQ(sheet.step(), 2);
    auto *area = qobject_cast<QScrollArea *>(sheet.page(2)->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0) << "the choice scrolls by "
                                                       << area->verticalScrollBar()->maximum() << " px";
    const int choiceHeight = sheet.page(2)->sizeHint().height();
    sheet.keyStep()->choosePaste();
    QCoreApplication::processEvents();
    EXPECT_GT(sheet.page(2)->sizeHint().height(), choiceHeight) << "the paste form is given its own height";
}
