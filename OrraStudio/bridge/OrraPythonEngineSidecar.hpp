#pragma once

// The client of the web application's Python statistics engine: started once,
// in the constructor, which consumes the engine's announcement line; never
// relaunched; terminated when the client is destroyed.

#include <nlohmann/json.hpp>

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

    std::optional<nlohmann::json> call(const std::string& op, const nlohmann::json& args);

private:
    std::mutex lock_;
    std::unique_ptr<SidecarProcess> process_;
    std::uint64_t nextID_ = 1;
};

} // namespace orra
