// Imports one data file and prints a short summary of its variables, its
// readiness issues and its import notes.
// With --stop-after SECONDS the import runs on a worker thread that is asked
// to stop after that long, as the application asks when it quits; the tool
// then prints how long the import took to end after the request.
#include "VantrelCore/VantrelCore.hpp"
#include "VantrelCore/support/Cancellation.hpp"
#include "VantrelCore/support/WorkerThread.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

namespace {

std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

std::string summaryLine(const vantrel::DataVariable& v) {
    using vantrel::numtext::integer;
    std::string line = "  " + padded(v.name, 24) + " " + padded(std::string(vantrel::displayName(v.inferredType)), 24) +
                       " " + integer(v.nonMissingCount) + " present, " + integer(v.missingCount) + " missing, " +
                       integer(v.uniqueCount) + " distinct";
    if (v.scaleRange) line += ", range " + v.scaleRange->displayText();
    return line;
}

// Runs the import on a worker and asks it to stop after `seconds`.
int importAndStop(const char* path, double seconds) {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> asked;
    std::jthread worker = vantrel::WorkerThread::start([&](std::stop_token stop) {
        const vantrel::Cancellation::Scope stoppable(stop);
        try {
            vantrel::SpreadsheetImporter::importData(path);
            std::puts("the import ended before the stop was asked for");
        } catch (const vantrel::OperationCancelled&) {
            const double after = std::chrono::duration<double>(Clock::now() - *asked).count();
            std::printf("stopped %.3f s after the request\n", after);
        } catch (const std::exception& error) {
            std::printf("ended with: %s\n", error.what());
        }
    });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    asked = Clock::now();
    worker.request_stop();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--stop-after") {
        try {
            return importAndStop(argv[3], std::atof(argv[2]));
        } catch (const vantrel::WorkerStartError& error) {
            std::fprintf(stderr, "vantrel-import: %s\n", error.what());
            return 1;
        }
    }
    if (argc != 2) {
        std::fputs("usage: vantrel-import [--stop-after SECONDS] FILE\n", stderr);
        return 2;
    }
    try {
        vantrel::ImportedDataset dataset = vantrel::SpreadsheetImporter::importData(argv[1]);
        std::puts((dataset.name + ": " + vantrel::numtext::integer(static_cast<std::int64_t>(dataset.rowCount())) +
                   " rows, " + vantrel::numtext::integer(static_cast<std::int64_t>(dataset.columnCount())) +
                   " columns")
                      .c_str());
        for (const auto& variable : dataset.variables) std::puts(summaryLine(variable).c_str());
        for (const auto& issue : dataset.importMetadata.issues) std::puts(("  ! " + issue.message).c_str());
        for (const auto& note : dataset.importMetadata.notes) std::puts(("  note: " + note).c_str());
    } catch (const std::exception& error) {
        std::fputs((std::string(error.what()) + "\n").c_str(), stderr);
        return 1;
    }
    return 0;
}
