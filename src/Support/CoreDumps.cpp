/*
 * Clears the process's dumpable flag and reports whether the kernel agreed.
 */
#include "Support/CoreDumps.h"

#include <sys/prctl.h>

namespace Velmora::Support {

bool keepSecretsOutOfCoreDumps()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace Velmora::Support
