#pragma once

// A project holding a quantitative fixture for the screen tests of the
// descriptives, group comparison and reliability steps, with the roles set
// by name, and readers for the rows and files the screens produce.

#include "SetupScreenTestSupport.hpp"

#include "OrraStudio/app/quant/QuantScreenParts.hpp"

#include "VantrelFormat/OrraStatFormat.hpp"
#include "testing/LargeQuantTable.hpp"
#include "testing/TestData.hpp"

#include <QComboBox>

#include <map>

namespace orra::apptest {

inline std::filesystem::path quantFixture(const std::string& name) {
    return orra::testing::screenTestData() / "quant" / name;
}

class QuantScreenTest : public SetupScreenTest {
protected:
    // A dataset large enough for the analyses' workers: four sites, three outcomes.
    void openLargeDataset() {
        const auto csv = root() / "large.csv";
        orra::testing::writeLargeQuantCSV(csv, static_cast<int>(OrraStudioState::kBackgroundAnalysisRows), 4, 3);
        openWithFile(csv);
        setRoles({{"site", OrraVariableStrand::demographic}});
        state.applyStrandToNumericVariables(OrraVariableStrand::quantOutcome);
    }

    void setRoles(const std::map<std::string, OrraVariableStrand>& roles) {
        for (const auto& [name, role] : roles) {
            const auto* found = variable(name);
            ASSERT_NE(found, nullptr) << name;
            state.setStrand(role, found->id);
        }
    }

    static std::vector<QStringList> rowsOf(const quant::TextRowsView* view) { return view->rowsModel()->rows(); }

    // Picks the entry with the text as a user would.
    static void choose(QComboBox* picker, const QString& text) {
        const int index = picker->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index);
    }

    // "analysis/quant-settings.json" of the open project, once written.
    nlohmann::json settingsFile() {
        state.flushAreaWrites();
        std::ifstream in(*state.projectURL() / "analysis" / "quant-settings.json");
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    }

    static QString number(double value, int decimals) {
        return QString::fromStdString(OrraStatFormat::number(value, decimals));
    }
};

} // namespace orra::apptest
