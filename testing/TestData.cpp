#include "testing/TestData.hpp"

namespace orra::testing {

std::filesystem::path sourceRoot() { return ORRA_SOURCE_ROOT; }

} // namespace orra::testing
