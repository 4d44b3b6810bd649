#pragma once

// A hook through which tests make a named step of an operation fail (an open,
// a write, a lock). It is read under a lock and called outside it, so any
// thread may set it while the operation runs elsewhere.

#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

namespace vantrel {

template <typename Failure>
class FailureSeam {
public:
    using Hook = std::function<Failure(std::string_view step)>;

    void set(Hook hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // What the hook gives the step; Failure{} (no failure) while none is set.
    Failure at(std::string_view step) const {
        Hook hook;
        {
            std::lock_guard lock(mutex_);
            hook = hook_;
        }
        return hook ? hook(step) : Failure{};
    }

private:
    mutable std::mutex mutex_;
    Hook hook_;
};

} // namespace vantrel
