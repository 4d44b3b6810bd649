// The router's transcription command: the work runs on a worker of its own,
// and the answer comes back to the page on the main thread. A worker that
// cannot start is the command's failure, in its sentence.

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/OrraMediaTranscriber.hpp"
#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/support/WorkerThread.hpp"

#include <QCoreApplication>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

// Transcriptions outlive the router that started them (they end at their
// next chunk once it is gone); the program waits for them at its end.
vantrel::WorkerThread::Group& transcriptions() {
    static vantrel::WorkerThread::Group group;
    return group;
}

} // namespace

void OrraDesktopBridgeRouter::waitForTranscriptions() { transcriptions().waitForAll(); }

void OrraDesktopBridgeRouter::mediaTranscribe(const json& args, const BridgeReply& reply) {
    std::optional<std::string> path = stringArg(args, {"path"});
    if (!path) throw BridgeError("Missing path");
    std::weak_ptr<const bool> router = lifetime_;
    transcriptions().start([path = std::move(*path), sidecar = appleSidecar_, router, reply]() mutable {
        BridgeOutcome outcome;
        try {
            const std::string text =
                OrraMediaTranscriber::transcribe(path, *sidecar, [&router] { return router.expired(); });
            outcome = BridgeOutcome::resolved(json{{"text", text}});
        } catch (const OrraMediaTranscriber::Abandoned&) {
            return;
        } catch (const std::exception& failure) {
            outcome = BridgeOutcome::rejected(failure.what());
        }
        // The router lives on the main thread, so whether it still exists is
        // asked there.
        postToThreadOf(
            QCoreApplication::instance(),
            [router, reply = std::move(reply), outcome = std::move(outcome)]() mutable {
                if (!router.expired()) reply(std::move(outcome));
            });
    });
}

} // namespace orra
