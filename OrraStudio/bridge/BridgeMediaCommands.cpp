// The router's transcription command: the work runs on Qt's shared worker
// threads, and the answer comes back to the page on the main thread.

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/OrraMediaTranscriber.hpp"

#include <QCoreApplication>
#include <QThreadPool>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

void OrraDesktopBridgeRouter::mediaTranscribe(const json& args, const BridgeReply& reply) {
    std::optional<std::string> path = stringArg(args, {"path"});
    if (!path) throw BridgeError("Missing path");
    std::weak_ptr<const bool> router = lifetime_;
    QThreadPool::globalInstance()->start([path = std::move(*path), sidecar = appleSidecar_, router, reply]() mutable {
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
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [router, reply = std::move(reply), outcome = std::move(outcome)]() mutable {
                if (!router.expired()) reply(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

} // namespace orra
