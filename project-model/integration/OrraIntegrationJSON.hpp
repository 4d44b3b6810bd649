#pragma once

// What the integration records share: text equality under canonical
// equivalence.

#include <string>

namespace orra::integration_json {
bool sameText(const std::string& a, const std::string& b);
} // namespace orra::integration_json
