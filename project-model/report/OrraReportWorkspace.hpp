#pragma once

// The report settings of a project: which sections the plain-text report
// contains, its author line, a custom introduction and how many quotes it
// shows. Stored as "report/workspace.json"; read strictly (any fault rejects
// the whole file).

#include "VantrelCore/support/RecordFields.hpp"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

// Declared in the order of the settings screen's switches; the report prints
// its sections in an order of its own. The raw value is also the section's
// identity; the display name is the text of its switch ("Methods summary").
enum class OrraReportSection {
    methods,
    quantitative,
    qualitative,
    integration,
    rigor,
    quotes,
};

} // namespace orra

template <> struct vantrel::EnumTable<orra::OrraReportSection> {
    static constexpr EnumCase<orra::OrraReportSection> cases[] = {
        {orra::OrraReportSection::methods, "methods", "Methods summary"},
        {orra::OrraReportSection::quantitative, "quantitative", "Quantitative results"},
        {orra::OrraReportSection::qualitative, "qualitative", "Qualitative themes"},
        {orra::OrraReportSection::integration, "integration", "Integration narrative"},
        {orra::OrraReportSection::rigor, "rigor", "Rigor checklist"},
        {orra::OrraReportSection::quotes, "quotes", "Illustrative quotes"},
    };
};

namespace orra {

inline std::string_view id(OrraReportSection section) { return rawValue(section); }
inline std::string_view label(OrraReportSection section) { return displayName(section); }

struct OrraReportWorkspace {
    static constexpr std::int64_t currentVersion = 1;
    static constexpr std::int64_t minimumQuotes = 1;
    static constexpr std::int64_t maximumQuotes = 20;

    std::int64_t formatVersion = currentVersion; // kept as read, never compared
    std::string authorLine;
    std::string customIntroduction;
    // Order and repeats have no effect on the report.
    std::vector<OrraReportSection> enabledSections = defaultSections();
    // 1 to 20 when set here; a decoded file keeps whatever it holds.
    std::int64_t maxQuotes = 5;
    std::chrono::sys_seconds updatedAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    // The default settings, stamped with the moment of creation.
    OrraReportWorkspace() = default;
    // Stores the arguments with `maxQuotes` clamped into 1...20.
    OrraReportWorkspace(std::string authorLine, std::string customIntroduction,
                        std::vector<OrraReportSection> enabledSections, std::int64_t maxQuotes,
                        std::chrono::sys_seconds updatedAt);

    bool isEnabled(OrraReportSection section) const;

    bool operator==(const OrraReportWorkspace&) const = default;

    // In the order the reader takes them.
    static constexpr auto jsonFields() {
        using namespace vantrel::json::fields;
        using R = OrraReportWorkspace;
        return std::tuple{required("authorLine", &R::authorLine),
                          required("customIntroduction", &R::customIntroduction),
                          required("enabledSections", &R::enabledSections),
                          required("formatVersion", &R::formatVersion), required("maxQuotes", &R::maxQuotes),
                          required("updatedAt", &R::updatedAt)};
    }

    // All six sections in declaration order.
    static std::vector<OrraReportSection> defaultSections();
};

// Exactly the six keys; sections as raw values in the list's order, the date
// as ISO 8601 whole seconds.
nlohmann::json toJSON(const OrraReportWorkspace& workspace);

// Strict: all six keys with their JSON types ("formatVersion" and "maxQuotes"
// JSON integers), every section a known raw value, "updatedAt" an ISO 8601
// date-time without fractional seconds; values taken as stored (no clamping).
// Other keys are ignored. Throws vantrel::json::JSONDecodingError.
OrraReportWorkspace reportWorkspaceFromJSON(const vantrel::json::Value& value);

} // namespace orra
