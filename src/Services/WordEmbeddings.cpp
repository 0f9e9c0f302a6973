/*
 * Keeps one process-wide provider behind a mutex and calls it for each request for the embedding.
 */
#include "Services/WordEmbeddings.h"

#include <mutex>

namespace Velmora::Services {

namespace {

std::mutex &providerMutex()
{
    static std::mutex mutex;
    return mutex;
}

WordEmbeddings::Provider &installedProvider()
{
    static WordEmbeddings::Provider provider;
    return provider;
}

} // namespace

std::shared_ptr<WordEmbedding> WordEmbeddings::english()
{
    Provider provider;
    {
        // Only the copy needs the lock; the provider runs after it and may itself install another
        // without deadlock.
        std::lock_guard lock(providerMutex());
        provider = installedProvider();
    }
    return provider ? provider() : nullptr;
}

void WordEmbeddings::setEnglishProvider(Provider provider)
{
    std::lock_guard lock(providerMutex());
    installedProvider() = std::move(provider);
}

} // namespace Velmora::Services
