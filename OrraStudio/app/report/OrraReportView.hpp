#pragma once

// The report builder: the report settings of the open project (author line,
// custom introduction, sections, the number of quotes), the composed
// plain-text report, and its export to a text file or the clipboard.
//
// Settings are read from the state and written back at once (copy, change one
// field, store back, set dirty, persist), so a change made elsewhere shows at
// once. The preview is composed when the screen is created (it is created anew
// each time it is shown), after every settings write (for the typed fields,
// once typing pauses, so a key costs the same whatever the report holds), on
// "Refresh preview", and when the report settings, the integration narrative
// or the qualitative workspace's update time change.

#include <QWidget>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QTimer;

namespace orra {

class GrowingTextField;
class KitLabel;
class OrraStepper;
class OrraStudioState;
class OrraSwitch;
class StudioButton;
enum class OrraReportSection;

class OrraReportView : public QWidget {
    Q_OBJECT

public:
    explicit OrraReportView(OrraStudioState& state, QWidget* parent = nullptr);
    ~OrraReportView() override;

    // The preview refresh: the composed report, or empty without an open
    // project, and while the figures of a large table are made on workers
    // (a busy line shows, Export waits; the preview follows once they are
    // kept). Preview, copy and export always hold the same report.
    void refreshPreview();

    const std::string& previewText() const { return previewText_; }
    const std::optional<std::string>& exportMessage() const { return exportMessage_; }

    QWidget* page() const;
    QLineEdit* authorField() const;
    GrowingTextField* introductionField() const;
    OrraSwitch* sectionSwitch(OrraReportSection section) const;
    OrraStepper* maxQuotesStepper() const;
    QLabel* previewLabel() const;
    StudioButton* exportButton() const;
    StudioButton* copyButton() const;
    KitLabel* exportMessageLabel() const;

private:
    struct Parts;
    void buildSettingsCard(QWidget* parent);
    void buildPreviewCard(QWidget* parent);
    void buildExportCard(QWidget* parent);
    // Control values from the state, without writing anything back.
    void syncSettings();
    void syncEnabled();
    void showPreview();
    void setExportMessage(std::string message);
    // Copy, change, store back, set dirty, persist, then refresh the preview
    // once: at once, or for a typed field once typing pauses.
    enum class Refresh { now, onceTypingPauses };
    template <typename Change>
    void writeSettings(Change change, Refresh refresh = Refresh::now);
    void exportReport();
    void copyPreview();

    // A change of anything the report is composed from composes the preview
    // again once the event loop turns (one composition for a burst of changes,
    // such as a project opening); a copy asked for before that composes first.
    void refreshPreviewSoon();

    OrraStudioState& state_;
    Parts* parts_ = nullptr;
    std::string previewText_;
    std::optional<std::string> exportMessage_;
    bool writing_ = false;
    bool refreshQueued_ = false;
    // The report's figures of a large table are being made on workers: the
    // preview waits for them (a busy line) and Export with it.
    bool preparing_ = false;

public:
    // How long typing must pause before the preview is composed again.
    static constexpr int kTypingPauseMilliseconds = 300;

private:
    QTimer* typingPause_ = nullptr;
};

} // namespace orra
