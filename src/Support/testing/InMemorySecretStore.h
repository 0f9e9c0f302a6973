#pragma once

#include "Support/SecretStore.h"

#include <QHash>
#include <QMutex>

namespace Velmora::Support {

// A SecretStore in memory for tests; can be told to fail writes.
class InMemorySecretStore final : public SecretStore
{
public:
    std::optional<QString> read(const QString &service, const QString &account) override;
    bool write(const QString &service, const QString &account, const QString &text, QString *error) override;
    void remove(const QString &service, const QString &account) override;

    // While on, write() stores nothing, returns false and reports `error`.
    void setFailWrites(bool fail, const QString &error = QStringLiteral("Simulated keyring failure"));
    // Items held now.
    int count() const;
    int writeCount() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_items;
    bool m_failWrites = false;
    QString m_writeError;
    int m_writes = 0;
};

} // namespace Velmora::Support
