#pragma once

// Holds one step of an atomic write, numbered `at` among those steps from the
// hold's arming on (0 the first), on whatever thread, until released: at its
// rename (past every stop check: the write can only land or fail, and fails
// there when asked), or just after it (the file in place, the write's end
// not yet told). The hook owns what it reads: a write the test no longer
// waits for may still be inside it when the holder goes.

#include "VantrelCore/support/Files.hpp"

#include <atomic>
#include <chrono>
#include <memory>
#include <string_view>
#include <thread>

namespace orra::testing {

class HeldRename {
public:
    enum class Where { atTheRename, afterTheRename };

    HeldRename(bool fails, int at, Where where = Where::atTheRename) : held_(std::make_shared<Held>(fails, at)) {
        // After the rename comes the sync of its folder, once per write.
        const std::string_view step = where == Where::atTheRename ? "rename" : "sync folder";
        vantrel::Files::setWriteFailureInjectionForTesting([held = held_, step](std::string_view at) {
            if (at != step || held->steps++ != held->at) return false;
            held->entered = true;
            while (!held->released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return held->fails;
        });
    }
    ~HeldRename() {
        held_->released = true;
        vantrel::Files::setWriteFailureInjectionForTesting(nullptr);
    }
    HeldRename(const HeldRename&) = delete;
    HeldRename& operator=(const HeldRename&) = delete;
    bool entered() const { return held_->entered; }
    void release() { held_->released = true; }

private:
    struct Held {
        Held(bool fails, int at) : fails(fails), at(at) {}
        const bool fails;
        const int at;
        std::atomic<int> steps{0};
        std::atomic<bool> entered{false};
        std::atomic<bool> released{false};
    };
    std::shared_ptr<Held> held_;
};

} // namespace orra::testing
