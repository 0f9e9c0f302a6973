#include "SearchAds/ASASetupHelp.h"

#include <QStringList>

namespace Velmora::SearchAds {

namespace {

const QString prefix = QStringLiteral("SEARCHADS.");

} // namespace

QString shownId(const std::optional<ParsedCredentials> &parsed, QString ParsedCredentials::*id)
{
    if (!parsed || ((*parsed).*id).isEmpty())
        return QStringLiteral("(not set)");
    const QString &value = (*parsed).*id;
    const qsizetype kept = value.startsWith(prefix) ? prefix.size() + 9 : 8;
    return value.left(kept) + QChar(0x2026);
}

QString connectionStateWord(const ASAStore::ConnectionState &state)
{
    using Kind = ASAStore::ConnectionState::Kind;
    switch (state.kind) {
    case Kind::failed:
        return QStringLiteral("failed: ") + state.message;
    case Kind::disconnected:
        return QStringLiteral("not connected");
    case Kind::connecting:
        return QStringLiteral("connecting");
    case Kind::connected:
        return QStringLiteral("connected");
    }
    return {};
}

QString setupHelpRequest(const ASASetupProgress &progress)
{
    const QStringList lines = {
        QStringLiteral("# Helping me connect Apple Ads to Velmora (Linux app)"),
        QString(),
        QStringLiteral("I am connecting an Apple Ads account so Velmora can read Apple's"),
        QStringLiteral("published search term popularity through the Apple Ads Platform API v1."),
        QStringLiteral("I am on step %1 of %2 of the app's setup").arg(progress.step + 1).arg(setupStepCount),
        QStringLiteral("assistant. Please walk me through what to do next, in plain steps."),
        QString(),
        QStringLiteral("## What Apple requires"),
        QStringLiteral("1. An Account Admin invites a SEPARATE Apple ID as an API user in"),
        QStringLiteral("   Apple Ads > Account Settings > User Management, with one of the API"),
        QStringLiteral("   roles (API Account Manager, API Account Read Only, or the Limited"),
        QStringLiteral("   Access API roles). It cannot be the Apple ID already on the account."),
        QStringLiteral("2. That invited user accepts the emailed invitation and signs in. The"),
        QStringLiteral("   API tab does not appear until then."),
        QStringLiteral("3. Signed in as that user: Account Settings > API, create a client and"),
        QStringLiteral("   upload a public key (Velmora generates the key pair for me)."),
        QStringLiteral("4. Apple then shows a Client ID, a Team ID (both look like"),
        QStringLiteral("   `SEARCHADS.<uuid>`) and a Key ID (a bare uuid), which go back into"),
        QStringLiteral("   Velmora."),
        QString(),
        QStringLiteral("## Where I am"),
        QStringLiteral("- Key pair generated in the app: ") + (progress.keyGenerated ? QStringLiteral("yes") : QStringLiteral("no")),
        QStringLiteral("- Client ID detected: ") + shownId(progress.parsed, &ParsedCredentials::clientId),
        QStringLiteral("- Team ID detected: ") + shownId(progress.parsed, &ParsedCredentials::teamId),
        QStringLiteral("- Key ID detected: ") + shownId(progress.parsed, &ParsedCredentials::keyId),
        QStringLiteral("- Connection state: ") + connectionStateWord(progress.state),
        QStringLiteral("- Last error: ") + progress.lastError.value_or(QStringLiteral("none")),
        QString(),
        QStringLiteral("## Reference"),
        QStringLiteral("- https://developer.apple.com/documentation/apple-ads-platform-api"),
        QStringLiteral("- https://ads.apple.com/app-store/help/campaigns/0022-use-the-apple-ads-platform-api"),
        QString(),
        QStringLiteral("My private key is NOT included here and must never be shared."),
    };
    return lines.join(u'\n');
}

} // namespace Velmora::SearchAds
