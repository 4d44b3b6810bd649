#include "OrraStudio/bridge/OrraPythonEngineSidecar.hpp"

#include "OrraStudio/bridge/InterpreterEnvironment.hpp"
#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"
#include "OrraStudio/bridge/SidecarExchange.hpp"
#include "OrraStudio/bridge/SidecarProcess.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include <csignal>

namespace orra {
namespace {

constexpr SidecarTexts kEngineTexts{"Sidecar closed stdin", "Sidecar closed stdout", "Invalid UTF-8 from sidecar",
                                    "Invalid sidecar response", "Unknown engine error"};

} // namespace

OrraPythonEngineSidecar::OrraPythonEngineSidecar() {
    const PythonSidecarLaunch launch = OrraV4ResourcePaths::pythonSidecarLaunch();
    // Isolated, the engine never looks in its working folder (in a shared
    // folder another account's "orra_engine" would run as the user), which is
    // the package folder itself all the same; nor does its OpenSSL take code
    // from a file the environment names.
    std::map<std::string, std::optional<std::string>> withheld;
    for (const std::string_view name : InterpreterEnvironment::kWithheld) withheld.emplace(name, std::nullopt);
    process_ = SidecarProcess::launch(launch.program, launch.arguments, withheld, std::filesystem::path(launch.pythonPath));
    pid_ = process_->pid();
    // The engine announces itself with one line before it serves requests.
    SidecarExchange::readLine(*process_, kEngineTexts);
}

OrraPythonEngineSidecar::~OrraPythonEngineSidecar() {
    if (process_) process_->terminate();
}

void OrraPythonEngineSidecar::stop() {
    // The process is reaped only when the client goes, so the id is its own.
    if (!stopped_.exchange(true) && pid_ > 0) ::kill(pid_, SIGKILL);
}

std::optional<nlohmann::json> OrraPythonEngineSidecar::call(const std::string& op, const nlohmann::json& args) {
    std::lock_guard guard(lock_);
    if (stopped_) throw OrraV6ShellError::sidecarFailed("The statistics engine was stopped");
    const std::uint64_t id = nextID_++;
    return SidecarExchange::call(*process_, id, op, args, kEngineTexts);
}

} // namespace orra
