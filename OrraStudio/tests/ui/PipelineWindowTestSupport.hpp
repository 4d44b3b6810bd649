#pragma once

// Driving the real window as a researcher would: the accepted application
// with its state, clicks on controls found by their text, the sidebar's rows
// by step label, and the screen the pipeline shell shows now. Animations run
// in no time.

#include "AppWindowTestSupport.hpp"

#include "OrraStudio/app/shell/OrraPipelineStepperAndSidebar.hpp"
#include "OrraStudio/app/shell/OrraStudioPipelineShellView.hpp"
#include "OrraStudio/state/OrraStudioState.hpp"

#include "testing/ui/UiTestSupport.hpp"

#include <QCheckBox>
#include <QTest>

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
    // The screen the pipeline shell shows now, when it is a T.
    template <typename T> T* screen() {
        auto* shell = window.findChild<OrraStudioPipelineShellView*>();
        return shell ? dynamic_cast<T*>(shell->contentView()) : nullptr;
    }
};

} // namespace orra::apptest
