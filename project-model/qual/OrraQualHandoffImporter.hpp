#pragma once

// Turns one Narrix hand-off bundle into a new project package: the bundle's
// table becomes the dataset with the variable map's roles, its coded workspace
// becomes the qualitative workspace with every coded passage re-pointed from
// the exporter's source to one cell of the dataset, and the project takes the
// exporter's title, the explanatory design and a summary naming the
// exporter's version. The whole bundle is read and converted before anything
// is written.
//
// No state: imports to different destinations may run at the same time on
// different threads. Nothing serialises two imports to one destination.

#include "project-model/qual/OrraQualHandoffBundle.hpp"
#include "project-model/qual/OrraQualHandoffRecords.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"
#include "project-model/roles/OrraVariableStrand.hpp"

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orra {

struct OrraQualHandoffImporter {
    using Manifest = OrraQualHandoffManifest;
    using SourceMapping = OrraQualHandoffSourceMapping;

    // The current bundle version; 1 and 2 are read the same way.
    static constexpr std::int64_t handoffVersion = 2;

    // What the bundle held that points to a code or theme it does not hold:
    // none of it could be shown or kept, so it is left out and counted.
    struct LeftOut {
        std::int64_t applicationsWithoutCode = 0; // coded passages
        std::int64_t themeLinksWithoutCode = 0;   // a theme's code ids
        std::int64_t quoteLinksWithoutCode = 0;   // a quote's code ids
        std::int64_t quoteLinksWithoutTheme = 0;  // a quote's theme ids

        bool operator==(const LeftOut&) const = default;
    };

    struct Result {
        std::filesystem::path projectURL; // the destination as passed in
        Manifest manifest;                // the bundle's, as read
        std::int64_t rowCount = 0;        // rows of the imported dataset
        std::int64_t codesImported = 0;   // the codes of the bundle's workspace
        LeftOut leftOut;

        bool operator==(const Result&) const = default;
    };

    // The importer's own failures; what() is the sentence shown to the user.
    class ImportError : public vantrel::UserFacingError {
    public:
        enum class Case {
            unsupportedHandoffVersion,
            missingFile,
            unknownSource,
            invalidHandoff,
            emptyDataset,
            sourceRowOutOfRange,
        };

        // "Narrix handoff version <version> is not supported by this Orra Studio build."
        static ImportError unsupportedHandoffVersion(std::int64_t version);
        // "Narrix handoff is missing <path>."
        static ImportError missingFile(std::string path);
        // "Narrix handoff references an unknown source (<sourceId>)."
        static ImportError unknownSource(std::string sourceId);
        // "This folder is not a valid Narrix handoff bundle."
        static ImportError invalidHandoff();
        // "Narrix handoff dataset has no rows."
        static ImportError emptyDataset();
        // "Narrix handoff source (<sourceId>) refers to row index <rowIndex>,
        // which matches no case of the dataset."
        static ImportError sourceRowOutOfRange(std::string sourceId, std::int64_t rowIndex);

        Case errorCase() const { return case_; }
        // The version of unsupportedHandoffVersion, the row index of sourceRowOutOfRange.
        std::optional<std::int64_t> number() const { return number_; }
        // The path of missingFile, the source of unknownSource and sourceRowOutOfRange.
        const std::optional<std::string>& text() const { return text_; }

        bool operator==(const ImportError& other) const {
            return case_ == other.case_ && std::string_view(what()) == other.what();
        }

    private:
        ImportError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}

        Case case_;
        std::optional<std::int64_t> number_;
        std::optional<std::string> text_;
    };

    // Where the records of "handoff/dataset.csv" went in the dataset. The
    // delimited-text import drops records whose every cell is missing, so a
    // bundle's "rowIndex" (a record's position among the file's data records)
    // is found through the record number each dataset row keeps in its import
    // summary (the header is record 1), never used as a row number directly.
    class DatasetRows {
    public:
        explicit DatasetRows(const vantrel::ImportedDataset& dataset);
        // The dataset row made from the record at `rowIndex`; absent when that
        // record was dropped or is not in the file.
        std::optional<std::int64_t> row(std::int64_t rowIndex) const;

    private:
        std::vector<std::int64_t> recordNumbers_; // ascending, one per dataset row
    };

    // Reads the bundle at `from` and writes a new package at `to`, where
    // nothing may be yet but an empty folder of this account's that the
    // project-making rule adopts (OrraProjectArchive::PackageInMaking); the
    // package is then complete. Throws ImportError, OrraProjectError
    // (writeFailed with the rule's reason when `to` is taken), and a failed
    // read, parse, dataset import or write unchanged. The bundle is read
    // whole before `to` is looked at. A failure before the package is created
    // writes nothing; a later one removes the package this call created.
    static Result importHandoff(const std::filesystem::path& from, const std::filesystem::path& to);

    // The bundle's workspace as the project's: ids, texts and times kept,
    // each coded passage pointed to its source's dataset row and
    // "qualVariable", the member checks' empty dates filled with today's. A
    // code whose name is blank is named "Untitled code <n>" (n from 1, a name
    // the bundle already uses skipped), so it shows and is kept with its
    // passages; a coded passage whose code the bundle does not hold is left
    // out, and so is a theme's or quote's link to a code or theme it does not
    // hold.
    // Throws unknownSource for a reference to no manifest source (applications
    // before quotes, first failure wins), sourceRowOutOfRange for a used source
    // whose row is in no dataset row. A "sourceId" listed twice: the first counts.
    static OrraQualWorkspace remapWorkspace(const NarrixHandoffWorkspace& workspace, const Manifest& manifest,
                                            const DatasetRows& rows);

    // What the remapping left out of the bundle's workspace, counted.
    static LeftOut leftOut(const NarrixHandoffWorkspace& bundle, const OrraQualWorkspace& imported);
    // The sentences that say what was left out, one per kind; empty for nothing.
    static std::string leftOutMessage(const LeftOut& leftOut);

    // Gives each variable named in the map with a "role" that role's kind and
    // include flags; every other field, inferredType included, stays.
    static void applyVariableMap(const OrraQualHandoffBundle::VariableMap& map, vantrel::ImportedDataset& to);

    // The role a "role" text names, by exact comparison; exclude for any other text.
    static OrraVariableStrand strand(std::string_view forRole);
};

} // namespace orra
