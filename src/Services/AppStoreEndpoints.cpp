/*
 * Builds the three base addresses, passing Support::baseUrl the name of an environment variable
 * and the public Apple address for each of the three.
 */
#include "Services/AppStoreEndpoints.h"

#include "Support/BaseUrl.h"

namespace Velmora::Services {

AppStoreEndpoints AppStoreEndpoints::fromEnvironment()
{
    return {Support::baseUrl("VELMORA_ITUNES_URL", QStringLiteral("https://itunes.apple.com")),
            Support::baseUrl("VELMORA_HINTS_URL", QStringLiteral("https://search.itunes.apple.com")),
            Support::baseUrl("VELMORA_APPS_URL", QStringLiteral("https://apps.apple.com"))};
}

} // namespace Velmora::Services
