#pragma once

// The one way a worker thread hands a call to an object's own thread: Qt's
// queued call. Qt appends it to the receiving thread's posted-event list
// under a lock of Qt's own, which ThreadSanitizer cannot see in a Qt not
// built for it. Two consequences, each met here:
//
// - What the worker made before posting (the call's captures and all they
//   point to) is handed over through an atomic of our own, stored with
//   release before the post and loaded with acquire before the call. The tool
//   sees that ordering whatever the event loop does; it otherwise saw one
//   only when the receiving thread happened to sleep and read its wake-up
//   descriptor, so a busy receiver read the worker's data "racily".
// - Two threads posting at once read to the tool as a race inside Qt
//   (QArrayData::reallocateUnaligned, through realloc), as does the closure
//   Qt builds around the call. The tool names no frame between Qt and the
//   innermost of our functions that called into Qt, only that function's
//   caller. So the post goes through two functions that are never inlined:
//   every such report then names orra::postToThreadOf, which
//   scripts/tsan.supp names, and nothing else of ours; a race on a Qt
//   container our own code shares is still reported.

#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <memory>
#include <type_traits>
#include <utility>

namespace orra {

namespace post_to_thread_detail {
template <typename Call>
struct Handed {
    explicit Handed(Call&& made) : call(std::move(made)) {}
    explicit Handed(const Call& made) : call(made) {}
    std::atomic<bool> posted{false};
    Call call;
};

template <typename Closure>
[[gnu::noinline]] void postThroughQt(QObject* receiver, Closure&& closure) {
    QMetaObject::invokeMethod(receiver, std::forward<Closure>(closure), Qt::QueuedConnection);
}
} // namespace post_to_thread_detail

// Runs `call` on `receiver`'s thread, from any thread, once that thread's
// event loop comes to it (never if the receiver is gone by then).
template <typename Call>
[[gnu::noinline]] void postToThreadOf(QObject* receiver, Call&& call) {
    using Held = post_to_thread_detail::Handed<std::decay_t<Call>>;
    auto handed = std::make_shared<Held>(std::forward<Call>(call));
    handed->posted.store(true, std::memory_order_release);
    post_to_thread_detail::postThroughQt(receiver, [handed]() mutable {
        (void)handed->posted.load(std::memory_order_acquire);
        handed->call();
    });
}

} // namespace orra
