#pragma once

// The field studio: a sidebar of the eight field screens beside a column of
// the hero band (back, open, save), the case bar, the chosen screen, the
// status banner and the footer. Everything it shows comes from the state.
// The study button and the screen list take the keyboard as the pipeline's
// sidebar does: Tab enters the list at the screen in view, the arrows walk it,
// Space and Return open a screen.

#include <QWidget>

#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace orra {

class FocusGroup;
class OrraStudioState;
class KitLabel;
namespace field {
class RoundedBox;
}

class OrraFieldStudioShellView : public QWidget {
public:
    explicit OrraFieldStudioShellView(OrraStudioState& state, QWidget* parent = nullptr);

    // The screen now shown in the content area.
    QWidget* content() const { return content_; }

private:
    QWidget* sidebar();
    QWidget* hero();
    QWidget* caseBar();
    QWidget* banner();
    QWidget* footer();
    void showScreen();
    void syncStudy();
    void syncCaseBar();
    void syncBanner();

    OrraStudioState& state_;
    QWidget* sidebarRows_ = nullptr;
    FocusGroup* screenFocus_ = nullptr;
    KitLabel* studyTitle_ = nullptr;
    KitLabel* studyCount_ = nullptr;
    QWidget* hero_ = nullptr;
    QWidget* caseBar_ = nullptr;
    QComboBox* casePicker_ = nullptr;
    QWidget* addCase_ = nullptr;
    KitLabel* caseTotal_ = nullptr;
    std::vector<std::string> shownCaseIDs_; // the ids the case picker lists
    QVBoxLayout* contentSlot_ = nullptr;
    QWidget* content_ = nullptr;
    field::RoundedBox* banner_ = nullptr;
    KitLabel* bannerText_ = nullptr;
};

} // namespace orra
