#pragma once

// Shows a file the page asks to preview in a window of the application's
// own (images, PDF, text; otherwise its name, size and type). The file is
// never handed to the desktop's default opener, which could run it.

#include <filesystem>

namespace orra {

class ArtifactPreviewer {
public:
    virtual ~ArtifactPreviewer() = default;
    virtual void preview(const std::filesystem::path& file) = 0;
};

} // namespace orra
