#pragma once

// A thread that cannot start while the program starts. The toolkit starts
// threads of its own while the program starts (the session bus's, the X
// connection's event reader) and then waits for them; one that fails to start
// (no address space for its stack: ulimit -v, or memory gone) is only logged,
// and the wait never ends: a black window, or none, that cannot be quit. While
// the guard watches, such a failure ends the program at once with a sentence on
// standard error and exit status 1; so does one of the program's own workers
// (vantrel::WorkerStartError), or an allocation that fails, through
// startupFailure().

#include <string>

namespace orra::StartupThreadGuard {

// The sentence said when the start fails for want of memory.
std::string startupFailure();

// Watches the toolkit's messages from now until started().
void watch();
// Starts every thread of the toolkit's shared pool now, while the guard
// watches, and keeps them for the program's life. The toolkit's painting
// splits large image conversions and scalings across that pool and waits for
// the pieces; a pool thread that could not start later (a limit on the
// threads reached once a project's work runs) left the window waiting for good.
// A pool that never has to start a thread after the start is never waited for
// in vain. Call after the application object exists.
void startSharedPool();
// The start is over: the toolkit's messages pass as before.
void started();

} // namespace orra::StartupThreadGuard
