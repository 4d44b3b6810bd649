#pragma once

// A road of the window (a quit, a leave) that must wait for work of another
// thread to end (the writer's writes, a worker's save) waits here: the
// blocking wait runs on a thread of its own while the window's thread goes on
// with its events, so the window repaints and answers the system meanwhile.
// The user's input is held back until the wait is over, so nothing the window
// is asked to do starts in the middle of the road that waits; work posted to
// the thread (a write's outcome taken in) runs as it comes.
//
// Where there is no event loop to run (no application, or another thread
// than the application's), or no thread can start, the wait runs on the
// calling thread as it is.

#include <functional>

namespace orra {

// Returns once `wait` (which blocks until what it waits for has ended) has
// returned. `ended`, when given, says whether it has ended already: then
// nothing is waited for and no event runs.
void waitOffThisThread(const std::function<void()>& wait, const std::function<bool()>& ended = {});

} // namespace orra
