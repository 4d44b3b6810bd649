#pragma once

// The client of pellix: started on the first call and started again when it
// has exited, one exchange at a time. The check and the relaunch happen under
// the exchange lock, so two threads finding pellix gone start one process.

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

private:
    void ensureRunning(); // under lock_

    std::mutex lock_;
    std::unique_ptr<SidecarProcess> process_;
    std::uint64_t nextID_ = 1;
};

} // namespace orra
