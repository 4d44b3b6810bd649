#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

namespace orra {

OrraV6ShellError OrraV6ShellError::phpRuntimeFailed(const std::string& message) {
    return {Case::phpRuntimeFailed, message, "PHP runtime failed: " + message};
}

OrraV6ShellError OrraV6ShellError::sidecarFailed(const std::string& message) {
    return {Case::sidecarFailed, message, "Sidecar failed: " + message};
}

OrraV6ShellError OrraV6ShellError::missingV4Runtime() {
    return {Case::missingV4Runtime, {},
            "Orra Studio V4 runtime not found. Set VANTREL_V4_ROOT or install v5 resources."};
}

OrraV6ShellError OrraV6ShellError::missingPHP() {
    return {Case::missingPHP, {}, "PHP not found. Install Homebrew PHP or bundle v5 resources."};
}

OrraV6ShellError OrraV6ShellError::missingPythonEngine() {
    return {Case::missingPythonEngine, {}, "Python stats engine not found. Build vantrel-orra-studio-mac resources."};
}

OrraV6ShellError OrraV6ShellError::missingPellix() { return {Case::missingPellix, {}, "Pellix sidecar not found."}; }

} // namespace orra
