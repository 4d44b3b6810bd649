#include "VantrelCore/import/NumbersImporter.hpp"

#include "VantrelCore/import/CSVImporter.hpp"
#include "VantrelCore/import/ZipArchiveReader.hpp"
#include "VantrelCore/support/ChildProcess.hpp"
#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/NumberText.hpp"
#include "VantrelCore/support/ProgramFolders.hpp"
#include "VantrelCore/support/Text.hpp"

#include <csignal>
#include <cstdlib>
#include <system_error>

namespace vantrel {

NumbersImportError NumbersImportError::cannotParse(const std::string& detail) {
    return {Case::cannotParse, "This Numbers file could not be read (" + detail +
                                   "). Export it as CSV or Excel from Numbers and import that instead."};
}

NumbersImportError NumbersImportError::converterUnavailable() {
    return {Case::converterUnavailable, "The Numbers converter could not start. Export the file as CSV or Excel from "
                                        "Numbers and import that instead."};
}

NumbersImportError NumbersImportError::emptyDocument() {
    return {Case::emptyDocument,
            "The Numbers file has no table data. Check that the first sheet contains a table with your data."};
}

namespace NumbersImporter {

namespace {

constexpr const char* kConverterName = "vantrel-numbers-converter";
constexpr const char* kScriptName = "xlsx.full.min.js";

// The script, read and checked as UTF-8 text the engine can hand over.
bool scriptIsUsable(const std::filesystem::path& location) {
    try {
        const std::string script = Files::readAll(location);
        return text::isValidUTF8(script) && script.find('\0') == std::string::npos;
    } catch (const FileReadError&) {
        return false;
    }
}

// Before the script sees the document, the document must be an archive whose
// entries stay within the budget an XLSX workbook of its size gets.
void checkArchive(std::string_view documentBytes) {
    try {
        ZipArchiveReader::ReadBudget budget(documentBytes.size());
        for (const ZipArchiveReader::Entry& entry : ZipArchiveReader::centralDirectoryEntries(documentBytes))
            budget.charge(entry);
    } catch (const ZipArchiveReader::ZipError& error) {
        throw NumbersImportError::cannotParse(error.what());
    }
}

std::chrono::milliseconds backstopTime(const ConversionLimits& limits) {
    return 10 * limits.processorTime + std::chrono::minutes(1);
}

std::string megabytes(std::uint64_t bytes) { return numtext::integer(static_cast<std::int64_t>(bytes >> 20)) + " MB"; }

} // namespace

namespace {

// The path an override names; only an absolute one counts, since a relative
// one would be found from the working folder, which may be anyone's.
std::optional<std::filesystem::path> overridePath(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value != '/') return std::nullopt;
    return std::filesystem::path(value);
}

} // namespace

// Both are found from the running program's own file (ProgramFolders): an
// installed copy, or a program of the build tree, runs only the converter and
// the script installed with it.
std::filesystem::path scriptLocation() {
    if (auto overridden = overridePath(kScriptOverrideVariable)) return *overridden;
    const auto resources = ProgramFolders::resourcesFolder();
    return resources ? *resources / "sheetjs" / kScriptName : std::filesystem::path();
}

std::filesystem::path converterLocation() {
    if (auto overridden = overridePath(kConverterOverrideVariable)) return *overridden;
    const auto folder = ProgramFolders::programFolder();
    return folder ? *folder / kConverterName : std::filesystem::path();
}

ConversionLimits conversionLimits(std::size_t documentBytes) {
    // The engine and the script alone take about 100 MB.
    const std::uint64_t megabytesOfDocument = documentBytes >> 20;
    return {(std::uint64_t{1} << 30) + 64 * static_cast<std::uint64_t>(documentBytes),
            std::chrono::seconds(30 + 4 * megabytesOfDocument)};
}


std::string convertToCSV(std::string_view documentBytes) {
    return convertToCSV(documentBytes, conversionLimits(documentBytes.size()));
}

std::string convertToCSV(std::string_view documentBytes, const ConversionLimits& limits) {
    const std::filesystem::path script = scriptLocation();
    if (!scriptIsUsable(script)) throw NumbersImportError::converterUnavailable();
    checkArchive(documentBytes);

    const auto seconds = std::chrono::ceil<std::chrono::seconds>(limits.processorTime).count();
    const auto backstop = backstopTime(limits);
    // The helper's own cap on processor time, a second above the limit
    // watched here, only matters should this process be gone.
    const std::string processorSeconds = numtext::integer(seconds + 1);
    const std::filesystem::path converter = converterLocation();
    if (converter.empty()) throw NumbersImportError::converterUnavailable();
    ChildProcess::Result result;
    try {
        result = ChildProcess::run(converter, {script.string(), processorSeconds}, documentBytes,
                                   {limits.memoryBytes, backstop, static_cast<std::size_t>(limits.memoryBytes),
                                    limits.processorTime});
    } catch (const std::system_error&) {
        throw NumbersImportError::converterUnavailable();
    }
    const std::string tooLong = "the conversion used more than " + numtext::integer(seconds) +
                                " seconds of processor time";
    switch (result.ending) {
    case ChildProcess::Ending::memoryLimit:
    case ChildProcess::Ending::outputLimit:
        throw NumbersImportError::cannotParse("the conversion needed more than " + megabytes(limits.memoryBytes) +
                                              " of memory");
    case ChildProcess::Ending::processorTimeLimit:
        throw NumbersImportError::cannotParse(tooLong);
    case ChildProcess::Ending::timeLimit:
        throw NumbersImportError::cannotParse(
            "the conversion was still running after " +
            numtext::integer(std::chrono::ceil<std::chrono::seconds>(backstop).count()) + " seconds");
    case ChildProcess::Ending::signalled:
        // The processor-time cap ends it with SIGXCPU; the script engine's own
        // out-of-memory trap with SIGILL or SIGTRAP.
        if (result.signal == SIGXCPU) throw NumbersImportError::cannotParse(tooLong);
        throw NumbersImportError::cannotParse("the conversion stopped unexpectedly");
    case ChildProcess::Ending::exited:
        break;
    }
    if (result.exitCode != 0 || result.output.empty())
        throw NumbersImportError::cannotParse("the conversion stopped unexpectedly");
    const char status = result.output.front();
    result.output.erase(0, 1);
    if (status == 'C') return std::move(result.output);
    if (status == 'E') throw NumbersImportError::cannotParse(result.output);
    throw NumbersImportError::converterUnavailable();
}

ImportedDataset importNumbers(const std::filesystem::path& from) {
    std::string csv = convertToCSV(Files::readAll(from));
    if (text::trimmedView(csv).empty()) throw NumbersImportError::emptyDocument();
    // The converter's CSV is this program's writing: a cell beginning with # is no comment.
    return CSVImporter::importCSV(from.filename().string(), std::move(csv), CSVParser::TextSource::ownWriting);
}

} // namespace NumbersImporter
} // namespace vantrel
