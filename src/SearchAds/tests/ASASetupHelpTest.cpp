#include "SearchAds/ASASetupHelp.h"

#include <gtest/gtest.h>

using namespace Velmora::SearchAds;
using State = ASAStore::ConnectionState;

namespace {

const ParsedCredentials parsed{QStringLiteral("SEARCHADS.aaaaaaaa-1111-2222-3333-444444444444"),
                               QStringLiteral("SEARCHADS.bbbbbbbb-5555-6666-7777-888888888888"),
                               QStringLiteral("cccccccc-9999-aaaa-bbbb-cccccccccccc")};

} // namespace

TEST(ASASetupHelpTest, TheHelpRequestTellsWhereTheUserIsAndNothingSecret)
{
    const QString expected = QStringLiteral(R"(# Helping me connect Apple Ads to Velmora (Linux app)

I am connecting an Apple Ads account so Velmora can read Apple's
published search term popularity through the Apple Ads Platform API v1.
I am on step 4 of 4 of the app's setup
assistant. Please walk me through what to do next, in plain steps.

## What Apple requires
1. An Account Admin invites a SEPARATE Apple ID as an API user in
   Apple Ads > Account Settings > User Management, with one of the API
   roles (API Account Manager, API Account Read Only, or the Limited
   Access API roles). It cannot be the Apple ID already on the account.
2. That invited user accepts the emailed invitation and signs in. The
   API tab does not appear until then.
3. Signed in as that user: Account Settings > API, create a client and
   upload a public key (Velmora generates the key pair for me).
4. Apple then shows a Client ID, a Team ID (both look like
   `SEARCHADS.<uuid>`) and a Key ID (a bare uuid), which go back into
   Velmora.

## Where I am
- Key pair generated in the app: yes
- Client ID detected: SEARCHADS.aaaaaaaa-…
- Team ID detected: SEARCHADS.bbbbbbbb-…
- Key ID detected: cccccccc…
- Connection state: failed: Authorization failed: invalid_client
- Last error: Authorization failed: invalid_client

## Reference
- https://developer.apple.com/documentation/apple-ads-platform-api
- https://ads.apple.com/app-store/help/campaigns/0022-use-the-apple-ads-platform-api

My private key is NOT included here and must never be shared.)");
    const QString message = QStringLiteral("Authorization failed: invalid_client");
    EXPECT_EQ(setupHelpRequest({3, true, parsed, State::failed(message), message}), expected);

    // The first page, nothing yet: no key, no ids, the store's own state, no error.
    const QString first = setupHelpRequest({0, false, std::nullopt, State::disconnected(), std::nullopt});
    const QStringList lines = first.split(u'\n');
    ASSERT_EQ(lines.size(), 33);
    EXPECT_FALSE(first.endsWith(u'\n'));
    EXPECT_EQ(lines.at(4), QStringLiteral("I am on step 1 of 4 of the app's setup"));
    EXPECT_EQ(lines.mid(21, 6),
              QStringList({QStringLiteral("- Key pair generated in the app: no"),
                           QStringLiteral("- Client ID detected: (not set)"), QStringLiteral("- Team ID detected: (not set)"),
                           QStringLiteral("- Key ID detected: (not set)"),
                           QStringLiteral("- Connection state: not connected"), QStringLiteral("- Last error: none")}));
}

TEST(ASASetupHelpTest, IdsAndStatesAreShownShort)
{
    const struct {
        QString id;
        QString shown;
    } ids[] = {
        {QStringLiteral("SEARCHADS.aaaaaaaa-1111"), QStringLiteral("SEARCHADS.aaaaaaaa-…")},
        {QStringLiteral("SEARCHADS.ab"), QStringLiteral("SEARCHADS.ab…")},
        {QStringLiteral("cccccccc-9999"), QStringLiteral("cccccccc…")},
        {QStringLiteral("abc"), QStringLiteral("abc…")},
        {QString(), QStringLiteral("(not set)")},
    };
    for (const auto &c : ids)
        EXPECT_EQ(shownId(ParsedCredentials{c.id, {}, {}}, &ParsedCredentials::clientId), c.shown);
    EXPECT_EQ(shownId(std::nullopt, &ParsedCredentials::keyId), QStringLiteral("(not set)"));

    EXPECT_EQ(connectionStateWord(State::connecting()), QStringLiteral("connecting"));
    EXPECT_EQ(connectionStateWord(State::connected()), QStringLiteral("connected"));
}
