// Printing, PDF export, sharing and previewing reports through the router.

#include "RouterTestSupport.hpp"

#include "OrraStudio/bridge/BridgeTempFolder.hpp"
#include "OrraStudio/bridge/BridgeWebView.hpp"

#include "VantrelCore/support/Files.hpp"
#include "testing/FileWorkerGate.hpp"

namespace web_view_command_tests {

using namespace orra;
using nlohmann::json;

// Answers every call at once with the scripted values: print outcome, PDF bytes (nullopt meaning
// no PDF), and a record of each share-menu request with its canOpen flag.
class ScriptedWebView : public BridgeWebView {
public:
    BridgeWebView::PrintResult print;
    std::optional<QByteArray> pdf = QByteArray("%PDF-1.4 page");
    std::vector<std::pair<std::filesystem::path, bool>> shared;
    void printPage(std::function<void(PrintResult)> done) override { done(print); }
    void printToPdf(std::function<void(std::optional<QByteArray>)> done) override { done(pdf); }
    void showShareMenu(const std::filesystem::path& file, bool canOpen) override { shared.emplace_back(file, canOpen); }
};

class WebViewCommands : public orra::testing::RouterTest {
protected:
    ScriptedWebView view;
    std::vector<std::filesystem::path> opened;
    // A second router with an openFile hook that records paths, for commands that open files when
    // no web view is set.
    OrraDesktopBridgeRouter withOpener{{.dialogs = panels, .previewer = previewer, .openFile = [this](const std::filesystem::path& f) { opened.push_back(f); }}};
};

TEST_F(WebViewCommands, PrintAndPDFNeedTheWebView) {
    // Until router.webView is set, both commands are rejected before their arguments matter.
    EXPECT_EQ(rejection("print_window"), "Sidecar failed: Web view unavailable");
    EXPECT_EQ(rejection("export_pdf_native", R"({"path": $1})", root / "a.pdf"),
              "Sidecar failed: Web view unavailable");
    router.webView = &view;
    // A successful print answers with a null value.
    EXPECT_EQ(value("print_window"), nullptr);
    // A cancel is answered as a cancel, not as a failure.
    view.print = {BridgeWebView::PrintOutcome::cancelled, {}};
    EXPECT_EQ(value("print_window"), nullptr);
    view.print = {BridgeWebView::PrintOutcome::failed, "The page could not be printed."};
    EXPECT_EQ(rejection("print_window"), "Sidecar failed: The page could not be printed.");
}

TEST_F(WebViewCommands, PDFExportReplacesTheFileWholeOrNotAtAll) {
    router.webView = &view;
    const auto target = root / "report.pdf";
    vantrel::Files::writeAtomically(target, "old");
    EXPECT_EQ(value("export_pdf_native", R"({"path": $1})", target), nullptr);
    EXPECT_EQ(vantrel::Files::readAll(target), "%PDF-1.4 page");

    // With no PDF from the view, the export is rejected and the target must keep its earlier
    // bytes.
    view.pdf.reset();
    EXPECT_FALSE(rejection("export_pdf_native", R"({"path": $1})", target).empty());
    view.pdf = QByteArray("new");
    // A target in a directory that does not exist is rejected, as is a call without a path.
    EXPECT_FALSE(rejection("export_pdf_native", R"({"path": $1})", root / "missing" / "r.pdf").empty());
    EXPECT_FALSE(rejection("export_pdf_native").empty());
    // After the three failures the file still holds the first export, whole.
    EXPECT_EQ(vantrel::Files::readAll(target), "%PDF-1.4 page");
}

// name is the test's suffix; filename is what share_report receives; shared is the expected name
// inside BridgeTempFolder; canOpen is the flag expected at showShareMenu.
struct ShareCase {
    const char* name;
    std::string filename;
    std::string shared;
    bool canOpen;
};

class ShareNames : public WebViewCommands, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(ShareNames, ReportsAreWrittenUnderACleanNameInThePrivateFolder) {
    const auto& param = GetParam();
    router.webView = &view;
    // Non-ASCII contents check that the bytes reach the file unchanged.
    EXPECT_EQ(value("share_report", R"({"contents": "Bericht ü", "filename": $1})", param.filename), nullptr);
    ASSERT_EQ(view.shared.size(), 1u);
    EXPECT_EQ(view.shared[0].first, BridgeTempFolder::path() / param.shared);
    EXPECT_EQ(view.shared[0].second, param.canOpen);
    EXPECT_EQ(vantrel::Files::readAll(view.shared[0].first), "Bericht ü");
}

// Space, slash and question mark become "-". An empty name or ".." falls back to
// vantrel-report.doc. ".desktop" and ".sh" names are shared with canOpen false. In "longScript", é
// (2 bytes) plus 252 r, 中中 (6 bytes) and .pdf make 264 bytes; they become é plus 249 r and .pdf,
// which is 255 bytes.
INSTANTIATE_TEST_SUITE_P(
    Names, ShareNames,
    ::testing::Values(ShareCase{"spec", "Q3 results/final?.doc", "Q3-results-final-.doc", true},
                      ShareCase{"empty", "", "vantrel-report.doc", true},
                      ShareCase{"otherScripts", "Résumé_β-２.HTML", "Résumé_β-２.HTML", true},
                      ShareCase{"parent", "..", "vantrel-report.doc", true},
                      ShareCase{"escape", "../../x.desktop", "-..-x.desktop", false}, // never hidden either
                      ShareCase{"program", "run.sh", "run.sh", false},
                      // Cut within the system's 255 bytes, never inside a character, the extension kept.
                      ShareCase{"long", std::string(300, 'r') + ".doc", std::string(251, 'r') + ".doc", true},
                      ShareCase{"longScript", "\u00e9" + std::string(252, 'r') + "\u4e2d\u4e2d.pdf",
                                "\u00e9" + std::string(249, 'r') + ".pdf", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a web view, share_report hands its file to openFile; a .desktop report still answers ok
// but is never opened.
TEST_F(WebViewCommands, WithoutAWebViewOnlyReportTypesReachTheOpener) {
    // Posts one command and waits until exactly one reply has arrived.
    auto run = [this](std::string_view args) {
        int replies = 0;
        orra::testing::postToRouter(withOpener, "share_report", args, {},
                                    [&](BridgeOutcome o) { ++replies; EXPECT_TRUE(o.ok) << o.message; });
        orra::testing::waitUntil([&] { return replies > 0; });
        EXPECT_EQ(replies, 1);
    };
    run(R"({"contents": "x", "filename": "r.txt"})");
    run(R"({"contents": "x", "filename": "r.desktop"})");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].filename(), "r.txt");
}

// Each preview overwrites the same fixed file and opens it again, so both answers carry one path
// and the file holds the latest contents.
TEST_F(WebViewCommands, PreviewsOverwriteOneFileAndOpenItEachTime) {
    std::vector<json> paths;
    for (const char* contents : {"<p>one</p>", "<p>two</p>"})
        orra::testing::postToRouter(withOpener, "report_preview", R"({"contents": $1})", {contents},
                                    [&](BridgeOutcome o) { paths.push_back(o.value); });
    orra::testing::waitUntil([&] { return paths.size() == 2; });
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0], paths[1]);
    EXPECT_EQ(std::filesystem::path(paths[0].get<std::string>()),
              BridgeTempFolder::path() / "vantrel-orra-report-preview.html");
    EXPECT_EQ(vantrel::Files::readAll(paths[1].get<std::string>()), "<p>two</p>");
    EXPECT_EQ(opened.size(), 2u);
}

// The PDF, the shared report and the preview are written on the bridge's
// file worker: while it is held, nothing is answered, written or shown.
struct HeldWriteCase {
    const char* name;
    const char* command;
    std::string_view args; // $1: the PDF's path
    std::string written;   // the file the command writes, relative to the private folder ("" the PDF)
};

class HeldWebViewWrites : public WebViewCommands, public ::testing::WithParamInterface<HeldWriteCase> {};

// While the gate holds the file worker, processEvents lets the router take the command, yet
// nothing is answered, written or shown. Once the gate closes at the end of the scope, the write
// completes and the answer follows.
TEST_P(HeldWebViewWrites, AnswerAndShowOnlyOnceWritten) {
    const HeldWriteCase& param = GetParam();
    router.webView = &view;
    const std::filesystem::path pdf = root / "report.pdf";
    // An empty written name means the command writes the PDF path under root.
    const std::filesystem::path file = param.written.empty() ? pdf : BridgeTempFolder::path() / param.written;
    // Removing the file first ensures the existence checks see only this run's write.
    std::filesystem::remove(file);
    std::optional<BridgeOutcome> outcome;
    {
        orra::testing::FileWorkerGate gate;
        orra::testing::postToRouter(router, param.command, param.args, {pdf},
                                    [&](BridgeOutcome answer) { outcome = std::move(answer); });
        QCoreApplication::processEvents();
        EXPECT_FALSE(outcome);
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_TRUE(view.shared.empty());
    }
    ASSERT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->ok) << outcome->message;
    EXPECT_TRUE(std::filesystem::exists(file));
    // Only share_report shows the share menu.
    EXPECT_EQ(view.shared.size(), std::string_view(param.command) == "share_report" ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HeldWebViewWrites,
    ::testing::Values(HeldWriteCase{"pdf", "export_pdf_native", R"({"path": $1})", ""},
                      HeldWriteCase{"share", "share_report", R"({"contents": "x", "filename": "r.doc"})", "r.doc"},
                      HeldWriteCase{"preview", "report_preview", R"({"contents": "<p>x</p>"})",
                                    "vantrel-orra-report-preview.html"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a hook the command still answers null; with one, the hook receives the "command"
// argument, or nullopt when it is absent.
TEST_F(WebViewCommands, ReportBuilderHookGetsTheCommand) {
    EXPECT_EQ(value("open_report_builder"), nullptr);
    std::vector<std::optional<std::string>> calls;
    router.onOpenReportBuilder = [&](const std::optional<std::string>& c) { calls.push_back(c); };
    value("open_report_builder", R"({"command": "compose"})");
    value("open_report_builder");
    EXPECT_EQ(calls, (std::vector<std::optional<std::string>>{"compose", std::nullopt}));
}

} // namespace web_view_command_tests
