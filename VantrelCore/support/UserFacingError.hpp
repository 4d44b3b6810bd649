#pragma once

#include <stdexcept>
#include <string>

namespace vantrel {

// Base of every error whose message is shown to the user unchanged: what() is
// one complete English sentence.
class UserFacingError : public std::runtime_error {
public:
    explicit UserFacingError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace vantrel
