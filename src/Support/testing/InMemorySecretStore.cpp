/*
 * Keeps secrets in a hash under one combined key per service and account. Each public method locks
 * the same mutex for its whole body, so threads see complete changes and a write's failure
 * settings cannot change halfway.
 */
#include "Support/testing/InMemorySecretStore.h"

#include <QMutexLocker>

namespace Velmora::Support {

namespace {
QString itemKey(const QString &service, const QString &account)
{
    // A null character between the parts keeps pairs apart: plain joining would turn "ab" + "c"
    // and "a" + "bc" into the same key.
    return service + QChar(0) + account;
}
} // namespace

std::optional<QString> InMemorySecretStore::read(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_items.constFind(itemKey(service, account));
    if (it == m_items.constEnd())
        return std::nullopt;
    return *it;
}

bool InMemorySecretStore::write(const QString &service, const QString &account, const QString &text, QString *error)
{
    QMutexLocker lock(&m_mutex);
    // Counted before the failure check, so writeCount() includes refused writes.
    ++m_writes;
    if (m_failWrites) {
        if (error)
            *error = m_writeError;
        return false;
    }
    m_items.insert(itemKey(service, account), text);
    return true;
}

void InMemorySecretStore::remove(const QString &service, const QString &account)
{
    QMutexLocker lock(&m_mutex);
    m_items.remove(itemKey(service, account));
}

void InMemorySecretStore::setFailWrites(bool fail, const QString &error)
{
    QMutexLocker lock(&m_mutex);
    m_failWrites = fail;
    m_writeError = error;
}

int InMemorySecretStore::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_items.size());
}

int InMemorySecretStore::writeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_writes;
}

} // namespace Velmora::Support
