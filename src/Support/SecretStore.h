#pragma once

#include <QString>
#include <optional>

namespace Velmora::Support {

// Where secrets live. The application uses the desktop keyring; tests use an in-memory store.
class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The stored text of the account, or none when there is no item or it cannot be read.
    virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
    // Stores the text, replacing an existing item. On failure returns false and fills `error`.
    virtual bool write(const QString &service, const QString &account, const QString &text, QString *error) = 0;
    // Removes the item; a missing item is not an error.
    virtual void remove(const QString &service, const QString &account) = 0;
};

} // namespace Velmora::Support
