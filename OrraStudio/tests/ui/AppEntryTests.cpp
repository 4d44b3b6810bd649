// Start of the application: the command line, the agreement gate, the stored
// appearance, the file handed over at start, the window's sizes, the about panel.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/OrraStudioShellView.hpp"
#include "OrraStudio/app/web/OrraDesktopAnalytics.hpp"
#include "OrraStudio/app/web/OrraV6ShellCoordinator.hpp"
#include "OrraStudio/app/web/OrraV6ShellView.hpp"
#include "OrraStudio/launch/OrraShortcutIntents.hpp"
#include "OrraStudio/tests/ForeignFileNames.hpp"
#include "testing/Waiting.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace orra::apptest {
namespace app_entry_tests {

namespace {

using uitest::findByText;

struct ArgumentCase {
    const char* name;
    QStringList arguments; // after the program name
    bool legacyNative;
    std::optional<QString> openPath; // relative: against the working directory
    std::optional<QString> action = std::nullopt;
};

class LaunchArgumentTest : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(LaunchArgumentTest, ReadsTheNativeSwitchTheActionAndTheFirstPath) {
    const auto& param = GetParam();
    const QString cwd = QStringLiteral("/home/researcher/studies");
    const auto parsed = OrraLaunchArguments::parse(QStringList{QStringLiteral("/usr/bin/orra-studio")} + param.arguments, cwd);
    EXPECT_EQ(parsed.legacyNative, param.legacyNative);
    EXPECT_EQ(parsed.action, param.action);
    ASSERT_EQ(parsed.openPath.has_value(), param.openPath.has_value());
    if (param.openPath) {
        const QString expected = param.openPath->startsWith(QLatin1Char('/')) ? *param.openPath : cwd + "/" + *param.openPath;
        EXPECT_EQ(QString::fromStdString(parsed.openPath->string()), expected);
    }
}

// The paths of a command line on a real disk: a ".." goes up from where a
// link leads, as the system reads it; a path the system cannot follow before
// its ".." opens nothing; and every path not opened is said, with why.
TEST(LaunchPaths, ParentStepsAreTheSystemsAndEveryPathNotOpenedIsSaid) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const std::filesystem::path root = std::filesystem::canonical(scratch.path().toStdString());
    std::filesystem::create_directories(root / "real" / "inner");
    std::filesystem::create_directories(root / "s");
    std::filesystem::create_directory_symlink(root / "real" / "inner", root / "s" / "link");
    std::filesystem::create_directory_symlink(root / "s" / "loop", root / "s" / "loop");
    const QString cwd = QString::fromStdString(root.string());
    const QString tooLong = QStringLiteral("s/") + QString(4100, QLatin1Char('d')) + QStringLiteral("/../x.csv");
    struct Case {
        QStringList arguments;
        std::optional<std::filesystem::path> opened;
        QStringList said;
    };
    const Case cases[] = {
        {{"s/link/../x.csv"}, root / "real" / "x.csv", {}},
        {{cwd + "/s/link/../x.csv"}, root / "real" / "x.csv", {}},
        {{"s/link/../inner/../x.csv"}, root / "real" / "x.csv", {}},
        {{"s/./link/../../s/x.csv/"}, root / "s" / "x.csv", {}},
        {{"s/loop/../x.csv"},
         std::nullopt,
         {"\"s/loop/../x.csv\" is not opened: it cannot be followed: Too many levels of symbolic links before \"..\"."}},
        {{"s/nothere/../x.csv"},
         std::nullopt,
         {"\"s/nothere/../x.csv\" is not opened: it cannot be followed: No such file or directory before \"..\"."}},
        {{tooLong},
         std::nullopt,
         {"\"" + tooLong + "\" is not opened: it cannot be followed: File name too long before \"..\"."}},
        {{"a.csv", "b.csv", "-OrraStudioLegacyNative", "c d.csv"},
         root / "a.csv",
         {"\"b.csv\" is not opened: one file opens at a time, the first one given.",
          "\"c d.csv\" is not opened: one file opens at a time, the first one given."}},
        {{"file://server/share/a.csv", "a.csv", "\x1b]0;owned\x07.csv"},
         root / "a.csv",
         {"\"file://server/share/a.csv\" is not opened: only a file of this computer opens.",
          "\"\\x1b]0;owned\\x07.csv\" is not opened: one file opens at a time, the first one given."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').left(200).toStdString());
        const auto parsed = OrraLaunchArguments::parse(QStringList{QStringLiteral("orra-studio")} + c.arguments, cwd);
        EXPECT_EQ(parsed.openPath, c.opened);
        EXPECT_EQ(parsed.notOpened, c.said);
    }
}

// What the command line is said back with: no control reaches the terminal
// raw, and no direction control turns the name around; the name itself stays
// readable, and a byte of a name in another encoding (Latin-1, Shift-JIS, a
// broken or overlong sequence) is said as that byte. An unknown action is
// named that way.
TEST(LaunchPaths, TextsAreSaidWithoutRawControls) {
    const std::pair<std::string, QString> cases[] = {
        {"new-project", "\"new-project\""},
        {"\x1b]0;owned\x07", "\"\\x1b]0;owned\\x07\""},
        {"\x1b[31mred\x1b[0m", "\"\\x1b[31mred\\x1b[0m\""},
        {"a\u0085b\u009bc\x7f", "\"a\\x85b\\x9bc\\x7f\""},
        {"report\u202etxt.exe\u2066\u200f", "\"report\\u{202e}txt.exe\\u{2066}\\u{200f}\""},
        {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
        {"Zürich ציון", QString::fromUtf8("\"Zürich ציון\"")},
        {"cut \xe2\x9c", "\"cut \\xe2\\x9c\""},
        {"\xef\xbf\xbd spelled", QString::fromUtf8("\"\xef\xbf\xbd spelled\"")},
    };
    for (const auto& [given, said] : cases) EXPECT_EQ(OrraLaunchArguments::quotedForTerminal(given), said);
    for (const auto& name : orra::testing::foreignFileNames())
        EXPECT_EQ(OrraLaunchArguments::quotedForTerminal(name.stem), QString::fromUtf8("\"" + std::string(name.said) + "\""))
            << name.encoding;

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(OrraShortcutIntents::requested(QStringLiteral("\x1b]0;owned\x07")));
    const std::string refused = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused.starts_with("orra-studio: unknown action \"\\x1b]0;owned\\x07\"; the actions are: ")) << refused;
    EXPECT_EQ(refused.find('\x1b'), std::string::npos);
    EXPECT_EQ(refused.find('\x07'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LaunchArgumentTest,
    ::testing::Values(
        ArgumentCase{"nothing", {}, false, std::nullopt},
        ArgumentCase{"native", {"-OrraStudioLegacyNative"}, true, std::nullopt},
        // Only the whole switch is one; anything else is a file of that name.
        ArgumentCase{"longer", {"-OrraStudioLegacyNativeX"}, false, "-OrraStudioLegacyNativeX"},
        ArgumentCase{"otherCase", {"-orrastudiolegacynative"}, false, "-orrastudiolegacynative"},
        ArgumentCase{"doubleDash", {"--OrraStudioLegacyNative"}, false, "--OrraStudioLegacyNative"},
        ArgumentCase{"nativeAnywhere", {"survey.csv", "-OrraStudioLegacyNative", "other.csv"}, true, "survey.csv"},
        ArgumentCase{"firstPathOnly", {"/data/a.vorra", "/data/b.vorra", "/data/c.vorra"}, false, "/data/a.vorra"},
        // The toolkit's options are files of this program: "*" in a folder
        // holding files of those names gives them so.
        ArgumentCase{"toolkitOptionsAreFiles", {"-style", "../wave 2/answers.xlsx"}, false, "-style"},
        ArgumentCase{"pluginFolderAndThemeAreFiles",
                     {"-platformpluginpath", "-platformpluginpathz", "-platformtheme", "-platformthemez"}, false,
                     "-platformpluginpath"},
        ArgumentCase{"webViewArgumentsAreFiles", {"--webEngineArgs", "--no-sandbox", "-OrraStudioLegacyNative"}, true,
                     "--webEngineArgs"},
        ArgumentCase{"toolkitOptionAfterAFile", {"wave 2/answers.xlsx", "-platform", "offscreen"}, false,
                     "wave 2/answers.xlsx"},
        ArgumentCase{"fileAddress", {"file:///data/wave%202/a.csv"}, false, "/data/wave 2/a.csv"},
        ArgumentCase{"afterSeparator", {"--", "-dash.csv", "-OrraStudioLegacyNative"}, false, "-dash.csv"},
        ArgumentCase{"remoteAddressIgnored", {"file://server/share/a.csv", "/data/b.csv"}, false, "/data/b.csv"},
        ArgumentCase{"actionNameIsNoPath", {"--action", "x.vorra", "/data/a.vorra"}, false, "/data/a.vorra", "x.vorra"},
        ArgumentCase{"actionWithoutName", {"/data/a.vorra", "--action"}, false, "/data/a.vorra", ""},
        ArgumentCase{"actionAfterSeparatorIsAPath", {"--", "--action", "new-project"}, false, "--action"}),
    [](const auto& info) { return std::string(info.param.name); });

class AppEntryTest : public AppTest {};

TEST_F(AppEntryTest, FirstStartShowsTheAgreementAndAgreeingOpensTheWorkspaceAtOnce) {
    auto app = launch();
    auto& window = app->window();
    ASSERT_NE(window.agreementView(), nullptr);
    QPointer<QWidget> agreement = window.agreementView();
    EXPECT_EQ(window.shellView(), nullptr);
    EXPECT_FALSE(settings()->readText(OrraEULAAcceptanceView::acceptedKey));

    QPushButton* agree = findByText<QPushButton>(window.agreementView(), QStringLiteral("I Agree"));
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);

    EXPECT_EQ(settings()->readText(OrraEULAAcceptanceView::acceptedKey), "true");
    EXPECT_EQ(window.agreementView(), nullptr);
    ASSERT_NE(window.shellView(), nullptr);
    EXPECT_EQ(window.shellView()->position(), OrraStudioShellView::Position::startPageAtStart);
    // The agreement goes once the click has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(agreement.isNull());
    EXPECT_EQ(quits, 0);

    // The next start goes straight to the workspace.
    app.reset();
    auto next = launch();
    EXPECT_EQ(next->window().agreementView(), nullptr);
    EXPECT_NE(next->window().shellView(), nullptr);
}

TEST_F(AppEntryTest, QuitEndsTheApplicationAndStoresNothing) {
    auto app = launch();
    QPushButton* quit = findByText<QPushButton>(app->window().agreementView(), QStringLiteral("Quit"));
    ASSERT_NE(quit, nullptr);
    QTest::mouseClick(quit, Qt::LeftButton);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(settings()->readText(OrraEULAAcceptanceView::acceptedKey));
    EXPECT_FALSE(QSettings(iniPath(), QSettings::IniFormat).contains(
        QString::fromUtf8(OrraEULAAcceptanceView::acceptedKey.data())));

    auto next = launch();
    EXPECT_NE(next->window().agreementView(), nullptr);
}

TEST_F(AppEntryTest, WithoutTheNativeSwitchTheBrowserHostedWorkspaceIsShown) {
    auto app = launchAccepted();
    EXPECT_EQ(app->shellCoordinator(), nullptr);
    EXPECT_EQ(app->window().webShellView(), nullptr);
    app.reset();
    auto plain = launch({QStringLiteral("orra-studio")});
    EXPECT_FALSE(plain->launchArguments().legacyNative);
    // Not shown yet, so nothing has started and the page is not ready.
    EXPECT_FALSE(plain->workspaceReady());
    EXPECT_NE(plain->shellCoordinator(), nullptr);
    EXPECT_NE(plain->window().webShellView(), nullptr);
    EXPECT_EQ(plain->window().shellView(), nullptr);
}

// The survey cloud's address is read from the settings as the application
// starts: one the https rule refuses (plain http to another computer) is
// named with the rule on every survey request, never said to be missing; an
// absent one is said to be missing.
TEST_F(AppEntryTest, TheSurveyCloudAddressFromTheSettingsIsNamedWhenTheRuleRefusesIt) {
    const std::string refused =
        "Sidecar failed: Survey cloud server address must use HTTPS unless it points to this computer: "
        "http://192.0.2.10:8080";
    for (const auto& [stored, expected] : {std::pair<std::optional<std::string>, std::string>{"http://192.0.2.10:8080", refused},
                                           {std::nullopt, "Sidecar failed: No survey cloud server is configured."}}) {
        SCOPED_TRACE(stored.value_or("none"));
        if (stored) ASSERT_TRUE(settings()->writeText(OrraDesktopAnalytics::serverRootKey, *stored));
        else ASSERT_TRUE(settings()->remove(OrraDesktopAnalytics::serverRootKey));
        auto app = launch({QStringLiteral("orra-studio")});
        ASSERT_NE(app->shellCoordinator(), nullptr);
        for (const auto& [command, args] : {std::pair<const char*, nlohmann::json>{"survey_start", nlohmann::json::object()},
                                            {"survey_poll", {{"device_code", "d"}}}}) {
            std::optional<BridgeOutcome> outcome;
            app->shellCoordinator()->bridge().handle(command, args, [&](BridgeOutcome answer) { outcome = std::move(answer); });
            ASSERT_TRUE(orra::testing::waitUntil([&] { return outcome.has_value(); })) << command;
            EXPECT_FALSE(outcome->ok);
            EXPECT_EQ(outcome->message, expected) << command;
        }
    }
}

struct AppearanceCase {
    const char* name;
    std::optional<std::string> stored;
    bool systemDark;
    bool expectDark;
};

class StoredAppearanceTest : public AppTest, public ::testing::WithParamInterface<AppearanceCase> {};

TEST_P(StoredAppearanceTest, AppliesBeforeTheFirstWindow) {
    const auto& param = GetParam();
    if (param.stored) ASSERT_TRUE(settings()->writeText(Appearance::settingsKey, *param.stored));
    auto app = launch({QStringLiteral("orra-studio")}, param.systemDark);
    // No window exists yet: the application's palette is already the one asked for.
    EXPECT_EQ(app->appearance().isDark(), param.expectDark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 128, param.expectDark);
    EXPECT_EQ(app->appearanceRaw(), param.stored.value_or("system"));
}

INSTANTIATE_TEST_SUITE_P(
    Stored, StoredAppearanceTest,
    ::testing::Values(AppearanceCase{"none", std::nullopt, false, false},
                      AppearanceCase{"noneOnADarkDesktop", std::nullopt, true, true},
                      AppearanceCase{"dark", "dark", false, true}, AppearanceCase{"light", "light", true, false},
                      AppearanceCase{"empty", "", true, true}, AppearanceCase{"otherCase", "Dark", false, false},
                      AppearanceCase{"unknown", "sepia", true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppEntryTest, KeepsTheFirstFileGivenAtStartUntilTheWorkspaceTakesIt) {
    const QString first = folder.filePath(QStringLiteral("wave one.csv"));
    auto app = launch({QStringLiteral("orra-studio"), QStringLiteral("-OrraStudioLegacyNative"), first,
                       folder.filePath(QStringLiteral("wave two.csv"))});
    // Kept before any window exists, and showing the window does not lose it.
    app->window().show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(app->pendingOpenPath());
    EXPECT_EQ(QString::fromStdString(app->pendingOpenPath()->string()), first);

    EXPECT_EQ(app->takePendingOpen(), std::filesystem::path(first.toStdString()));
    EXPECT_FALSE(app->takePendingOpen());

    // Later hand-overs: the first of a list replaces what was kept; an empty list keeps it.
    app->openFiles({"/data/a.vorra", "/data/b.vorra"});
    app->openFiles({});
    EXPECT_EQ(app->pendingOpenPath(), std::filesystem::path("/data/a.vorra"));
    app->openFiles({"/data/c.vorra"});
    EXPECT_EQ(app->takePendingOpen(), std::filesystem::path("/data/c.vorra"));
}

TEST_F(AppEntryTest, WindowOpensAt1320By860AndNeverGetsSmallerThan1180By760) {
    auto app = launchAccepted();
    auto& window = app->window();
    EXPECT_EQ(window.size(), QSize(1320, 860));
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1320, 860));

    // The whole window, menu bar and status line included (what the
    // workspace inside needs is less: WindowFitTests).
    EXPECT_EQ(window.minimumSize(), QSize(1180, 760));
    window.resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), QSize(1180, 760));
}

TEST_F(AppEntryTest, AboutPanelNamesTheProductAndItsVersion) {
    auto app = launch();
    QMessageBox* about = app->showAboutPanel();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Orra Studio v6"));
    EXPECT_EQ(about->text(), QStringLiteral("Vantrel Orra Studio"));
    EXPECT_TRUE(about->informativeText().startsWith(QStringLiteral("Version 6.0.22\n\n")));
    EXPECT_TRUE(about->informativeText().endsWith(OrraStudioApp::aboutCredits()));
    EXPECT_TRUE(about->isVisible());
    // Asked again, the same panel comes to the front.
    EXPECT_EQ(app->showAboutPanel(), about);
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(app->showAboutPanel(), nullptr);
}

} // namespace
}  // namespace app_entry_tests
} // namespace orra::apptest
