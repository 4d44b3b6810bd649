#pragma once

// The application's own preview of a file the web page asks to look at: an
// image, a PDF (Qt PDF) or text in a window; any other file shows its name,
// size and type. Files are only read, never opened by another program.

#include "OrraStudio/bridge/ArtifactPreviewer.hpp"

#include <QPointer>

class QWidget;

namespace orra {

class ArtifactPreviewWindow : public ArtifactPreviewer {
public:
    explicit ArtifactPreviewWindow(QWidget* parent = nullptr) : parent_(parent) {}
    // The window goes with its previewer.
    ~ArtifactPreviewWindow() override;
    // Shows the file in the preview window, replacing what it showed before.
    void preview(const std::filesystem::path& file) override;
    // The window, once shown (for tests).
    QWidget* window() const { return window_; }

private:
    QWidget* parent_;
    QPointer<QWidget> window_;
};

} // namespace orra
