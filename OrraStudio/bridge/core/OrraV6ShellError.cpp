#include "OrraStudio/bridge/core/OrraV6ShellError.hpp"

namespace orra {

OrraV6ShellError OrraV6ShellError::phpRuntimeFailed(const std::string& message) {
    return {Case::phpRuntimeFailed, message, "PHP runtime failed: " + message};
}

OrraV6ShellError OrraV6ShellError::sidecarFailed(const std::string& message) {
    return {Case::sidecarFailed, message, "Sidecar failed: " + message};
}

// Where the application's resources live on Linux, as the README names it.
#define ORRA_RESOURCES_FOLDER "the resources folder, \"../share/orra-studio\" from the program's folder"

OrraV6ShellError OrraV6ShellError::missingV4Runtime() {
    return {Case::missingV4Runtime, {},
            "The web application's snapshot was not found. Set VANTREL_V4_ROOT to its folder, or put it as "
            "\"vantrel-v4\" in " ORRA_RESOURCES_FOLDER "."};
}

OrraV6ShellError OrraV6ShellError::missingPHP() {
    return {Case::missingPHP, {},
            "PHP was not found. Install Debian's php-cli (sudo apt-get install php-cli), or set VANTREL_PHP_BIN to "
            "a PHP program."};
}

OrraV6ShellError OrraV6ShellError::missingPythonEngine() {
    return {Case::missingPythonEngine, {},
            "The Python statistics engine was not found. Put it as \"python\" in " ORRA_RESOURCES_FOLDER "."};
}

OrraV6ShellError OrraV6ShellError::missingPellix() {
    return {Case::missingPellix, {},
            "The pellix helper was not found. The build puts it as \"apple/pellix\" in " ORRA_RESOURCES_FOLDER
            "; build Orra Studio again."};
}

bool OrraV6ShellError::isMissingPiece() const {
    return case_ != Case::phpRuntimeFailed && case_ != Case::sidecarFailed;
}

#undef ORRA_RESOURCES_FOLDER

} // namespace orra
