#pragma once

// The engine's version text: written into the method records of the analyses,
// into project archives and method files, and into the folder package's manifest.

#include <string_view>

namespace vantrel {

namespace VantrelEngine {
inline constexpr std::string_view version = "Vantrel native 0.1.0";
} // namespace VantrelEngine

// The same text under the name the analyses use.
inline constexpr std::string_view kEngineVersion = VantrelEngine::version;

} // namespace vantrel
