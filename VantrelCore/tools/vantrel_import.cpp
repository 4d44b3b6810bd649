// Imports one data file and prints a short summary of its variables.
#include "VantrelCore/VantrelCore.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vantrel-import FILE\n");
        return 2;
    }
    try {
        vantrel::ImportedDataset dataset = vantrel::CSVImporter::importCSV(argv[1]);
        std::printf("%s: %zu rows, %zu columns\n", dataset.name.c_str(), dataset.rowCount(), dataset.columnCount());
        for (const auto& v : dataset.variables) {
            std::string kind(vantrel::displayName(v.inferredType));
            std::printf("  %-24s %-24s %lld present, %lld missing, %lld distinct\n", v.name.c_str(), kind.c_str(),
                        static_cast<long long>(v.nonMissingCount), static_cast<long long>(v.missingCount),
                        static_cast<long long>(v.uniqueCount));
        }
        for (const auto& issue : dataset.importMetadata.issues) std::printf("  ! %s\n", issue.message.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
