#pragma once

// Hashing of ids for unordered containers keyed by UUID.

#include "VantrelCore/support/UUID.hpp"

#include <cstddef>

namespace vantrel {

struct UUIDHash {
    std::size_t operator()(const UUID& id) const noexcept;
};

} // namespace vantrel
