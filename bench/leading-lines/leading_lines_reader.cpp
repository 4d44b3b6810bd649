// What the import reads from each file named: one JSON line per file with its
// headers, rows and notes (or the sentence it ended with), for
// leading_lines_differential.py to compare with what each file's writer wrote.
// Run by hand (not in CI): see docs/benchmarks.md.
//
//   leading_lines_reader LIST    (LIST: one file path a line)

#include "VantrelCore/import/SpreadsheetImporter.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: leading_lines_reader LIST\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    for (std::string path; std::getline(list, path);) {
        nlohmann::json line{{"file", path}};
        try {
            const vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(path);
            line["header"] = dataset.headers;
            nlohmann::json rows = nlohmann::json::array();
            for (std::size_t r = 0; r < dataset.rows.size(); ++r) {
                nlohmann::json row = nlohmann::json::array();
                for (const auto& cell : dataset.rows[r]) row.push_back(std::string(cell));
                rows.push_back(std::move(row));
            }
            line["rows"] = std::move(rows);
            line["notes"] = dataset.importMetadata.notes;
        } catch (const std::exception& error) {
            line["error"] = error.what();
        }
        std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return 0;
}
