// The codebook screen: adding (blank names refused, the name trimmed, the
// definition kept as typed), saving a row (a blank name keeps the previous
// one), deleting with its cascade through coded answers, themes and quotes,
// "<n> uses" over every text variable, and row drafts that survive other
// codes coming and going; every change read back from "qual/workspace.json".

#include "QualCodingTestSupport.hpp"

#include "OrraStudio/tests/StateTestSupport.hpp"

#include "OrraStudio/app/qual/OrraQualCodebookView.hpp"
#include "OrraStudio/app/qual/QualScreenParts.hpp"

#include "project-model/package/OrraProjectDatasetStore.hpp"
#include "project-model/qual/OrraQualWorkspaceStore.hpp"

#include "VantrelCore/dataset/Table.hpp"
#include "VantrelUI/kit/GrowingTextField.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/Waiting.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <atomic>
#include <thread>

namespace orra::apptest {
namespace qual_codebook_screen_tests {

namespace {

class CodebookScreenTest : public QualScreenTest {
protected:
    static constexpr const char* kAnswers = "id,comment,note\n"
                                            "1,Loved the friendly staff,short\n"
                                            "2,Parking was hard,ok\n";

    static void typeName(OrraQualCodebookView& screen, const QString& text) {
        screen.newCodeNameField()->setText(QString());
        QTest::keyClicks(screen.newCodeNameField(), text);
    }
    static CodebookRow* row(OrraQualCodebookView& screen, const vantrel::UUID& id) {
        for (auto* candidate : screen.rows()) {
            if (candidate->codeID() == id) return candidate;
        }
        return nullptr;
    }
    static nlohmann::json fileCode(const nlohmann::json& file, const vantrel::UUID& id) {
        for (const auto& code : file.at("codes")) {
            if (code.at("id") == id.text()) return code;
        }
        return nullptr;
    }
};

TEST_F(CodebookScreenTest, AddRefusesBlankNamesStoresTheNameTrimmedAndTheDefinitionAsTyped) {
    openWithCSV(kAnswers, {"comment"});
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    EXPECT_EQ(screen.codesCard()->tagChip()->text(), QStringLiteral("0"));
    EXPECT_TRUE(screen.emptyHint()->isVisibleTo(&screen));
    EXPECT_TRUE(screen.rows().empty());

    typeName(screen, QStringLiteral("   "));
    EXPECT_FALSE(screen.addButton()->isEnabled());
    // Pasted tabs, line breaks and an ideographic space count as blank too.
    for (const char* blank : {"", " \t ", "\n", "\u3000"}) {
        SCOPED_TRACE(blank);
        screen.newCodeNameField()->setText(QString::fromUtf8(blank));
        EXPECT_FALSE(screen.addButton()->isEnabled());
    }

    // The definition field grows with its lines, from two up to four.
    for (const auto& [text, lines] : {std::pair{"one", 2}, std::pair{"1\n2\n3", 3}, std::pair{"1\n2\n3\n4\n5\n6", 4}}) {
        screen.newCodeDefinitionField()->setPlainText(QString::fromUtf8(text));
        EXPECT_EQ(screen.newCodeDefinitionField()->visibleLines(), lines) << text;
    }

    typeName(screen, QStringLiteral("  Trust in staff  "));
    screen.newCodeDefinitionField()->setPlainText(QStringLiteral("  Mentions of\nfeeling safe \n"));
    ASSERT_TRUE(screen.addButton()->isEnabled());
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);

    EXPECT_TRUE(screen.newCodeNameField()->text().isEmpty());
    EXPECT_TRUE(screen.newCodeDefinitionField()->toPlainText().isEmpty());
    EXPECT_FALSE(screen.addButton()->isEnabled());
    const auto file = workspaceFile();
    ASSERT_EQ(file.at("codes").size(), 1u);
    EXPECT_EQ(file.at("codes").at(0).at("name"), "Trust in staff");
    EXPECT_EQ(file.at("codes").at(0).at("definition"), "  Mentions of\nfeeling safe \n");
    EXPECT_EQ(screen.codesCard()->tagChip()->text(), QStringLiteral("1"));
    EXPECT_FALSE(screen.emptyHint()->isVisibleTo(&screen));
    ASSERT_EQ(screen.rows().size(), 1u);
    EXPECT_EQ(screen.rows()[0]->nameField()->text(), QStringLiteral("Trust in staff"));
    EXPECT_EQ(screen.rows()[0]->definitionField()->toPlainText(), QStringLiteral("  Mentions of\nfeeling safe \n"));

    // A name the codebook has, letter case and surrounding spaces aside, is
    // refused and the hint says why; another is added, rows in stored order.
    for (const char* taken : {"Trust in staff", "  TRUST in Staff "}) {
        SCOPED_TRACE(taken);
        typeName(screen, QString::fromUtf8(taken));
        EXPECT_FALSE(screen.addButton()->isEnabled());
        EXPECT_TRUE(screen.newCodeNameField()->parentWidget()->findChild<QLabel*>(QStringLiteral("takenNameHint"), Qt::FindDirectChildrenOnly)->isVisibleTo(&screen));
    }
    typeName(screen, QStringLiteral("Trust in staff at night"));
    EXPECT_FALSE(screen.newCodeNameField()->parentWidget()->findChild<QLabel*>(QStringLiteral("takenNameHint"), Qt::FindDirectChildrenOnly)->isVisibleTo(&screen));
    QTest::mouseClick(screen.addButton(), Qt::LeftButton);
    EXPECT_EQ(workspaceFile().at("codes").size(), 2u);
    ASSERT_EQ(screen.rows().size(), 2u);
    EXPECT_EQ(screen.rows()[1]->nameField()->text(), QStringLiteral("Trust in staff at night"));
    EXPECT_EQ(screen.codesCard()->tagChip()->text(), QStringLiteral("2"));
}

// From the keyboard alone: Return in the name field adds the code (not while
// the name is blank) and leaves the keyboard there for the next one; Tab on to
// the add button and Return presses it, as Space does.
TEST_F(CodebookScreenTest, ReturnAddsFromTheNameFieldAndPressesTheFocusedButton) {
    openWithCSV(kAnswers, {"comment"});
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    screen.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen, orra::testing::kWaitLimitMilliseconds));
    QLineEdit* name = screen.newCodeNameField();
    name->setFocus(Qt::TabFocusReason);

    QTest::keyClicks(name, QStringLiteral("  "));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(screen.rows().empty()) << "a blank name adds nothing";

    name->clear();
    QTest::keyClicks(name, QStringLiteral("Staff"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(screen.rows().size(), 1u);
    EXPECT_EQ(screen.rows()[0]->nameField()->text(), QStringLiteral("Staff"));
    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), name);

    // Each a name of its own: a name the codebook has keeps the button disabled.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClicks(name, QStringLiteral("Pacing ") + QKeySequence(key).toString());
        while (QApplication::focusWidget() != screen.addButton()) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            ASSERT_NE(QApplication::focusWidget(), before) << "Tab moves on towards the add button";
        }
        const std::size_t rows = screen.rows().size();
        QTest::keyClick(screen.addButton(), key);
        EXPECT_EQ(screen.rows().size(), rows + 1) << QKeySequence(key).toString().toStdString();
    }
    EXPECT_EQ(workspaceFile().at("codes").size(), 4u);
}

TEST_F(CodebookScreenTest, SaveStoresTheTrimmedNameAndABlankNameKeepsThePreviousOne) {
    openWithCSV(kAnswers, {"comment"});
    state.addCode("Staff", "old");
    const auto id = codeID("Staff");
    state.toggleCode(id, {0, "comment"});
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    auto* staff = row(screen, id);
    ASSERT_NE(staff, nullptr);

    staff->nameField()->setText(QStringLiteral("  Helpful staff "));
    staff->definitionField()->setPlainText(QStringLiteral("new\n"));
    QTest::mouseClick(staff->saveButton(), Qt::LeftButton);
    EXPECT_EQ(fileCode(workspaceFile(), id).at("name"), "Helpful staff");
    EXPECT_EQ(fileCode(workspaceFile(), id).at("definition"), "new\n");
    // The field keeps what was typed.
    EXPECT_EQ(row(screen, id)->nameField()->text(), QStringLiteral("  Helpful staff "));

    // A blank name keeps "Helpful staff"; the code and its coded answer survive
    // the next re-validation.
    staff->nameField()->setText(QStringLiteral("  \t"));
    QTest::mouseClick(staff->saveButton(), Qt::LeftButton);
    state.refreshQualDefaults();
    const auto file = workspaceFile();
    EXPECT_EQ(fileCode(file, id).at("name"), "Helpful staff");
    ASSERT_EQ(state.qualWorkspaceStorage().codes.size(), 1u);
    EXPECT_EQ(state.qualWorkspaceStorage().codes[0].name, "Helpful staff");
    EXPECT_TRUE(state.isCodeApplied(id, {0, "comment"}));
    EXPECT_EQ(row(screen, id), staff);
    EXPECT_EQ(staff->nameField()->text(), QStringLiteral("Helpful staff")) << "the field shows the name kept";
}

TEST_F(CodebookScreenTest, DeleteCascadesAndOtherRowsKeepTheirDrafts) {
    openWithCSV(kAnswers, {"comment", "note"});
    state.addCode("Staff", "");
    state.addCode("Parking", "");
    const auto staff = codeID("Staff");
    const auto parking = codeID("Parking");
    state.toggleCode(staff, {0, "comment"});
    state.toggleCode(staff, {1, "comment"});
    state.toggleCode(staff, {0, "note"});
    state.toggleCode(parking, {1, "comment"});
    state.addTheme("Service", "");
    const auto theme = state.qualWorkspaceStorage().themes.at(0);
    state.updateTheme(theme.id, theme.name, theme.memo, {staff, parking});
    ASSERT_TRUE(state.saveQuote({0, "comment"}, ""));

    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    // Uses count every coded answer of the workspace, over both text variables.
    EXPECT_EQ(row(screen, staff)->usesLabel()->text(), QStringLiteral("3 uses"));
    EXPECT_EQ(row(screen, parking)->usesLabel()->text(), QStringLiteral("1 uses"));

    row(screen, parking)->nameField()->setText(QStringLiteral("Parking (draft)"));
    QTest::mouseClick(row(screen, staff)->deleteButton(), Qt::LeftButton);
    settleEvents();

    const auto file = workspaceFile();
    ASSERT_EQ(file.at("codes").size(), 1u);
    EXPECT_EQ(file.at("codes").at(0).at("id"), parking.text());
    ASSERT_EQ(file.at("applications").size(), 1u);
    EXPECT_EQ(file.at("applications").at(0).at("codeID"), parking.text());
    EXPECT_EQ(file.at("themes").at(0).at("codeIDs"), nlohmann::json::array({parking.text()}));
    ASSERT_EQ(file.at("quotes").size(), 1u);
    EXPECT_TRUE(file.at("quotes").at(0).at("codeIDs").empty());

    ASSERT_EQ(screen.rows().size(), 1u);
    EXPECT_EQ(row(screen, staff), nullptr);
    EXPECT_EQ(row(screen, parking)->nameField()->text(), QStringLiteral("Parking (draft)"));
    EXPECT_EQ(screen.codesCard()->tagChip()->text(), QStringLiteral("1"));

    // A code added meanwhile gets its own row; the draft stays.
    state.addCode("Waiting", "");
    ASSERT_EQ(screen.rows().size(), 2u);
    EXPECT_EQ(screen.rows()[1]->nameField()->text(), QStringLiteral("Waiting"));
    EXPECT_EQ(row(screen, parking)->nameField()->text(), QStringLiteral("Parking (draft)"));
    // Uses follow coding done elsewhere.
    state.toggleCode(parking, {0, "note"});
    EXPECT_EQ(row(screen, parking)->usesLabel()->text(), QStringLiteral("2 uses"));
}

// A large project: a table of kBackgroundAnalysisRows rows, 60,000 codings of 200 codes.
class LargeCodebookTest : public CodebookScreenTest {
protected:
    std::filesystem::path makeLargePackage(const std::string& name) {
        constexpr int kRows = static_cast<int>(OrraStudioState::kBackgroundAnalysisRows);
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < kRows; ++row) rows.push_back({std::to_string(row), "Answer " + std::to_string(row)});
        const vantrel::ImportedDataset dataset = orra::testing::makeDataset(
            name, {{"id", vantrel::VariableKind::administrative}, {"comment", vantrel::VariableKind::textResponse}},
            rows);
        OrraQualWorkspace workspace;
        workspace.selectedVariableName = "comment";
        for (int i = 0; i < 200; ++i)
            workspace.codes.push_back({vantrel::UUID::random(), "Code " + std::to_string(i), "", {}});
        for (int i = 0; i < 60'000; ++i)
            workspace.applications.push_back({vantrel::UUID::random(),
                                              {i % kRows, "comment"},
                                              workspace.codes[std::size_t(i % 200)].id,
                                              std::nullopt,
                                              "",
                                              {}});
        const auto package = makePackage(name);
        OrraProjectDatasetStore::save(dataset, package);
        OrraQualWorkspaceStore::save(workspace, package);
        return package;
    }
    // The user's open of a large package: read on a worker, then taken in.
    void openInBackground(const std::filesystem::path& package) {
        ASSERT_TRUE(state.openProjectReportingFailure(package));
        ASSERT_TRUE(state.isImporting()) << "a large package is read on a worker";
        ASSERT_TRUE(orra::testing::waitUntil([&] { return !state.isImporting(); }));
        ASSERT_EQ(state.projectURL(), package);
    }
    // Counts the codings' indexes made from now, and those made on this thread.
    struct IndexesMade {
        std::thread::id here = std::this_thread::get_id();
        std::atomic<int> onThisThread = 0;
        std::atomic<int> all = 0;
        IndexesMade() {
            OrraStudioState::setCodingIndexProbeForTesting([this] {
                ++all;
                if (std::this_thread::get_id() == here) ++onThisThread;
            });
        }
        ~IndexesMade() { OrraStudioState::setCodingIndexProbeForTesting({}); }
    };
};

// The user's open reads a large project on a worker, and indexes its codings
// there; the codebook's first show then indexes none and reads no row on the
// window's thread, while every row shows its uses and "Code the answers"
// shows once the answers were read on a worker.
TEST_F(LargeCodebookTest, ALargeProjectsFirstShowIndexesAndReadsNothingHere) {
    const auto package = makeLargePackage("Large");
    const IndexesMade made;
    ASSERT_NO_FATAL_FAILURE(openInBackground(package));

    const vantrel::TableReads reads;
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    ASSERT_TRUE(orra::testing::waitUntil([&] {
        for (auto* button : screen.findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Code the answers") && button->isVisibleTo(&screen)) return true;
        return false;
    }));
    EXPECT_EQ(made.all, 1);
    EXPECT_EQ(made.onThisThread, 0) << "the codings were indexed on the window's thread";
    EXPECT_EQ(reads.rows(), 0u) << "rows read on the window's thread";
    ASSERT_EQ(screen.rows().size(), 200u);
    EXPECT_EQ(screen.rows().front()->usesLabel()->text(), QStringLiteral("300 uses"));
}

// The same open taken in while the codebook shows another project: the
// screen follows the new workspace with the index the worker made, and the
// take-in indexes nothing on the window's thread.
TEST_F(LargeCodebookTest, ALargeProjectTakenInUnderTheCodebookIsIndexedOnlyByItsWorker) {
    openWithCSV(kAnswers, {"comment"});
    OrraQualCodebookView screen(state);
    uitest::settle(screen, {1000, 900});
    const auto package = makeLargePackage("Large");
    const IndexesMade made;
    ASSERT_NO_FATAL_FAILURE(openInBackground(package));
    uitest::settle(screen, {1000, 900});
    EXPECT_EQ(made.all, 1);
    EXPECT_EQ(made.onThisThread, 0) << "the codings were indexed on the window's thread";
    ASSERT_EQ(screen.rows().size(), 200u);
    EXPECT_EQ(screen.rows().front()->usesLabel()->text(), QStringLiteral("300 uses"));
}

} // namespace
}  // namespace qual_codebook_screen_tests
} // namespace orra::apptest
