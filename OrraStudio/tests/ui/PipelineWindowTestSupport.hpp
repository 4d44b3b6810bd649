#pragma once

// Driving the real window as a researcher would: the accepted application
// with its state, clicks on controls found by their text, the sidebar's rows
// by step label, and the screen the pipeline shell shows now. Animations run
// in no time.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/report/OrraReportView.hpp"
#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/app/start/StartPageModel.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "VantrelUI/kit/KitText.hpp"
#include "VantrelUI/kit/StudioButtons.hpp"
#include "testing/Waiting.hpp"
#include "testing/ui/UiTestSupport.hpp"

#include <QCheckBox>
#include <QPointer>
#include <QTest>

#include <filesystem>
#include <functional>

namespace orra::apptest {

class PipelineWindowTest : public AppTest {
protected:
    PipelineWindowTest() { OrraStudioPipelineShellView::setAnimationDuration(0); }
    ~PipelineWindowTest() override { OrraStudioPipelineShellView::setAnimationDuration(180); }

    std::unique_ptr<OrraStudioApp> app = launchAccepted();
    OrraStudioWindow& window = app->window();
    OrraStudioState& state = app->legacyState();

    // The window's size at every settle.
    QSize windowSize{1320, 860};

    void settle() {
        // Screens left behind are deleted later; let that happen as the event loop would.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        uitest::settle(window, windowSize);
    }
    // The visible button with exactly this text anywhere in the window.
    QAbstractButton* button(const QString& text) {
        for (auto* candidate : window.findChildren<QAbstractButton*>()) {
            if (candidate->text() == text && candidate->isVisibleTo(&window)) return candidate;
        }
        return nullptr;
    }
    void click(QAbstractButton* target, const QString& what) {
        ASSERT_NE(target, nullptr) << what.toStdString();
        ASSERT_TRUE(target->isEnabled()) << what.toStdString();
        // A check box takes clicks on its box and label only: press near its leading edge.
        const QPoint at = qobject_cast<QCheckBox*>(target) ? QPoint(8, target->height() / 2) : target->rect().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        settle();
    }
    void click(const QString& text) { click(button(text), text); }
    // A row of the pipeline sidebar, by its step label.
    void openStep(const QString& label) {
        for (auto* row : window.findChildren<OrraPipelineSidebarRow*>()) {
            if (row->text() == label && row->isVisibleTo(&window)) return click(row, label);
        }
        FAIL() << "no sidebar row " << label.toStdString();
    }
    // Every screen the program lists, each shown in turn and settled before
    // `visit` gets what it is called: the start page in each of its modes,
    // every screen of the pipeline shell (under the active step), and the
    // field studio's screens (with a new study holding a question of each
    // kind and an active case, so that they show their controls).
    void forEachStartMode(const std::function<void(const QString& where)>& visit) {
        state.goToPipelineStep(OrraPipelineStepID::start);
        settle();
        for (OrraStartMode mode : vantrel::allCases<OrraStartMode>()) {
            auto* choose = window.findChild<QAbstractButton*>(QStringLiteral("startMode_") + qs(rawValue(mode)));
            if (!choose) continue;
            choose->click();
            settle();
            visit(QStringLiteral("start page, ") + qs(rawValue(mode)));
        }
    }
    void forEachShellScreen(const std::function<void(const QString& where)>& visit) {
        for (OrraStudioScreen screen : vantrel::allCases<OrraStudioScreen>()) {
            if (screen == OrraStudioScreen::start) continue; // the start page, in its modes
            state.setSelection(screen);
            settle();
            visit(qs(rawValue(screen)));
        }
    }
    void forEachFieldScreen(const std::function<void(const QString& where)>& visit) {
        state.startNewFieldStudy();
        state.addFieldPrompt();
        state.addFieldInstrumentItem("likert");
        state.addFieldCase();
        settle();
        for (OrraFieldScreen screen : vantrel::allCases<OrraFieldScreen>()) {
            state.setFieldScreen(screen);
            settle();
            visit(QStringLiteral("field studio, ") + qs(rawValue(screen)));
        }
    }

    // The screen the pipeline shell shows now, when it is a T.
    template <typename T> T* screen() {
        auto* shell = window.findChild<OrraStudioPipelineShellView*>();
        return shell ? dynamic_cast<T*>(shell->contentView()) : nullptr;
    }
    // Export report… on the report screen in view, into `target` (a new
    // file), and a wait for how it ended: the file is written on the
    // project's writer, and the screen says "Saved to …" once it is on disk,
    // or why it is not.
    void exportFromTheReportScreen(const std::filesystem::path& target) {
        const QPointer<OrraReportView> report = screen<OrraReportView>();
        ASSERT_NE(report.data(), nullptr);
        ASSERT_FALSE(std::filesystem::exists(target)) << target;
        dialogs->saveAnswers.push_back(target);
        const std::optional<std::string> before = report->exportMessage();
        const std::string saved = "Saved to " + target.string();
        click(report->exportButton(), QStringLiteral("Export report\u2026"));
        ASSERT_TRUE(orra::testing::waitUntil([&] {
            if (!report) return true; // the screen went: said below
            const std::optional<std::string>& said = report->exportMessage();
            if (said == saved) return std::filesystem::exists(target);
            return said.has_value() && said != before;
        }));
        ASSERT_NE(report.data(), nullptr) << "the report screen went before the export said how it ended";
    }
};

} // namespace orra::apptest
