// Single-line fields that show a stored text keep it whole: Qt's line edit
// cuts its text at 32,767 characters unless told otherwise, and the next edit
// saved the cut text back.

#include "QuantScreenTestSupport.hpp"

#include "OrraStudio/app/field/OrraFieldStudioShellView.hpp"
#include "OrraStudio/app/integration/OrraIntegrationJointView.hpp"
#include "OrraStudio/app/quant/OrraQuantReliabilityScreen.hpp"
#include "OrraStudio/app/report/OrraReportView.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/report/OrraReportWorkspaceStore.hpp"

#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace orra::apptest {
namespace long_line_field_tests {

namespace {

class LongLineFieldTest : public QuantScreenTest {};

// The value goes where a screen reads it; the user adds "!" at its end and
// saves; what was saved is read back from where it was written.
TEST_F(LongLineFieldTest, AFortyThousandCharacterValueSurvivesAnEditAndSave) {
    openWithCSV("team,score,A,B\nBlue,4,1,2\nRed,3,2,3\nBlue,5,3,3\nRed,2,4,5\n");
    setRoles({{"team", OrraVariableStrand::demographic},
              {"score", OrraVariableStrand::quantOutcome},
              {"A", OrraVariableStrand::quantItem},
              {"B", OrraVariableStrand::quantItem}});
    // Past 32,767 characters, and several bytes long in UTF-8 at its end.
    const std::string value = std::string(39'996, 'w') + "\u00e9t\u00e9!";
    const QString shown = QString::fromStdString(value);

    struct Case {
        const char* where;
        QString placeholder;
        std::function<void()> store;
        std::function<std::unique_ptr<QWidget>()> screen;
        std::function<void(QWidget&)> save; // empty: each keystroke saves
        std::function<std::string()> saved;
    };
    const std::vector<Case> cases{
        {"field studio: study title", QStringLiteral("Study title"),
         [&] {
             OrraFieldWorkspace workspace = state.fieldWorkspaceStorage();
             workspace.study.title = value;
             state.setFieldWorkspaceStorage(workspace);
         },
         [&]() -> std::unique_ptr<QWidget> { return std::make_unique<OrraFieldStudioShellView>(state); }, {},
         [&] {
             state.flushAreaWrites();
             return OrraFieldWorkspaceStore::loadDraft(*settings()).study.title;
         }},
        {"report: author line", QStringLiteral("Author line (optional)"),
         [&] {
             OrraReportWorkspace report = state.reportWorkspaceStorage();
             report.authorLine = value;
             state.setReportWorkspaceStorage(report);
         },
         [&]() -> std::unique_ptr<QWidget> { return std::make_unique<OrraReportView>(state); }, {},
         [&] {
             state.flushAreaWrites();
             const auto report = OrraReportWorkspaceStore::load(*state.projectURL());
             return report ? report->authorLine : std::string();
         }},
        {"joint display: title", QStringLiteral("Display title"),
         [&] { state.buildJointDisplay(value, "team", "score", {}); },
         [&]() -> std::unique_ptr<QWidget> { return std::make_unique<OrraIntegrationJointView>(state); },
         [](QWidget& screen) {
             QTest::mouseClick(static_cast<OrraIntegrationJointView&>(screen).generateButton(), Qt::LeftButton);
         },
         [&] {
             state.flushAreaWrites();
             const auto integration = OrraIntegrationWorkspaceStore::load(*state.projectURL());
             return integration && !integration->jointDisplays.empty() ? integration->jointDisplays.front().title
                                                                        : std::string();
         }},
        {"reliability: construct name", QStringLiteral("Construct name"),
         [&] {
             OrraQuantSettings settings = state.quantSettingsStorage();
             settings.constructName = value;
             state.setQuantSettingsStorage(settings);
         },
         [&]() -> std::unique_ptr<QWidget> { return std::make_unique<OrraQuantReliabilityScreen>(state); }, {},
         [&] { return settingsFile().at("constructName").get<std::string>(); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        c.store();
        const std::unique_ptr<QWidget> screen = c.screen();
        uitest::settle(*screen, {1280, 900});
        QLineEdit* field = nullptr;
        for (auto* candidate : screen->findChildren<QLineEdit*>())
            if (candidate->placeholderText() == c.placeholder && candidate->isVisibleTo(screen.get())) field = candidate;
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), shown);
        field->setFocus();
        field->end(false);
        QTest::keyClicks(field, QStringLiteral("!"));
        if (c.save) c.save(*screen);
        EXPECT_EQ(c.saved(), value + "!");
    }
}

} // namespace
} // namespace long_line_field_tests
} // namespace orra::apptest
