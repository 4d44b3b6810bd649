// The window as it looks, light and dark: the agreement, the start page, the
// pipeline placeholder with a failure in the status line, the field studio.
// Screenshots go to screenshots/ beside the binary; pixel samples check the
// page background and the status line's surface.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"

#include "OrraStudio/app/OrraStatusLine.hpp"
#include "OrraStudio/app/OrraStudioShellView.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelUI/kit/StudioColor.hpp"
#include "testing/ui/UiTestSupport.hpp"

namespace orra::apptest {
namespace window_look_tests {

namespace {

class WindowLook : public AppTest, public ::testing::WithParamInterface<bool> {
protected:
    bool dark() const { return GetParam(); }
    QString name(const char* screen) const {
        return QStringLiteral("window-") + QString::fromUtf8(screen) + (dark() ? QStringLiteral("-dark") : QStringLiteral("-light"));
    }
    std::unique_ptr<OrraStudioApp> start(bool accepted) {
        EXPECT_TRUE(settings()->writeText(Appearance::settingsKey, dark() ? "dark" : "light"));
        if (accepted) return launchAccepted();
        return launch();
    }
    QImage shoot(OrraStudioWindow& window, const char* screen) {
        window.show();
        uitest::settle(window, QSize(1320, 860));
        return uitest::grabAndSave(window, name(screen));
    }
    // A point of the page background near the shell's lower right corner.
    QColor pageSample(OrraStudioWindow& window, const QImage& image) {
        QWidget* shell = window.shellView();
        const QPoint at = shell->mapTo(&window, QPoint(shell->width() - 8, shell->height() - 80));
        return uitest::pixel(image, at);
    }
    QColor background() const { return Color::studioBackground().resolved(dark()); }
};

TEST_P(WindowLook, AgreementOnFirstStart) {
    auto app = start(false);
    const QImage image = shoot(app->window(), "agreement");
    EXPECT_TRUE(uitest::near(uitest::pixel(image, QPoint(20, image.height() - 20)), background()));
}

TEST_P(WindowLook, StartPage) {
    auto app = start(true);
    const QImage image = shoot(app->window(), "start");
    ASSERT_NE(app->window().shellView(), nullptr);
    EXPECT_TRUE(app->window().statusLine()->isHidden());
}

TEST_P(WindowLook, PipelinePlaceholderWithAFailedSave) {
    auto app = start(true);
    auto& state = app->legacyState();
    state.openProject(makePackage("Wellbeing Study"));
    state.applyStudyDesign(OrraStudyDesign::convergent);
    state.goToPipelineStep(OrraPipelineStepID::mergeCompare);
    vantrel::Files::setWriteFailureInjectionForTesting([](std::string_view) { return true; });
    state.saveProject();
    state.flushAreaWrites();
    vantrel::Files::setWriteFailureInjectionForTesting(nullptr);

    auto& window = app->window();
    const QImage image = shoot(window, "pipeline-placeholder");
    // The page colour inside the content column (the side columns have their own).
    auto* pipeline = window.shellView()->findChild<OrraStudioPipelineShellView*>();
    ASSERT_NE(pipeline, nullptr);
    QWidget* content = pipeline->contentView();
    const QPoint inContent = content->mapTo(&window, QPoint(content->width() / 2, content->height() - 40));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, inContent), background()));
    OrraStatusLine* line = window.statusLine();
    ASSERT_FALSE(line->isHidden());
    const QPoint inLine = line->mapTo(&window, QPoint(line->width() - 4, line->height() / 2));
    EXPECT_TRUE(uitest::near(uitest::pixel(image, inLine), Color::studioSidebar().resolved(dark())));
}

TEST_P(WindowLook, FieldStudio) {
    auto app = start(true);
    app->legacyState().setFieldStudioActive(true);
    auto& window = app->window();
    const QImage image = shoot(window, "field-studio");
    EXPECT_TRUE(uitest::near(pageSample(window, image), background()));
}

INSTANTIATE_TEST_SUITE_P(Appearances, WindowLook, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("dark") : std::string("light"); });

} // namespace
}  // namespace window_look_tests
} // namespace orra::apptest
