#pragma once

// "ai.status" and "ai.generate": the on-device model's availability and a
// cautious draft written with the shared instructions and prompt layout.

#include <nlohmann/json.hpp>

#include "pellix/generation/LanguageModel.hpp"
#include "pellix/loop/OperationResult.hpp"

namespace pellix {

OperationResult appleIntelligenceStatus(const LanguageModel& model);
OperationResult appleGenerate(const nlohmann::json& args, LanguageModel& model);

} // namespace pellix
