#pragma once

#include "Support/SecretStore.h"

#include <QString>

#include <memory>
#include <optional>

namespace Velmora::Model {

// Secrets of the application (API keys, the Apple Ads private key, the device key), kept in the desktop
// keyring under one service. Synchronous and callable from any thread. Secrets are never logged.
class Keychain final
{
public:
    static inline const QString service = QStringLiteral("velmora.mac.secrets");

    // The stored text as written (no trimming), or none when there is no item or it cannot be read.
    static std::optional<QString> read(const QString &account);
    // Stores the text, replacing an existing item. On failure prints "Keychain write failed for …"
    // naming the account, the status code and the system's message, hands the same reason (never
    // the text) to `reason` when given, and returns false.
    static bool write(const QString &text, const QString &account, QString *reason = nullptr);
    // Removes the item; a missing item is no error.
    static void deleteItem(const QString &account);

    // Replaces the backing store (tests use Support::InMemorySecretStore); nullptr restores the keyring.
    static void setStore(std::shared_ptr<Support::SecretStore> store);
    static std::shared_ptr<Support::SecretStore> store();

    Keychain() = delete;
};

} // namespace Velmora::Model
