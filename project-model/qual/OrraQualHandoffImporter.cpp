#include "project-model/qual/OrraQualHandoffImporter.hpp"

#include "project-model/package/OrraProjectArchive.hpp"
#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/package/OrraProjectError.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/Text.hpp"
#include "VantrelCore/support/UUIDHash.hpp"

#include <algorithm>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orra {

namespace fs = std::filesystem;
using ImportError = OrraQualHandoffImporter::ImportError;

ImportError ImportError::unsupportedHandoffVersion(std::int64_t version) {
    ImportError error(Case::unsupportedHandoffVersion, "Narrix handoff version " + vantrel::numtext::integer(version) +
                                                           " is not supported by this Orra Studio build.");
    error.number_ = version;
    return error;
}

ImportError ImportError::missingFile(std::string path) {
    ImportError error(Case::missingFile, "Narrix handoff is missing " + path + ".");
    error.text_ = std::move(path);
    return error;
}

ImportError ImportError::unknownSource(std::string sourceId) {
    ImportError error(Case::unknownSource, "Narrix handoff references an unknown source (" + sourceId + ").");
    error.text_ = std::move(sourceId);
    return error;
}

ImportError ImportError::invalidHandoff() {
    return ImportError(Case::invalidHandoff, "This folder is not a valid Narrix handoff bundle.");
}

ImportError ImportError::emptyDataset() { return ImportError(Case::emptyDataset, "Narrix handoff dataset has no rows."); }

ImportError ImportError::sourceRowOutOfRange(std::string sourceId, std::int64_t rowIndex) {
    ImportError error(Case::sourceRowOutOfRange, "Narrix handoff source (" + sourceId + ") refers to row index " +
                                                     vantrel::numtext::integer(rowIndex) +
                                                     ", which matches no case of the dataset.");
    error.number_ = rowIndex;
    error.text_ = std::move(sourceId);
    return error;
}

// ---- dataset rows ----

namespace {

// The header is record 1, the first data record 2.
constexpr std::int64_t kFirstDataRecord = 2;

} // namespace

OrraQualHandoffImporter::DatasetRows::DatasetRows(const vantrel::ImportedDataset& dataset) {
    const auto& summaries = dataset.importMetadata.rowSummaries;
    const std::size_t rows = dataset.rows.size();
    recordNumbers_.reserve(rows);
    if (summaries.size() == rows) {
        for (const auto& summary : summaries) recordNumbers_.push_back(summary.sourceRowNumber);
    } else {
        // Without one summary per row nothing says which records were dropped.
        for (std::size_t row = 0; row < rows; ++row)
            recordNumbers_.push_back(static_cast<std::int64_t>(row) + kFirstDataRecord);
    }
}

std::optional<std::int64_t> OrraQualHandoffImporter::DatasetRows::row(std::int64_t rowIndex) const {
    if (rowIndex < 0 || rowIndex > std::numeric_limits<std::int64_t>::max() - kFirstDataRecord) return std::nullopt;
    const std::int64_t record = rowIndex + kFirstDataRecord;
    const auto found = std::lower_bound(recordNumbers_.begin(), recordNumbers_.end(), record);
    if (found == recordNumbers_.end() || *found != record) return std::nullopt;
    return static_cast<std::int64_t>(found - recordNumbers_.begin());
}

// ---- roles ----

namespace {

struct RoleText {
    std::string_view text;
    OrraVariableStrand role;
};

// The bundle's role texts; they differ from the roles' own stored values.
constexpr RoleText kRoleTexts[] = {
    {"quant_outcome", OrraVariableStrand::quantOutcome},
    {"quant_item", OrraVariableStrand::quantItem},
    {"qual", OrraVariableStrand::qualText},
    {"qual_text", OrraVariableStrand::qualText},
    {"demographic", OrraVariableStrand::demographic},
    {"identifier", OrraVariableStrand::identifier},
    {"exclude", OrraVariableStrand::exclude},
};

} // namespace

OrraVariableStrand OrraQualHandoffImporter::strand(std::string_view forRole) {
    for (const RoleText& entry : kRoleTexts)
        if (entry.text == forRole) return entry.role;
    return OrraVariableStrand::exclude;
}

void OrraQualHandoffImporter::applyVariableMap(const OrraQualHandoffBundle::VariableMap& map,
                                               vantrel::ImportedDataset& to) {
    for (vantrel::DataVariable& variable : to.variables) {
        const auto column = map.find(variable.name);
        if (column == map.end()) continue;
        const auto role = column->second.find("role");
        if (role == column->second.end()) continue;
        // The kind and the two include flags of the role (only the two
        // quantitative roles go into descriptives); nothing else changes.
        applyStrand(strand(role->second), variable);
    }
}

// ---- remapping ----

namespace {

// The code names of the bundle, every blank one replaced by the next free
// "Untitled code <n>".
std::vector<std::string> codeNames(const std::vector<NarrixHandoffCode>& codes) {
    std::unordered_set<std::string> taken;
    for (const NarrixHandoffCode& code : codes) taken.emplace(vantrel::text::trimmedView(code.name));
    std::vector<std::string> names;
    names.reserve(codes.size());
    std::int64_t next = 1;
    for (const NarrixHandoffCode& code : codes) {
        if (!vantrel::text::trimmedView(code.name).empty()) {
            names.push_back(code.name);
            continue;
        }
        std::string name;
        do name = "Untitled code " + vantrel::numtext::integer(next++);
        while (taken.contains(name));
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

} // namespace

namespace {

// The links of a list of records (a member list of each), summed.
template <typename Record>
std::int64_t linkCount(const std::vector<Record>& records, std::vector<vantrel::UUID> Record::*links) {
    std::int64_t count = 0;
    for (const Record& record : records) count += static_cast<std::int64_t>((record.*links).size());
    return count;
}

} // namespace

OrraQualHandoffImporter::LeftOut OrraQualHandoffImporter::leftOut(const NarrixHandoffWorkspace& bundle,
                                                                   const OrraQualWorkspace& imported) {
    // The remapping only ever drops, so what is missing is the difference.
    return LeftOut{
        .applicationsWithoutCode =
            static_cast<std::int64_t>(bundle.applications.size()) - static_cast<std::int64_t>(imported.applications.size()),
        .themeLinksWithoutCode =
            linkCount(bundle.themes, &NarrixHandoffTheme::codeIDs) - linkCount(imported.themes, &OrraQualTheme::codeIDs),
        .quoteLinksWithoutCode =
            linkCount(bundle.quotes, &NarrixHandoffQuote::codeIDs) - linkCount(imported.quotes, &OrraQualQuote::codeIDs),
        .quoteLinksWithoutTheme = linkCount(bundle.quotes, &NarrixHandoffQuote::themeIDs) -
                                  linkCount(imported.quotes, &OrraQualQuote::themeIDs),
    };
}

std::string OrraQualHandoffImporter::leftOutMessage(const LeftOut& leftOut) {
    struct Kind {
        std::int64_t count;
        std::string_view one;  // after "1 "
        std::string_view many; // after the count
    };
    const Kind kinds[] = {
        {leftOut.applicationsWithoutCode,
         "coded segment refers to a code the bundle does not contain and was not imported.",
         "coded segments refer to codes the bundle does not contain and were not imported."},
        {leftOut.themeLinksWithoutCode, "link from a theme to a code the bundle does not contain was not imported.",
         "links from themes to codes the bundle does not contain were not imported."},
        {leftOut.quoteLinksWithoutCode, "link from a quote to a code the bundle does not contain was not imported.",
         "links from quotes to codes the bundle does not contain were not imported."},
        {leftOut.quoteLinksWithoutTheme, "link from a quote to a theme the bundle does not contain was not imported.",
         "links from quotes to themes the bundle does not contain were not imported."},
    };
    std::string message;
    for (const Kind& kind : kinds) {
        if (kind.count <= 0) continue;
        if (!message.empty()) message += ' ';
        message += vantrel::numtext::integer(kind.count) + " " + std::string(kind.count == 1 ? kind.one : kind.many);
    }
    return message;
}

OrraQualWorkspace OrraQualHandoffImporter::remapWorkspace(const NarrixHandoffWorkspace& workspace,
                                                          const Manifest& manifest, const DatasetRows& rows) {
    std::unordered_map<std::string_view, const SourceMapping*> sources;
    sources.reserve(manifest.sources.size());
    for (const SourceMapping& source : manifest.sources) sources.emplace(source.sourceId, &source); // the first stays

    auto response = [&](const NarrixHandoffResponseRef& reference) {
        std::string sourceId = reference.sourceID.text(); // canonical upper-case
        const auto found = sources.find(sourceId);
        if (found == sources.end()) throw ImportError::unknownSource(std::move(sourceId));
        const SourceMapping& source = *found->second;
        const std::optional<std::int64_t> row = rows.row(source.rowIndex);
        if (!row) throw ImportError::sourceRowOutOfRange(std::move(sourceId), source.rowIndex);
        return OrraQualResponseRef{*row, source.qualVariable};
    };

    OrraQualWorkspace result;
    result.formatVersion = 1;
    result.selectedVariableName =
        manifest.sources.empty() ? std::string("interview_text") : manifest.sources.front().qualVariable;

    result.codes.reserve(workspace.codes.size());
    const std::vector<std::string> names = codeNames(workspace.codes);
    std::unordered_set<vantrel::UUID, vantrel::UUIDHash> codeIDs;
    for (std::size_t i = 0; i < workspace.codes.size(); ++i) {
        const NarrixHandoffCode& code = workspace.codes[i];
        result.codes.push_back({code.id, names[i], code.definition, code.createdAt});
        codeIDs.insert(code.id);
    }
    // A link to a code or theme the bundle lacks points nowhere: left out too.
    std::unordered_set<vantrel::UUID, vantrel::UUIDHash> themeIDs;
    for (const NarrixHandoffTheme& theme : workspace.themes) themeIDs.insert(theme.id);
    auto known = [](std::vector<vantrel::UUID> ids, const std::unordered_set<vantrel::UUID, vantrel::UUIDHash>& held) {
        std::erase_if(ids, [&](const vantrel::UUID& id) { return !held.contains(id); });
        return ids;
    };
    result.themes.reserve(workspace.themes.size());
    for (const NarrixHandoffTheme& theme : workspace.themes)
        result.themes.push_back({theme.id, theme.name, theme.memo, known(theme.codeIDs, codeIDs), theme.createdAt});
    // Every application is checked before any quote.
    // A passage of a code the bundle lacks could never be shown or edited:
    // it is left out (the import counts what is missing for its message).
    result.applications.reserve(workspace.applications.size());
    for (const NarrixHandoffApplication& application : workspace.applications) {
        if (!codeIDs.contains(application.codeID)) continue;
        result.applications.push_back({application.id, response(application.response), application.codeID,
                                       application.excerpt, application.memo, application.createdAt});
    }
    result.quotes.reserve(workspace.quotes.size());
    for (const NarrixHandoffQuote& quote : workspace.quotes)
        result.quotes.push_back({quote.id, response(quote.response), quote.text, known(quote.codeIDs, codeIDs),
                                 known(quote.themeIDs, themeIDs), quote.memo, quote.createdAt});

    const NarrixHandoffTrustworthiness& notes = workspace.trustworthiness;
    result.trustworthiness.reflexivityNotes = notes.reflexivityNotes;
    result.trustworthiness.limitationsNotes = notes.limitationsNotes;
    result.trustworthiness.negativeCaseNotes = notes.negativeCaseNotes;
    // The member check's own rule fills an empty date with today's.
    for (const NarrixHandoffMemberCheck& check : notes.memberChecks)
        result.trustworthiness.memberChecks.emplace_back(check.id, check.date, check.finding, check.outcome,
                                                         check.feedback);
    // The store stamps the time of saving when it writes the file.
    result.updatedAt = workspace.updatedAt;
    return result;
}

// ---- import ----

namespace {

// Whether anything is at the path, following links: a dangling link counts
// as nothing. A path that cannot be reached for another reason (a folder on
// the way closed to this account, a loop of links) is said as the system
// says it, not as a bundle or file that is not there.
bool existsFollowingLinks(const fs::path& path) {
    const int unreachable = vantrel::Files::lookAt(path);
    if (unreachable != 0 && !vantrel::Files::isGone(unreachable))
        throw vantrel::UserFacingError(
            vantrel::Files::unreachableSentence("Could not open the Narrix handoff", path, unreachable));
    return unreachable == 0;
}

// The package folder a destination names ("Study.vorra/" is "Study.vorra").
fs::path packageFolder(const fs::path& destination) {
    return destination.has_filename() || !destination.has_parent_path() ? destination : destination.parent_path();
}

// The dataset import, with a table that keeps no row reported as the bundle's own failure.
vantrel::ImportedDataset importDataset(const fs::path& bundle) {
    const fs::path file = OrraQualHandoffBundle::regularFile(bundle, OrraQualHandoffBundle::kDatasetPath);
    vantrel::ImportedDataset dataset;
    try {
        dataset = vantrel::SpreadsheetImporter::importData(file);
    } catch (const vantrel::CSVImportError& error) {
        // A header alone, or only records whose every cell is missing.
        if (error.errorCase() == vantrel::CSVImportError::Case::noDataRows) throw ImportError::emptyDataset();
        throw;
    }
    if (dataset.rowCount() < 1) throw ImportError::emptyDataset();
    return dataset;
}

} // namespace

OrraQualHandoffImporter::Result OrraQualHandoffImporter::importHandoff(const fs::path& from, const fs::path& to) {
    namespace Bundle = OrraQualHandoffBundle;

    // 1-2: the bundle and its four files (a plain file passes the first test).
    if (!existsFollowingLinks(from)) throw ImportError::invalidHandoff();
    for (std::string_view file : Bundle::kRequiredFiles)
        if (!existsFollowingLinks(from / file)) throw ImportError::missingFile(std::string(file));

    // 3-4: the manifest and its version, before the workspace is read.
    Manifest manifest = Bundle::decodeManifest(Bundle::readFile(from, Bundle::kManifestPath));
    if (manifest.handoffVersion != 1 && manifest.handoffVersion != 2)
        throw ImportError::unsupportedHandoffVersion(manifest.handoffVersion);

    // 5-10: everything read and converted before anything is written.
    const NarrixHandoffWorkspace bundleWorkspace = Bundle::decodeWorkspace(Bundle::readFile(from, Bundle::kWorkspacePath));
    const Bundle::VariableMap variableMap = Bundle::decodeVariableMap(Bundle::readFile(from, Bundle::kVariableMapPath));
    vantrel::ImportedDataset dataset = importDataset(from);
    applyVariableMap(variableMap, dataset);
    const OrraQualWorkspace workspace = remapWorkspace(bundleWorkspace, manifest, DatasetRows(dataset));

    // 11-16: a new package only, where every road that makes a project may
    // make one (an empty folder of this account's, made in the save panel, is
    // taken; anything else is refused with the rule's own sentence). Made out
    // of sight and put at its name whole; from here a failure (or a stop)
    // takes it away again. Every file goes into the folder made now, through
    // its descriptor.
    const fs::path folder = packageFolder(to);
    OrraProjectArchive::PackageInMaking making(folder, manifest.qualProjectTitle);
    making.fill([&](const OrraPackageFolder& package) {
        OrraProjectManifest projectManifest = OrraProjectArchive::loadManifest(package.path());
        projectManifest.design = OrraStudyDesign::explanatory;
        projectManifest.summary = "Imported from Narrix (" + manifest.narrixVersion + ").";
        OrraProjectArchive::saveManifest(projectManifest, package);
        OrraProjectDatasetStore::save(dataset, package);
        OrraQualWorkspaceStore::save(workspace, package);
    });
    making.place();

    return Result{to, std::move(manifest), static_cast<std::int64_t>(dataset.rowCount()),
                  static_cast<std::int64_t>(workspace.codes.size()), leftOut(bundleWorkspace, workspace)};
}

} // namespace orra
