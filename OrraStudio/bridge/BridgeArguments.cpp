#include "OrraStudio/bridge/BridgeArguments.hpp"

#include <cmath>

namespace orra::BridgeArguments {
namespace {

const nlohmann::json* find(const nlohmann::json& args, std::string_view key) {
    if (!args.is_object()) return nullptr;
    auto value = args.find(key);
    return value == args.end() ? nullptr : &*value;
}

} // namespace

std::optional<std::string> stringArg(const nlohmann::json& args, Keys keys) {
    for (std::string_view key : keys) {
        if (const auto* value = find(args, key); value && value->is_string()) return value->get<std::string>();
    }
    return std::nullopt;
}

std::optional<bool> boolArg(const nlohmann::json& args, Keys keys) {
    for (std::string_view key : keys) {
        const auto* value = find(args, key);
        if (!value) continue;
        if (value->is_boolean()) return value->get<bool>();
        if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
        if (value->is_number_unsigned()) return value->get<std::uint64_t>() != 0;
        if (value->is_number_float()) return value->get<double>() != 0.0;
    }
    return std::nullopt;
}

std::optional<std::int64_t> intArg(const nlohmann::json& args, Keys keys) {
    for (std::string_view key : keys) {
        const auto* value = find(args, key);
        if (!value) continue;
        if (value->is_number_unsigned()) {
            // The parser keeps every non-negative integer unsigned.
            const auto number = value->get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(INT64_MAX)) return static_cast<std::int64_t>(number);
            continue;
        }
        if (value->is_number_integer()) return value->get<std::int64_t>();
        if (value->is_number_float()) {
            const double number = std::trunc(value->get<double>());
            // -2^63 is representable; 2^63 is not.
            if (std::isfinite(number) && number >= -9223372036854775808.0 && number < 9223372036854775808.0)
                return static_cast<std::int64_t>(number);
        }
    }
    return std::nullopt;
}

std::optional<nlohmann::json> objectArg(const nlohmann::json& args, std::string_view key) {
    if (const auto* value = find(args, key); value && value->is_object()) return *value;
    return std::nullopt;
}

} // namespace orra::BridgeArguments
