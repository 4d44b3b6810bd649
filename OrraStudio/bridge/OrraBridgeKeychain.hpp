#pragma once

// The keyring items of the bridge services: the AI connection record, the two
// cloud-provider keys and the survey-cloud token, all UTF-8 text, read and
// written through the keyring store.

#include "OrraStudio/keychain/OrraKeychainStore.hpp"

#include <string_view>

namespace orra::OrraBridgeKeychain {

using OrraKeychainStore::get;
using OrraKeychainStore::getText;
using OrraKeychainStore::remove;
using OrraKeychainStore::set;

inline constexpr std::string_view kAIService = "com.vantrel.orra-studio.ai";
inline constexpr std::string_view kAIConfigAccount = "ai-config";
inline constexpr std::string_view kOpenAIKeyAccount = "openai-api-key";
inline constexpr std::string_view kAnthropicKeyAccount = "anthropic-api-key";

inline constexpr std::string_view kSurveyService = "com.vantrel.orra-studio.v5";
inline constexpr std::string_view kSurveyTokenAccount = "default";

} // namespace orra::OrraBridgeKeychain
