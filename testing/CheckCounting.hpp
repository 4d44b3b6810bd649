#pragma once

// Runs work that may be stopped in a stoppable scope of its own, counting the
// stop checks it passes (on every thread), in all and by the stage they name,
// and asking for the stop at check `stopAt` (0: never) or at the first check
// of `stopStage`: how a test sees that a long read or computation checks as it
// goes, and that a stop asked at a chosen check ends it there.

#include "VantrelCore/support/Cancellation.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>

namespace orra::testing {

struct CheckedRun {
    std::uint64_t checks = 0;
    std::map<std::string, std::uint64_t, std::less<>> byStage;
    bool stopped = false; // ended by vantrel::OperationCancelled
};

inline CheckedRun runCountingChecks(const std::function<void()>& work, std::uint64_t stopAt = 0,
                                    std::string_view stopStage = {}) {
    std::stop_source stop;
    std::atomic<std::uint64_t> checks = 0;
    std::mutex counting;
    CheckedRun run;
    vantrel::Cancellation::setCheckpointProbeForTesting([&](std::string_view stage) {
        if (++checks == stopAt) stop.request_stop();
        if (stage.empty()) return;
        const std::lock_guard lock(counting);
        ++run.byStage[std::string(stage)];
        if (stage == stopStage) stop.request_stop();
    });
    try {
        const vantrel::Cancellation::Scope stoppable(stop.get_token());
        work();
    } catch (const vantrel::OperationCancelled&) {
        run.stopped = true;
    }
    vantrel::Cancellation::setCheckpointProbeForTesting({});
    run.checks = checks;
    return run;
}

} // namespace orra::testing
