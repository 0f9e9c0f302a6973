#include "Support/Allocator.h"

#include <cstdlib> // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Velmora::Support {

void keepLargeBuffersInHeap()
{
#if defined(__GLIBC__)
    // Blocks up to 4 MB come from the heap; up to 32 MB of free heap top is kept before trimming.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
#endif
}

} // namespace Velmora::Support
