// Every road that reads a field package, run on each package named: one JSON
// line per package with what each road read, for field_package_differential.py
// to compare with each other and with Python's reading. Run by hand (not in
// CI): see docs/benchmarks.md.
//
//   field_package_roads LIST [EDITS]    (LIST: one package path a line;
//                                        EDITS: one JSON list of edits a line, for the package on the same line)
//
// Roads: the tablet import (the engine's table, and the dataset it builds);
// Open package, then Continue to analysis; Open, Save package, then the
// tablet import and Open, Continue again; Save package of that package again
// (byte for byte the first save); Open, a restart (the study kept as the draft
// and read back in a new state), twice, then Save package (byte for byte the
// save without them); Open, the researcher's edits, a restart, Save package
// (the package written, for the differential to compare with Python's
// reading plus the edits); the bridge's manifest read. Each line also gives the
// package saved (its members compared with Python's reading of them), and the
// processor time and peak memory all the roads of the package took.
//
// An edit names a case by its place among the cases read and is one of
//   {"kind": "rating", "case": k, "id": item id, "value": text}  the answer typed for the item
//   {"kind": "open", "case": k, "id": prompt id, "value": text}  the open answer
//   {"kind": "group", "case": k, "value": text}                   the case's group
//   {"kind": "note", "case": k, "value": text}                    the text of the case's first note
//   {"kind": "recording", "case": k, "id": item id, "name": file name, "bytes": text}
//                                                                 the answer's recording replaced by a new file

#include "OrraStudio/bridge/OrraFieldPackageBridge.hpp"
#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/import/StatPackageImporter.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/support/Base64.hpp"
#include "VantrelCore/support/Files.hpp"

#include "ProcessMeasures.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using Json = nlohmann::json;
using namespace orra;

Json rowsOf(const vantrel::Table& table) {
    Json rows = Json::array();
    for (std::size_t r = 0; r < table.size(); ++r) {
        Json row = Json::array();
        for (const auto& cell : table[r]) row.push_back(std::string(cell));
        rows.push_back(std::move(row));
    }
    return rows;
}

// A road's outcome: {"rows"} of its dataset, {"none"} for a package read
// without a row, {"refused": sentence}.
template <typename Road> Json outcome(Road&& road) {
    try {
        return road();
    } catch (const vantrel::StatPackageImportError& error) {
        if (error.errorCase() == vantrel::StatPackageImportError::Case::vorraHasNoData) return Json{{"none", true}};
        return Json{{"refused", error.what()}};
    } catch (const std::exception& error) {
        return Json{{"refused", error.what()}};
    }
}

Json tabletImport(const std::string& bytes) {
    return outcome([&] { return Json{{"rows", rowsOf(vantrel::StatPackageImporter::importVorraField(bytes, "package").rows)}}; });
}

Json continueToAnalysis(const OrraFieldWorkspace& workspace) {
    return outcome([&] {
        const std::optional<vantrel::ImportedDataset> dataset = VorraFieldArchive::importedDataset(workspace);
        return dataset ? Json{{"rows", rowsOf(dataset->rows)}} : Json{{"none", true}};
    });
}

constexpr const char* kSaveTime = "2026-03-02T10:00:00Z";

// The study as the next start finds it: stored as the draft, read back in a new state.
OrraFieldWorkspace restarted(const OrraFieldWorkspace& workspace) {
    InMemorySettingsStore settings;
    if (!OrraFieldWorkspaceStore::saveDraft(settings, workspace)) throw std::runtime_error("The draft was not stored.");
    return OrraFieldWorkspaceStore::loadDraft(settings);
}

// The edits made in the studio, as its screens make them (see above).
void applyEdits(OrraFieldWorkspace& workspace, const Json& edits) {
    for (const Json& edit : edits) {
        OrraFieldCase& fieldCase = workspace.cases.at(edit["case"].get<std::size_t>());
        const std::string kind = edit["kind"].get<std::string>();
        if (kind == "rating") {
            fieldCase.ratings[edit["id"].get<std::string>()].value = edit["value"].get<std::string>();
        } else if (kind == "open") {
            fieldCase.openResponses[edit["id"].get<std::string>()] = edit["value"].get<std::string>();
        } else if (kind == "group") {
            fieldCase.group = edit["value"].get<std::string>();
        } else if (kind == "note") {
            fieldCase.fieldNote = edit["value"].get<std::string>();
        } else if (kind == "recording") {
            const std::string name = edit["name"].get<std::string>();
            fieldCase.ratings[edit["id"].get<std::string>()].audioAttachment = OrraFieldAudioAttachment{name, 0, {}};
            workspace.mediaFiles.push_back({name, edit["bytes"].get<std::string>()});
        }
    }
}

} // namespace

using orra::bench::processorSeconds;
using orra::bench::resetPeak;
using orra::bench::statusKilobytes;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: field_package_roads LIST [EDITS]\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    std::optional<std::ifstream> editsList;
    if (argc == 3) editsList.emplace(argv[2]);
    std::string path;
    while (std::getline(list, path)) {
        std::string editsLine;
        if (editsList) std::getline(*editsList, editsLine);
        if (path.empty()) continue;
        resetPeak();
        const long residentBefore = statusKilobytes("VmRSS:");
        const double start = processorSeconds();
        const std::string bytes = vantrel::Files::readAll(path);
        Json line = {{"path", path}};
        // The engine's own table, for Python's reading: raw headers and cells.
        try {
            const vantrel::VorraFieldPackage table = vantrel::VorraFieldReader::read(bytes);
            Json rows = Json::array();
            for (const vantrel::Row& row : table.rows) {
                Json cells = Json::array();
                for (const auto& cell : row) cells.push_back(std::string(cell));
                rows.push_back(std::move(cells));
            }
            line["table"] = {{"headers", table.headers}, {"rows", std::move(rows)}, {"notes", table.notes}};
        } catch (const std::exception& error) {
            line["table"] = {{"refused", error.what()}};
        }
        line["tablet"] = tabletImport(bytes);
        try {
            const OrraFieldWorkspace opened = VorraFieldArchive::readPackageBytes(bytes);
            line["continue"] = continueToAnalysis(opened);
            const std::string saved = VorraFieldArchive::packageBytes(opened, kSaveTime);
            line["savedTablet"] = tabletImport(saved);
            const OrraFieldWorkspace reopened = VorraFieldArchive::readPackageBytes(saved);
            line["savedContinue"] = continueToAnalysis(reopened);
            line["savedAgainIdentical"] = VorraFieldArchive::packageBytes(reopened, kSaveTime) == saved;
            line["saved"] = vantrel::base64::encode(saved);
            vantrel::ZipArchiveReader::Directory savedPackage(saved);
            line["savedManifest"] = vantrel::VorraFieldReader::manifestBytes(savedPackage);
            line["restartIdentical"] = VorraFieldArchive::packageBytes(restarted(restarted(opened)), kSaveTime) == saved;
            if (!editsLine.empty()) {
                OrraFieldWorkspace edited = opened;
                applyEdits(edited, Json::parse(editsLine));
                const std::string editedBytes = VorraFieldArchive::packageBytes(restarted(edited), kSaveTime);
                line["editedRestartIdentical"] = VorraFieldArchive::packageBytes(edited, kSaveTime) == editedBytes;
                line["edited"] = vantrel::base64::encode(editedBytes);
            }
        } catch (const std::exception& error) {
            line["continue"] = {{"refused", error.what()}};
        }
        try {
            OrraFieldPackageBridge::readManifest(path);
            line["bridge"] = {{"read", true}};
        } catch (const OrraV6ShellError& error) {
            line["bridge"] = {{"refused", error.message()}}; // the page reads it after "Sidecar failed: "
        } catch (const std::exception& error) {
            line["bridge"] = {{"refused", error.what()}};
        }
        // What all the roads of this package took together: processor time, and
        // peak memory above what the process held before it.
        line["seconds"] = processorSeconds() - start;
        line["peakKB"] = statusKilobytes("VmHWM:") - residentBefore;
        std::cout << line.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
    }
    return 0;
}
