/*
 * Stores the list as one JSON file that add reads, changes and rewrites whole; load never throws.
 */
#include "OrraStudio/bridge/RecentProjects.hpp"

#include "OrraStudio/bridge/OrraV4ResourcePaths.hpp"
#include "OrraStudio/bridge/core/BridgeJSON.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/RegularFile.hpp"

#include <algorithm>

namespace orra::RecentProjects {
namespace {

constexpr std::size_t kKept = 5;
// Far above five paths; a larger file is not ours to read.
constexpr std::uint64_t kReadLimit = 1 << 20;

} // namespace

std::filesystem::path location() { return OrraV4ResourcePaths::shellDataFolder() / "recent-projects.json"; }

std::vector<std::string> load() {
    try {
        // Anything thrown as std::exception here, by the read, its callback or the parse, lands in
        // the catch and yields an empty list.
        const std::string bytes = vantrel::Files::readRegularFile(location(), kReadLimit, [] { throw std::exception(); });
        const nlohmann::json list = BridgeJSON::parse(bytes);
        if (!list.is_array()) return {};
        std::vector<std::string> paths;
        for (const nlohmann::json& entry : list) {
            // One entry that is not a string discards the whole list rather than being skipped.
            if (!entry.is_string()) return {};
            paths.push_back(entry.get<std::string>());
        }
        return paths;
    } catch (const std::exception&) {
        return {};
    }
}

void add(const std::string& path) {
    std::vector<std::string> paths = load();
    // Adding "a" to ["b","a","c"] gives ["a","b","c"]; a sixth entry drops the oldest.
    std::erase(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kKept) paths.resize(kKept);
    vantrel::Files::writeAtomically(location(), nlohmann::json(paths).dump());
}

} // namespace orra::RecentProjects
