#pragma once

// The client of pellix: started on the first call and started again when it
// has exited, one exchange at a time. The check and the relaunch happen under
// the exchange lock, so two threads finding pellix gone start one process.
// Calls come from worker threads (a reply may take minutes); stop() ends the
// exchange under way at once, for the program's end.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orra {

class SidecarProcess;

class OrraPellixSidecar {
public:
    OrraPellixSidecar();
    ~OrraPellixSidecar();

    // The reply's "result" (absent when it has none); throws the lookup and
    // launch errors or sidecarFailed.
    std::optional<nlohmann::json> call(const std::string& op, const nlohmann::json& args);

    // The running child's process id, for tests; -1 before the first launch.
    int processID();

    // Ends pellix under an exchange at once (that call throws sidecarFailed)
    // and refuses every later call the same way. Any thread.
    void stop();

private:
    void ensureRunning(); // under lock_

    std::mutex lock_;
    std::unique_ptr<SidecarProcess> process_;
    std::uint64_t nextID_ = 1;
    // What stop() needs without the exchange lock: the child of the exchange
    // under way (it is reaped only after this is cleared), and the stop.
    std::mutex stopLock_;
    int exchanging_ = -1;
    bool stopped_ = false;
};

} // namespace orra
