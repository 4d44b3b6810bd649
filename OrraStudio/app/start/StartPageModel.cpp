#include "OrraStudio/app/start/StartPageModel.hpp"

#include "VantrelCore/support/Text.hpp"

#include <unicode/ureldatefmt.h>
#include <unicode/uloc.h>

#include <QString>

#include <cmath>
#include <ctime>
#include <system_error>

namespace orra {

namespace {
QColor rgb(int r, int g, int b) { return QColor(r, g, b); }
} // namespace

std::string_view symbol(OrraStartMode mode) {
    switch (mode) {
    case OrraStartMode::home: return "house";
    case OrraStartMode::newProject: return "plus.rectangle";
    case OrraStartMode::open: return "folder";
    case OrraStartMode::importData: return "square.and.arrow.down";
    case OrraStartMode::vantrel: return "circle.grid.cross";
    case OrraStartMode::ipad: return "ipad";
    case OrraStartMode::field: return "mappin.and.ellipse";
    case OrraStartMode::recent: return "clock";
    }
    return "house";
}

const std::array<OrraStartMode, 5>& sidebarStartModes() {
    static const std::array<OrraStartMode, 5> modes{OrraStartMode::home, OrraStartMode::newProject,
                                                    OrraStartMode::open, OrraStartMode::importData,
                                                    OrraStartMode::field};
    return modes;
}

const std::vector<OrraNewProjectAction>& OrraNewProjectAction::all() {
    static const std::vector<OrraNewProjectAction> actions{
        {"empty", "Empty Orra project", "Open a workspace, then add data when you are ready.", "square.grid.3x3",
         rgb(238, 242, 247), rgb(91, 100, 114)},
        {"field", "New Field Study", "Build an instrument and collect cases on this computer or iPad.", "mappin.and.ellipse",
         rgb(233, 239, 255), rgb(49, 84, 212)},
        {"ipad", "Import from iPad", "Open a .vorrafield package from Zarav Adazer.", "ipad", rgb(234, 246, 238),
         rgb(52, 199, 89)},
        {"vantrel", "Import from Vantrel", "Continue from Itemforge, Kervo, or Tallix.", "arrow.triangle.merge",
         rgb(255, 240, 235), rgb(226, 78, 42)},
    };
    return actions;
}

const std::vector<OrraImportPath>& OrraImportPath::all() {
    static const std::vector<OrraImportPath> paths{
        {"upload",
         {"upload", "Upload a file",
          "Opens the universal Vantrel upload widget. Same formats and flow as Tallix and Itemforge. Types are "
          "detected silently; confirm in DataMap after upload.",
          "square.and.arrow.down", rgb(238, 242, 247), rgb(89, 84, 246)}},
        {"vantrel",
         {"vantrel-import", "Import from Vantrel",
          "Continue from Itemforge, Kervo, or Tallix. Same dataset format and variable metadata across the "
          "ecosystem.",
          "arrow.triangle.merge", rgb(255, 240, 235), rgb(226, 78, 42)}},
        {"ipad",
         {"ipad-import", "Import from iPad",
          "Bring field work back from Orra Zarav Adazer on iPad. Open a .vorrafield package: a row per case with its "
          "ratings, and its open answers and follow-ups as text to code.",
          "ipad", rgb(234, 246, 238), rgb(52, 199, 89)}},
    };
    return paths;
}

const std::vector<OrraProjectTemplate>& OrraProjectTemplate::all() {
    static const std::vector<OrraProjectTemplate> templates{
        {"explanatory", "Explanatory", "Quant leads, qual explains", "chart.bar.fill"},
        {"exploratory", "Exploratory", "Qual first, quant follows", "text.bubble"},
        {"convergent", "Convergent", "Merge quant and qual evidence", "arrow.triangle.merge"},
        {"joint", "Joint displays", "Integration workspace ready", "tablecells.badge.ellipsis"},
    };
    return templates;
}

OrraStudyDesign OrraProjectTemplate::design() const {
    if (id == "explanatory") return OrraStudyDesign::explanatory;
    if (id == "exploratory") return OrraStudyDesign::exploratory;
    return OrraStudyDesign::convergent;
}

OrraPipelineStepID OrraProjectTemplate::step() const {
    return id == "joint" ? OrraPipelineStepID::jointDisplays : OrraPipelineStepID::overview;
}

namespace startpage {

std::string projectName(const std::filesystem::path& url) {
    auto name = url;
    if (!name.has_filename()) name = name.parent_path();
    return name.stem().string();
}

std::string projectFolder(const std::filesystem::path& url) {
    auto path = url;
    if (!path.has_filename()) path = path.parent_path();
    return path.parent_path().string();
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const std::filesystem::path& url) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(url, error);
    if (error) return std::nullopt;
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        std::chrono::file_clock::to_sys(written));
}

std::string relativeText(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // The largest unit that holds at least one whole step, counted towards zero.
    const double seconds = duration_cast<duration<double>>(date - now).count();
    // An age is never in the future (a clock a little ahead, a file written
    // after the page read the time); under a minute it is "just now".
    if (seconds > -60.0) return "just now";
    const double magnitude = std::fabs(seconds);
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {365.0 * 86400, UDAT_REL_UNIT_YEAR}, {30.0 * 86400, UDAT_REL_UNIT_MONTH}, {7.0 * 86400, UDAT_REL_UNIT_WEEK},
        {86400.0, UDAT_REL_UNIT_DAY},        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    double offset = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& step : steps) {
        if (magnitude >= step.seconds) {
            offset = std::trunc(seconds / step.seconds);
            unit = step.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    URelativeDateTimeFormatter* formatter =
        ureldatefmt_open(uloc_getDefault(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE, &status);
    if (U_FAILURE(status) || formatter == nullptr) return "Saved project";
    UChar buffer[128];
    const int32_t length = ureldatefmt_formatNumeric(formatter, offset == 0.0 ? 0.0 : offset, unit, buffer, 128, &status);
    ureldatefmt_close(formatter);
    if (U_FAILURE(status) || length <= 0 || length > 128) return "Saved project";
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length).toStdString();
}

std::string relativeModified(const std::filesystem::path& url, std::chrono::system_clock::time_point now) {
    const auto date = modificationDate(url);
    if (!date) return "Saved project";
    return relativeText(*date, now);
}

namespace {
// Days since the epoch of the local calendar date of a moment.
std::optional<long> localDay(std::chrono::system_clock::time_point moment) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    using namespace std::chrono;
    const year_month_day day{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
                             static_cast<unsigned>(local.tm_mday)};
    return static_cast<long>(sys_days{day}.time_since_epoch().count());
}
} // namespace

OpenProjectGroups openProjectGroups(const std::string& query, const std::vector<std::filesystem::path>& recents,
                                    std::chrono::system_clock::time_point now) {
    const std::string needle = vantrel::text::lowercased(vantrel::text::trimmed(query));
    const auto today = localDay(now);
    OpenProjectGroups groups;
    for (const auto& url : recents) {
        if (!needle.empty() && vantrel::text::lowercased(projectName(url)).find(needle) == std::string::npos) continue;
        const auto date = modificationDate(url);
        const auto day = date ? localDay(*date) : std::nullopt;
        if (!day || !today || *day == *today || *day == *today - 1) {
            groups.today.push_back(url);
        } else {
            groups.earlier.push_back(url);
        }
    }
    return groups;
}

std::string datasetTitle(const std::string& datasetName, const std::optional<OrraProjectManifest>& manifest) {
    if (!datasetName.empty()) return datasetName;
    if (manifest) return manifest->title;
    return "Untitled Study";
}

} // namespace startpage
} // namespace orra
