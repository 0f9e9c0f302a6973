// The release feed the update check downloads: what it decodes is a release version and an https
// page with a host, and a version always compares equal to itself.
#include "App/UpdateFeed.h"

#include "FuzzSupport.h"

#include <cstdlib>

using namespace Velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const auto release = App::decodeUpdateFeed(Fuzz::bytes(data, size), &error);
    if (!release) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (!App::isReleaseVersion(release->version) || release->releasePage.scheme() != QLatin1String("https")
        || release->releasePage.host().isEmpty()
        || App::compareReleaseVersions(release->version, release->version) != 0)
        std::abort();
    App::compareReleaseVersions(release->version, QStringLiteral("1.4.0.2"));
    App::isAcceptableFeedUrl(release->releasePage);
    return 0;
}
