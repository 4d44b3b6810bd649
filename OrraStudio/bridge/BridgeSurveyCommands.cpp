// The router's survey cloud commands.

#include "OrraStudio/bridge/BridgeArguments.hpp"
#include "OrraStudio/bridge/OrraDesktopBridgeRouter.hpp"

namespace orra {

using nlohmann::json;
using namespace BridgeArguments;

void OrraDesktopBridgeRouter::surveyStart(const json& args, const BridgeReply& reply) {
    survey_.start(stringArg(args, {"clientLabel", "client_label"}), reply);
}

void OrraDesktopBridgeRouter::surveyPoll(const json& args, const BridgeReply& reply) {
    survey_.poll(stringArg(args, {"deviceCode", "device_code"}).value_or(""), reply);
}

void OrraDesktopBridgeRouter::surveyStatus(const json&, const BridgeReply& reply) { survey_.status(reply); }

void OrraDesktopBridgeRouter::surveyLogout(const json&, const BridgeReply& reply) { survey_.logout(reply); }

void OrraDesktopBridgeRouter::surveyList(const json&, const BridgeReply& reply) { survey_.listSurveys(reply); }

void OrraDesktopBridgeRouter::surveyResponses(const json& args, const BridgeReply& reply) {
    survey_.responses(intArg(args, {"surveyId", "survey_id"}).value_or(0), reply);
}

void OrraDesktopBridgeRouter::projectList(const json&, const BridgeReply& reply) { survey_.projectList(reply); }

void OrraDesktopBridgeRouter::projectDataset(const json& args, const BridgeReply& reply) {
    survey_.projectDataset(intArg(args, {"projectId", "project_id"}).value_or(0), reply);
}

void OrraDesktopBridgeRouter::projectCreate(const json& args, const BridgeReply& reply) {
    survey_.projectCreate(stringArg(args, {"title"}).value_or(""), reply);
}

void OrraDesktopBridgeRouter::projectLaunch(const json& args, const BridgeReply& reply) {
    survey_.projectLaunch(intArg(args, {"projectId", "project_id"}).value_or(0), reply);
}

} // namespace orra
