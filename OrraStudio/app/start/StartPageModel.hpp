#pragma once

// What the start page shows, apart from its widgets: the start modes, the
// fixed rows of the new-project actions, import paths and study templates,
// and the per-project texts (name, folder, modification text, today/earlier
// grouping) derived afresh from the file system on every call.

#include "project-model/package/OrraProjectManifest.hpp"
#include "project-model/package/OrraStudyDesign.hpp"
#include "project-model/pipeline/OrraPipeline.hpp"

#include <QColor>

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

enum class OrraStartMode { home, newProject, open, importData, vantrel, ipad, field, recent };

} // namespace orra

// The display name is the mode's label.
template <> struct vantrel::EnumTable<orra::OrraStartMode> {
    using M = orra::OrraStartMode;
    static constexpr EnumCase<M> cases[] = {
        {M::home, "home", "Home"},
        {M::newProject, "new", "New Project"},
        {M::open, "open", "Open Project"},
        {M::importData, "importData", "Import Data"},
        {M::vantrel, "vantrel", "Import from Vantrel"},
        {M::ipad, "ipad", "Import from iPad"},
        {M::field, "field", "New Field Study"},
        {M::recent, "recent", "Recent"},
    };
};

namespace orra {

inline std::string_view label(OrraStartMode mode) { return displayName(mode); }
std::string_view symbol(OrraStartMode mode);
// The sidebar's mode buttons, top to bottom.
const std::array<OrraStartMode, 5>& sidebarStartModes();

struct OrraNewProjectAction {
    std::string id;
    std::string title;
    std::string detail;
    std::string symbol;
    QColor iconBackground;
    QColor iconForeground;

    // The four cards of the new-project panel, in display order.
    static const std::vector<OrraNewProjectAction>& all();
};

struct OrraImportPath {
    std::string id;
    OrraNewProjectAction action;

    // The three cards of the import panel, in display order.
    static const std::vector<OrraImportPath>& all();
};

struct OrraProjectTemplate {
    std::string id;
    std::string name;
    std::string meta;
    std::string symbol;

    // The study templates of the new-project panel, in display order.
    static const std::vector<OrraProjectTemplate>& all();
    // The design the template sets and the step it opens.
    OrraStudyDesign design() const;
    OrraPipelineStepID step() const;
};



namespace startpage {

// "Study" for ".../Study.vorra".
std::string projectName(const std::filesystem::path& url);
// The path without its last component.
std::string projectFolder(const std::filesystem::path& url);
// The content modification date; absent when it cannot be read.
std::optional<std::chrono::system_clock::time_point> modificationDate(const std::filesystem::path& url);
// The abbreviated relative text of a date ("2 hr. ago") in the user's locale;
// "just now" for an age under a minute and for a date after now.
std::string relativeText(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);
// relativeText of the file's modification date, or "Saved project".
std::string relativeModified(const std::filesystem::path& url, std::chrono::system_clock::time_point now);

struct OpenProjectGroups {
    std::vector<std::filesystem::path> today;
    std::vector<std::filesystem::path> earlier;
};

// The recent projects whose lower-cased name contains the trimmed, lower-cased
// query, split by the local calendar: today, yesterday and unreadable dates
// under today; everything else under earlier; recent-list order kept.
OpenProjectGroups openProjectGroups(const std::string& query, const std::vector<std::filesystem::path>& recents,
                                    std::chrono::system_clock::time_point now);

// "Untitled Study" without a manifest; the dataset name, else the manifest title.
std::string datasetTitle(const std::string& datasetName, const std::optional<OrraProjectManifest>& manifest);

} // namespace startpage
} // namespace orra
