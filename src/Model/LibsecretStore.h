#pragma once

#include "Support/SecretStore.h"

#include <QByteArrayView>

namespace Velmora::Model {

// The desktop keyring (Secret Service over D-Bus) through libsecret's synchronous calls, items keyed by
// the attributes {service, account}. Without a reachable session bus it fails at once instead of trying
// to launch one: reads give none and writes fail. There is deliberately no plain-file fallback.
class LibsecretStore final : public Support::SecretStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override;
    bool write(const QString &service, const QString &account, const QString &text, QString *error) override;
    void remove(const QString &service, const QString &account) override;

    // The item's bytes as text; none when they are not valid UTF-8 (such an item counts as unreadable).
    static std::optional<QString> decodeSecret(QByteArrayView bytes);
};

} // namespace Velmora::Model
