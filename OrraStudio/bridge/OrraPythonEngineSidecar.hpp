#pragma once

// The client of the web application's Python statistics engine: started once,
// in the constructor, which consumes the engine's announcement line; never
// relaunched; terminated when the client is destroyed or stopped. Calls come
// from worker threads (an analysis may take minutes).

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orra {

class SidecarProcess;

class OrraPythonEngineSidecar {
public:
    // Throws missingPythonEngine, the launch error, or sidecarFailed when the
    // announcement line cannot be read.
    OrraPythonEngineSidecar();
    ~OrraPythonEngineSidecar();

    // The reply's "result"; throws sidecarFailed, also once stopped.
    std::optional<nlohmann::json> call(const std::string& op, const nlohmann::json& args);

    // Ends the engine at once, an exchange under way failing, and refuses
    // every later call. Any thread.
    void stop();

private:
    std::atomic<bool> stopped_{false};
    int pid_ = -1; // the engine's, fixed: it is never relaunched
    std::mutex lock_;
    std::unique_ptr<SidecarProcess> process_;
    std::uint64_t nextID_ = 1;
};

} // namespace orra
