#pragma once

// The quantitative fixture of the state tests, loaded with its roles.

#include "VantrelCore/dataset/ImportedDataset.hpp"
#include "VantrelCore/import/SpreadsheetImporter.hpp"
#include "testing/TestData.hpp"

#include <filesystem>
#include <string>

namespace orra::testing {

// The quantitative fixture (report/quant-fixture.csv) with its roles: "id"
// administrative, Program and School grouping, Q1–Q4 items, the rest outcomes.
inline vantrel::ImportedDataset quantFixtureDataset() {
    vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(
        orra::testing::stateTestData() / "report" / "quant-fixture.csv");
    using vantrel::VariableKind;
    for (auto& variable : dataset.variables) {
        const std::string& name = variable.name;
        if (name == "id") variable.assignType(VariableKind::administrative);
        else if (name == "Program" || name == "School") variable.assignType(VariableKind::grouping);
        else if (name.starts_with("Q")) variable.assignType(VariableKind::psychometricItem);
        else variable.assignType(VariableKind::outcome);
    }
    return dataset;
}

} // namespace orra::testing
