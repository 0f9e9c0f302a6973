/*
 * Drives the Apple Ads settings tab through its own widgets and checks that what it shows follows
 * the connection store. The accounts routed on `ads` decide what a connection finds; the tests
 * then change the store or click in the tab and compare labels, sections and stored values. The
 * store has to be made before the tab is opened, since the tab is built from `stores()`.
 */
#include "ASASetupFixture.h"

#include "Views/Settings/ASASettingsTab.h"
#include "Views/Settings/ASASetupWizard.h"
#include "Views/Settings/ASAKeyStep.h"
#include "Views/Settings/ASAWizardParts.h"
#include "Views/Settings/ASAIdStep.h"
#include "Views/Settings/SettingsButton.h"
#include "Views/Settings/SettingsForm.h"
#include "Views/Settings/SettingsLabel.h"

#include <QComboBox>
#include <QPlainTextEdit>

using namespace Velmora;
using namespace Velmora::Views;
using namespace Velmora::Views::Testing;
using Support::syncWait;
using State = SearchAds::ASAStore::ConnectionState;

namespace {

class ASASettingsTabTest : public ASASetupFixture
{
protected:
    // Each call replaces the previous tab, so references obtained from an earlier one must not be
    // used afterwards.
    ASASettingsTab &openTab()
    {
        tab = std::make_unique<ASASettingsTab>(stores());
        tab->resize(560, 440);
        tab->show();
        return *tab;
    }
    // isHidden() reports the row's own state, whereas isVisible() would also depend on its parents
    // being shown.
    bool failureShown() const { return !tab->failureRow()->isHidden(); }

    std::unique_ptr<ASASettingsTab> tab;
};

} // namespace

TEST_F(ASASettingsTabTest, TheLayoutFollowsTheConnection)
{
    SearchAds::ASAStore &connection = makeConnection();
    ASASettingsTab &view = openTab();
    EXPECT_FALSE(view.showsConnected());
    EXPECT_FALSE(failureShown());

    // Off: not connected, and the failure label still follows the state.
    syncWait(connection.connect());
    EXPECT_FALSE(view.showsConnected());
    EXPECT_TRUE(failureShown());
    EXPECT_EQ(view.failureLabel()->sourceText(), SearchAds::ASAStore::turnOnFirstText);

    // Connected with one organisation: no organisation section; the account is that organisation.
    tab.reset();
    // `view` refers to a destroyed tab from here on; the rest of the test uses `connected`.
    workingConnection();
    ASASettingsTab &connected = openTab();
    EXPECT_TRUE(connected.showsConnected());
    EXPECT_EQ(connected.accountLabel()->sourceText(), QStringLiteral("Account 101"));
    EXPECT_TRUE(connected.organisationSection()->isHidden());

    // Connecting again: the not-connected layout without a failure label.
    ads.routeAccounts({{101, 7}, {102, 9}});
    // The task runs at once up to its first suspension, so the connecting state can be checked
    // before syncWait lets it finish.
    QCoro::Task<> reconnecting = asa->connect();
    EXPECT_EQ(asa->state(), State::connecting());
    EXPECT_FALSE(connected.showsConnected());
    EXPECT_FALSE(failureShown());
    syncWait(std::move(reconnecting));

    // Two organisations: the picker lists them; choosing one stores it and renames the account.
    EXPECT_TRUE(connected.showsConnected());
    EXPECT_FALSE(connected.organisationSection()->isHidden());
    QComboBox &picker = *connected.organisationPicker();
    ASSERT_EQ(picker.count(), 2);
    EXPECT_EQ(picker.itemText(1), QStringLiteral("Account 102 (EUR)"));
    EXPECT_EQ(picker.currentIndex(), 0);
    const int requests = ads.server.requests().size();
    // setCurrentIndex does not emit `activated`, which QComboBox keeps for the user's choices, so
    // the test emits it by hand. Index 1 is the routed pair {102, 9}: account 102 in the label, 9
    // as the organisation's id.
    picker.setCurrentIndex(1);
    emit picker.activated(1);
    EXPECT_EQ(asa->orgId(), 9);
    EXPECT_EQ(defaults->intValue(SearchAds::ASAStore::orgIdKey), 9);
    EXPECT_EQ(connected.accountLabel()->sourceText(), QStringLiteral("Account 102"));
    EXPECT_EQ(ads.server.requests().size(), requests) << "nothing reconnects";

    // An organisation none of the list has.
    asa->setOrgId(55);
    EXPECT_EQ(connected.accountLabel()->sourceText(), QStringLiteral("Apple Ads account"));

    // Disconnect asks nothing and forgets the connection.
    connected.disconnectButton()->click();
    EXPECT_FALSE(connected.showsConnected());
    EXPECT_FALSE(asa->enabled());
    EXPECT_TRUE(asa->orgs().isEmpty());
    EXPECT_EQ(secrets->count(), 0);
}

TEST_F(ASASettingsTabTest, SetUpOpensAFreshWizardWhoseConnectionTheTabThenShows)
{
    makeConnection();
    ads.routeAccounts({{301, 12}});
    ASASettingsTab &view = openTab();
    view.setUpButton()->click();
    QPointer<ASASetupWizard> first = view.wizard();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    // Leaves the first step, so that finding step 0 in the next wizard proves a new start.
    first->goForward();
    first->reject();
    // A deferred deletion waits for an event loop, and none is running here; sending those events
    // by hand destroys the wizard, which clears the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    view.setUpButton()->click();
    ASASetupWizard &second = *view.wizard();
    EXPECT_EQ(second.step(), 0) << "every presentation starts again";
    second.goForward();
    second.goForward();
    // The order matters: the key pair is made on its own step before moving on, and the pasted
    // block is in place before connecting.
    second.keyStep()->generateKeyPair();
    second.goForward();
    second.idStep()->editor()->setPlainText(appleBlock());
    syncWait(second.connectAccount());
    EXPECT_TRUE(view.showsConnected());
    EXPECT_EQ(view.accountLabel()->sourceText(), QStringLiteral("Account 301"));

    // "Run Setup Again…" opens the same wizard afresh.
    view.runAgainButton()->click();
    ASSERT_TRUE(view.wizard());
    EXPECT_EQ(view.wizard()->step(), 0);
    // The previous wizard had generated a key pair, so an empty key here shows that nothing was
    // carried over.
    EXPECT_TRUE(view.wizard()->publicKeyPEM().isEmpty());
}
