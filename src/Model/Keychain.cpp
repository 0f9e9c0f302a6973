/*
 * Forwards reads, writes and removals of secrets to one process-wide store, which is created on
 * first use and can be swapped at runtime. The mutex guards the choice of the store, not the calls
 * made on it.
 */
#include "Model/Keychain.h"

#include "Model/LibsecretStore.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

namespace Velmora::Model {

namespace {

QMutex storeMutex;
std::shared_ptr<Support::SecretStore> currentStore;

} // namespace

std::shared_ptr<Support::SecretStore> Keychain::store()
{
    QMutexLocker lock(&storeMutex);
    // An empty pointer counts as "not chosen yet", which is how setStore(nullptr) brings the
    // keyring back.
    if (!currentStore)
        currentStore = std::make_shared<LibsecretStore>();
    // The copy is made under the lock, so a caller's store stays alive even if setStore replaces
    // it meanwhile.
    return currentStore;
}

void Keychain::setStore(std::shared_ptr<Support::SecretStore> store)
{
    QMutexLocker lock(&storeMutex);
    currentStore = std::move(store);
}

std::optional<QString> Keychain::read(const QString &account)
{
    return store()->read(service, account);
}

bool Keychain::write(const QString &text, const QString &account, QString *reason)
{
    QString error;
    if (store()->write(service, account, text, &error))
        return true;
    if (error.isEmpty())
        error = QStringLiteral("status -1: unknown error");
    // The line names the account and the keyring's status only, never the text.
    qWarning().noquote() << QStringLiteral("Keychain write failed for %1: %2").arg(account, error);
    if (reason)
        *reason = error;
    return false;
}

void Keychain::deleteItem(const QString &account)
{
    store()->remove(service, account);
}

} // namespace Velmora::Model
