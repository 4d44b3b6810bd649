#pragma once

// The workspace of an open project away from Start: a header with the
// project's title and response count and the actions (inspector toggle,
// Save, Report), the step bar, then the sidebar, the selected step's screen
// over the step footer, and the optional inspector. The sidebar and
// inspector columns are resized by dragging their dividers; their widths,
// like the inspector's visibility, live only as long as this view.

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace orra {

class KitLabel;
class OrraPipelineFooter;
class OrraPipelineInspector;
class OrraPipelineResizeHandle;
class OrraPipelineSidebar;
class OrraPipelineStepperBar;
class OrraStudioState;
class StudioButton;

class OrraStudioPipelineShellView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInitialSidebarWidth = 220;
    static constexpr int kInitialInspectorWidth = 260;
    static constexpr int kSidebarMinimum = 180;
    static constexpr int kSidebarMaximum = 300;
    static constexpr int kInspectorMinimum = 240;
    static constexpr int kInspectorMaximum = 300;

    // The inspector's show/hide animation, 180 ms; tests set 0.
    static void setAnimationDuration(int milliseconds);

    explicit OrraStudioPipelineShellView(OrraStudioState& state, QWidget* parent = nullptr);

    bool isInspectorVisible() const { return inspectorVisible_; }
    void setInspectorVisible(bool visible);
    int sidebarWidth() const { return sidebarWidth_; }
    int inspectorWidth() const { return inspectorWidth_; }

    KitLabel* titleLabel() const { return title_; }
    KitLabel* responsesLabel() const { return responses_; }
    StudioButton* inspectorToggle() const { return toggle_; }
    StudioButton* saveButton() const { return save_; }
    StudioButton* reportButton() const { return report_; }
    OrraPipelineStepperBar* stepperBar() const { return stepper_; }
    OrraPipelineSidebar* sidebar() const { return sidebar_; }
    OrraPipelineFooter* footer() const { return footer_; }
    OrraPipelineInspector* inspector() const { return inspector_; }
    OrraPipelineResizeHandle* sidebarHandle() const { return sidebarHandle_; }
    OrraPipelineResizeHandle* inspectorHandle() const { return inspectorHandle_; }
    QWidget* contentView() const { return content_; }
    QWidget* contentColumn() const { return column_; }

    // The hairline between two columns.
    static constexpr int kDividerWidth = 1;
    // The narrowest the step's screen gets beside both side columns: in a
    // narrower shell (a small or scaled screen), or one shorter than the
    // inspector's cards, the inspector folds away, and comes back once there
    // is room again unless hidden or shown by hand since.
    static constexpr int kContentMinimum = 560;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshHeader();
    void showSelection();
    void setSidebarWidth(int width);
    void setInspectorWidth(int width);
    void placeHandles();
    // Room for the inspector beside the step's screen: its width, and the height of its cards.
    bool hasRoomForInspector() const;
    void followRoom();

    OrraStudioState& state_;
    bool inspectorVisible_ = true;
    // Hidden for want of room, not by the toggle.
    bool inspectorFolded_ = false;
    bool roomForInspector_ = true;
    int sidebarWidth_ = kInitialSidebarWidth;
    int inspectorWidth_ = kInitialInspectorWidth;

    QWidget* header_ = nullptr;
    KitLabel* title_ = nullptr;
    KitLabel* responses_ = nullptr;
    StudioButton* toggle_ = nullptr;
    StudioButton* save_ = nullptr;
    StudioButton* report_ = nullptr;
    OrraPipelineStepperBar* stepper_ = nullptr;
    OrraPipelineSidebar* sidebar_ = nullptr;
    OrraPipelineResizeHandle* sidebarHandle_ = nullptr;
    QWidget* sidebarDivider_ = nullptr;
    QWidget* inspectorDivider_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* columnLayout_ = nullptr;
    QPointer<QWidget> content_;
    OrraPipelineFooter* footer_ = nullptr;
    OrraPipelineResizeHandle* inspectorHandle_ = nullptr;
    OrraPipelineInspector* inspector_ = nullptr;
};

} // namespace orra
