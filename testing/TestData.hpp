#pragma once

// Where the test fixtures live. The source tree's location is compiled into
// one small source file only, so every other test file compiles the same in
// any clone (and a compiler cache filled by one checkout serves another).

#include <filesystem>

namespace orra::testing {

// The repository's root as it was when the tests were built.
std::filesystem::path sourceRoot();

// The fixture folders of the engine, the project model, the workspace state,
// the screens and the web shell's bridge.
inline std::filesystem::path engineTestData() { return sourceRoot() / "VantrelCore" / "tests" / "data"; }
inline std::filesystem::path modelTestData() { return sourceRoot() / "project-model" / "tests" / "data"; }
inline std::filesystem::path stateTestData() { return sourceRoot() / "OrraStudio" / "tests" / "data"; }
inline std::filesystem::path screenTestData() { return sourceRoot() / "OrraStudio" / "tests" / "ui" / "data"; }
inline std::filesystem::path bridgeTestData() { return sourceRoot() / "OrraStudio" / "bridge" / "tests" / "data"; }
inline std::filesystem::path webTestData() { return sourceRoot() / "OrraStudio" / "tests" / "web" / "data"; }

} // namespace orra::testing
