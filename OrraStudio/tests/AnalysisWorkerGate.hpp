#pragma once

// Holds the workers of the missing-data summary and the reliability that
// reach one step ("start": before they read a cell; "made": their figures
// made, not yet handed back) at a gate until the test opens it. Shared by the
// state and screen tests.

#include "OrraStudio/tests/ReaderGate.hpp"

#include <string>
#include <string_view>

namespace orra::testing {

class AnalysisWorkerGate {
public:
    explicit AnalysisWorkerGate(std::string step) {
        gate_.close();
        OrraStudioState::setAnalysisWorkerProbeForTesting(
            [this, step = std::move(step)](std::string_view, std::string_view at) {
                if (at == step) gate_.pass();
            });
    }
    ~AnalysisWorkerGate() {
        gate_.open();
        OrraStudioState::setAnalysisWorkerProbeForTesting({});
    }
    AnalysisWorkerGate(const AnalysisWorkerGate&) = delete;
    AnalysisWorkerGate& operator=(const AnalysisWorkerGate&) = delete;

    void open() { gate_.open(); }
    // The workers held now.
    int held() { return gate_.waiting(); }

private:
    ReaderGate gate_;
};

} // namespace orra::testing
