#pragma once

#include <QTemporaryDir>

#include <memory>

namespace Velmora::SearchAds {
class ASAStore;
}
namespace Velmora::Support {
class InMemorySecretStore;
}

namespace Velmora::Views::Testing {

// An Apple Ads connection store for the screens' tests, on temporary settings and an in-memory
// keyring, its API at a closed local port: switched on or off, with complete credentials or with
// the key id missing. Switched on and complete it is connected from the start, as at launch; a
// connect() then fails, since nothing answers.
class TestAppleAds final
{
public:
    TestAppleAds(bool enabled, bool complete);
    ~TestAppleAds();
    TestAppleAds(const TestAppleAds &) = delete;
    TestAppleAds &operator=(const TestAppleAds &) = delete;

    SearchAds::ASAStore &store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<Support::InMemorySecretStore> m_secrets;
    std::unique_ptr<SearchAds::ASAStore> m_store;
};

} // namespace Velmora::Views::Testing
