// The router's commands that wait for pellix ("apple_call",
// "media_transcribe"): a reply may take minutes (OCR of a scanned PDF), so
// the work runs on a worker of its own and the answer comes back to the page
// on the main thread; the window never waits. A worker that cannot start is
// the command's failure, in its sentence. The router's end stops pellix, so
// an exchange under way ends at once and answers nobody.

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"
#include "OrraStudio/bridge/OrraMediaTranscriber.hpp"
#include "OrraStudio/bridge/OrraPellixSidecar.hpp"
#include "OrraStudio/state/PostToThread.hpp"

#include "VantrelCore/support/WorkerThread.hpp"

#include <QCoreApplication>

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

namespace {

// The helpers' work outlives the router that started it (it ends at once
// once the router has stopped pellix); the program waits for it at its end.
vantrel::WorkerThread::Group& helperWork() {
    static vantrel::WorkerThread::Group group;
    return group;
}

} // namespace

void OrraDesktopBridgeRouter::waitForHelperWork() { helperWork().waitForAll(); }

void OrraDesktopBridgeRouter::runOffWindowThen(OffWindowWork work, const BridgeReply& reply) {
    std::weak_ptr<const bool> router = lifetime_;
    helperWork().start([work = std::move(work), router, reply]() mutable {
        std::function<void()> then;
        try {
            then = work();
        } catch (const std::exception& failure) {
            then = [reply, outcome = BridgeOutcome::rejected(failure.what())]() mutable { reply(std::move(outcome)); };
        }
        if (!then) return; // abandoned: nobody is answered
        // The router lives on the main thread, so whether it still exists is
        // asked there.
        postToThreadOf(QCoreApplication::instance(), [router, then = std::move(then)] {
            if (!router.expired()) then();
        });
    });
}

void OrraDesktopBridgeRouter::runOffWindow(std::function<std::optional<BridgeOutcome>()> work, const BridgeReply& reply) {
    runOffWindowThen(
        [work = std::move(work), reply]() -> std::function<void()> {
            std::optional<BridgeOutcome> outcome = work();
            if (!outcome) return {};
            return [reply, outcome = std::move(*outcome)]() mutable { reply(std::move(outcome)); };
        },
        reply);
}

void OrraDesktopBridgeRouter::appleCall(const json& args, const BridgeReply& reply) {
    std::string op = stringArg(args, {"op"}).value_or("");
    json operationArgs = objectArg(args, "args").value_or(json::object());
    runOffWindow(
        [op = std::move(op), operationArgs = std::move(operationArgs), sidecar = appleSidecar_]() -> std::optional<BridgeOutcome> {
            return BridgeOutcome::resolved(sidecar->call(op, operationArgs).value_or(nullptr));
        },
        reply);
}

void OrraDesktopBridgeRouter::mediaTranscribe(const json& args, const BridgeReply& reply) {
    std::optional<std::string> path = stringArg(args, {"path"});
    if (!path) throw BridgeError("Missing path");
    std::weak_ptr<const bool> router = lifetime_;
    runOffWindow(
        [path = std::move(*path), sidecar = appleSidecar_, router]() -> std::optional<BridgeOutcome> {
            try {
                const std::string text =
                    OrraMediaTranscriber::transcribe(path, *sidecar, [&router] { return router.expired(); });
                return BridgeOutcome::resolved(json{{"text", text}});
            } catch (const OrraMediaTranscriber::Abandoned&) {
                return std::nullopt;
            }
        },
        reply);
}

} // namespace orra
