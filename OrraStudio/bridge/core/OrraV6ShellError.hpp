#pragma once

// The one error of the web shell, its bridge services and the sidecar clients.
// what() is the text the shell shows or the page receives.

#include "VantrelCore/support/UserFacingError.hpp"

#include <string>

namespace orra {

class OrraV6ShellError : public vantrel::UserFacingError {
public:
    enum class Case { phpRuntimeFailed, sidecarFailed, missingV4Runtime, missingPHP, missingPythonEngine, missingPellix };

    static OrraV6ShellError phpRuntimeFailed(const std::string& message);
    static OrraV6ShellError sidecarFailed(const std::string& message);
    static OrraV6ShellError missingV4Runtime();
    static OrraV6ShellError missingPHP();
    static OrraV6ShellError missingPythonEngine();
    static OrraV6ShellError missingPellix();

    Case errorCase() const { return case_; }
    // One of the four missing-runtime cases: a piece the workspace needs is not installed.
    bool isMissingPiece() const;
    // The payload of the two failure cases; empty for the others.
    const std::string& message() const { return message_; }

private:
    OrraV6ShellError(Case errorCase, std::string message, const std::string& description)
        : UserFacingError(description), case_(errorCase), message_(std::move(message)) {}
    Case case_;
    std::string message_;
};

} // namespace orra
