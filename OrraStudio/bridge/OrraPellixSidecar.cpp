/*
 * Drives the pellix child process one request at a time. call() takes the exchange lock,
 * relaunches the child when it is absent or has exited, and hands the request to SidecarExchange
 * with a fresh id. A second lock, stopLock_, guards stopped_ and the pid of the exchange under
 * way. stop() uses it to kill that child from any thread without waiting for the exchange lock.
 */
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"

#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"
#include "OrraStudio/bridge/SidecarExchange.hpp"
#include "OrraStudio/bridge/SidecarProcess.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include <csignal>

namespace orra {
namespace {

constexpr SidecarTexts kPellixTexts{"Pellix closed stdin", "Pellix closed stdout", "Invalid UTF-8 from pellix",
                                    "Invalid pellix response", "Pellix error"};

} // namespace

OrraPellixSidecar::OrraPellixSidecar() = default;
OrraPellixSidecar::~OrraPellixSidecar() = default;

void OrraPellixSidecar::ensureRunning() {
    if (process_ && process_->isRunning()) return;
    // A new process starts with no bytes left over from the old one.
    const auto executable = OrraV4ResourcePaths::pellixExecutable();
    process_.reset();
    process_ = SidecarProcess::launch(executable, {});
}

std::optional<nlohmann::json> OrraPellixSidecar::call(const std::string& op, const nlohmann::json& args) {
    std::lock_guard guard(lock_);
    const auto refuseWhenStopped = [this] {
        if (stopped_) throw OrraV6ShellError::sidecarFailed("Pellix was stopped");
    };
    {
        std::lock_guard stopGuard(stopLock_);
        refuseWhenStopped();
    }
    ensureRunning();
    {
        std::lock_guard stopGuard(stopLock_);
        refuseWhenStopped();
        // The stop flag is checked again after the launch, which may take time. The pid is
        // recorded in the same locked step, so stop() either kills this child or this call
        // refuses.
        exchanging_ = process_->pid();
    }
    struct Cleared {
        OrraPellixSidecar& client;
        ~Cleared() {
            std::lock_guard stopGuard(client.stopLock_);
            client.exchanging_ = -1;
        }
    } cleared{*this};
    const std::uint64_t id = nextID_++;
    return SidecarExchange::call(*process_, id, op, args, kPellixTexts);
}

void OrraPellixSidecar::stop() {
    std::lock_guard stopGuard(stopLock_);
    stopped_ = true;
    if (exchanging_ > 0) ::kill(exchanging_, SIGKILL);
}

int OrraPellixSidecar::processID() {
    std::lock_guard guard(lock_);
    return process_ ? process_->pid() : -1;
}

} // namespace orra
