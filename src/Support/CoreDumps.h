#pragma once

namespace Velmora::Support {

// Call first in main, before any secret is read.
//
// The program holds secrets in memory: the AI providers' API keys (from the keyring or the
// environment) and the Apple Ads private key, in every copy that reading, decoding and sending them
// makes. A core dump of the process (a crash, which crash reporters keep and may send on, or a dump
// forced with gcore) would put them on disk. As key agents do, the process is made not dumpable: the
// kernel writes no core for it, and other processes of the same user can no longer attach to it
// (gcore, gdb -p) nor read its memory or environment under /proc. A debugger that starts the
// program keeps tracing it. False where the system refuses; nothing is changed then.
bool keepSecretsOutOfCoreDumps();

} // namespace Velmora::Support
