#pragma once

// The one way a worker thread hands a call to an object's own thread: Qt's
// queued call. Qt appends it to the receiving thread's posted-event list
// under a lock of Qt's own, which ThreadSanitizer cannot see in a Qt not
// built for it, so two threads posting at once read to the tool as a race
// inside Qt (QArrayData::reallocateUnaligned, through realloc).
//
// The tool names no frame between Qt and the innermost of our functions that
// called into Qt, only that function's caller. So the call goes through two
// functions that are never inlined: every such report then names
// orra::postToThreadOf, which scripts/tsan.supp names, and nothing else of
// ours; a race on a Qt container our own code shares is still reported.

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace orra {

namespace post_to_thread_detail {
template <typename Call>
[[gnu::noinline]] void postThroughQt(QObject* receiver, Call&& call) {
    QMetaObject::invokeMethod(receiver, std::forward<Call>(call), Qt::QueuedConnection);
}
} // namespace post_to_thread_detail

// Runs `call` on `receiver`'s thread, from any thread, once that thread's
// event loop comes to it (never if the receiver is gone by then).
template <typename Call>
[[gnu::noinline]] void postToThreadOf(QObject* receiver, Call&& call) {
    post_to_thread_detail::postThroughQt(receiver, std::forward<Call>(call));
}

} // namespace orra
