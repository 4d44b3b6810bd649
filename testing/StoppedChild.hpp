#pragma once

// A child process a test stops at a point of its choosing: the child runs a
// body that writes one byte to `ready` where it is to stop and then waits to
// be killed; the test goes on once that byte has arrived.

#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace orra::testing {

// In the child: waits until it is killed.
[[noreturn]] inline void waitToBeKilled() {
    for (;;) ::pause();
}

struct StoppedChild {
    pid_t pid = -1; // -1 when the fork failed or the child ended without writing
    char said = 0;  // the byte the child wrote
};

// Forks a child that runs `body(ready)`; a body that returns ends the child
// with status 1. Returns once the child wrote a byte to `ready`, or ended.
inline StoppedChild forkStoppedChild(const std::function<void(int ready)>& body) {
    int ready[2];
    if (::pipe(ready) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        body(ready[1]);
        ::_exit(1);
    }
    ::close(ready[1]);
    StoppedChild child;
    if (pid > 0 && ::read(ready[0], &child.said, 1) == 1) child.pid = pid;
    ::close(ready[0]);
    return child;
}

} // namespace orra::testing
