#pragma once

// Datasets from the statistical and package readers: SPSS, Stata, survey
// packages and field packages all become a dataset through one builder.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/VorraFieldReader.hpp"
#include "VantrelCore/import/ValueLabels.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class StatPackageImportError : public UserFacingError {
public:
    enum class Case { vorraHasNoData, noDataRows, unreadableSPSS, unreadableStata, unreadableVorra, unreadableVorraField };

    static StatPackageImportError vorraHasNoData(const std::string& message);
    static StatPackageImportError noDataRows(std::int64_t columnCount);
    static StatPackageImportError unreadableSPSS();
    // `detail`: what is wrong with the file, when its parts do not agree.
    static StatPackageImportError unreadableStata(const std::string& detail = {});
    static StatPackageImportError unreadableVorra();
    // `detail`: what is wrong with the archive, when it is damaged.
    static StatPackageImportError unreadableVorraField(const FieldPackageRefusal& refusal);

    Case errorCase() const { return case_; }
    std::string errorDescription() const { return what(); }
    bool operator==(const StatPackageImportError& other) const {
        return case_ == other.case_ && std::string_view(what()) == other.what();
    }

private:
    StatPackageImportError(Case errorCase, const std::string& message) : UserFacingError(message), case_(errorCase) {}
    Case case_;
};

namespace StatPackageImporter {

// Each reads the whole file (FileReadError passes through), runs its reader and
// builds the dataset; a reader that cannot make sense of the bytes gives the
// matching "could not be read" error.
ImportedDataset importSPSS(const std::filesystem::path& from);
ImportedDataset importStata(const std::filesystem::path& from);
ImportedDataset importVorra(const std::filesystem::path& from);
ImportedDataset importVorraField(const std::filesystem::path& from);
// The same for a package already in memory; `fallbackName` names the dataset
// when the package has no title.
ImportedDataset importVorraField(std::string_view package, const std::string& fallbackName);

// The shared builder: headers made unique, every column classified, labels
// looked up by original then normalised name, import diagnostics with source
// kind "unknown". Rows are kept exactly as given (not padded or cut); the row
// reports describe any mismatch. Throws noDataRows for no rows and
// TableTooLargeError past the table's limits.
ImportedDataset build(const std::string& name, const std::vector<std::string>& variableNames,
                      const std::map<std::string, std::string>& variableLabels, Table rows);

// The import note for a variable whose value labels are left out of the
// dataset (its cells keep the codes): "Species: value labels were not
// imported; the codes 1–3 are kept." Runs of three or more whole numbers in a
// row are written as a range; more than six parts, as a count and the
// smallest and largest code. Codes whose cells the reader emptied (user-missing
// values, Stata's tagged missing values under their tags) follow: "…; the
// codes 1–7 are kept and the code 9 is emptied."
std::string valueLabelsNote(const std::string& variable, const ValueLabels& labels);

} // namespace StatPackageImporter
} // namespace vantrel
