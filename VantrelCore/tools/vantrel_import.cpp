// Imports one data file and prints a short summary of its variables.
#include "VantrelCore/VantrelCore.hpp"

#include <cstdio>
#include <string>

namespace {

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string summaryLine(const vantrel::DataVariable& v) {
    using vantrel::numtext::integer;
    std::string line = "  " + padded(v.name, 24) + " " + padded(std::string(vantrel::displayName(v.inferredType)), 24) +
                       " " + integer(v.nonMissingCount) + " present, " + integer(v.missingCount) + " missing, " +
                       integer(v.uniqueCount) + " distinct";
    if (v.scaleRange) line += ", range " + v.scaleRange->displayText();
    return line;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: vantrel-import FILE\n", stderr);
        return 2;
    }
    try {
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(argv[1]);
        std::puts((dataset.name + ": " + vantrel::numtext::integer(static_cast<std::int64_t>(dataset.rowCount())) +
                   " rows, " + vantrel::numtext::integer(static_cast<std::int64_t>(dataset.columnCount())) +
                   " columns")
                      .c_str());
        for (const auto& variable : dataset.variables) std::puts(summaryLine(variable).c_str());
        for (const auto& issue : dataset.importMetadata.issues) std::puts(("  ! " + issue.message).c_str());
    } catch (const std::exception& error) {
        std::fputs((std::string(error.what()) + "\n").c_str(), stderr);
        return 1;
    }
    return 0;
}
