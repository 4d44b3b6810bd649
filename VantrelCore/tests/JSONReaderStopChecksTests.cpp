// Work that may be stopped (an open or an import on a worker) sees a stop in
// every reader of JSON text the engine has, however long the text: each
// passes a check at least once per kMostValuesBetweenChecks values, and a
// stop asked at its middle check ends it there. The streamed readers of the
// project's two large files are checked with the project's open.

#include "VantrelCore/import/VorraReader.hpp"
#include "VantrelCore/support/JSON.hpp"
#include "VantrelCore/support/JSONDOM.hpp"
#include "VantrelCore/support/RecordFields.hpp"
#include "testing/CheckCounting.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

namespace json_reader_stop_checks_tests {
using namespace vantrel;

constexpr std::size_t kMostValuesBetweenChecks = 20'000;
constexpr std::size_t kValues = 10 * kMostValuesBetweenChecks;

using orra::testing::runCountingChecks;

TEST(JSONReaderStopChecks, EveryReaderOfJSONTextChecksForAStopAsItGoes) {
    std::string numbers = "[", rows = R"({"data": {"columns": ["id"], "rows": [)";
    for (std::size_t i = 0; i < kValues; ++i) {
        numbers += (i ? "," : "") + std::to_string(i);
        rows += std::string(i ? "," : "") + "[" + std::to_string(i) + "]";
    }
    numbers += "]";
    rows += "]}}";
    const nlohmann::json list = json::parse(numbers, "list");
    const struct {
        const char* reader;
        std::function<void()> read;
    } readers[] = {
        {"parse", [&] { json::parse(numbers, "list"); }},
        {"parseKeepingIntegerDigits", [&] { json::parseKeepingIntegerDigits(numbers, "list"); }},
        {"parseKeepingNumberDigits", [&] { json::parseKeepingNumberDigits(numbers, "list"); }},
        {"a record list", [&] { json::readValue<std::vector<std::int64_t>>(json::Value(list, "list")); }},
        {"a survey package's rows", [&] { ASSERT_TRUE(VorraReader::read(rows)); }},
    };
    for (const auto& [reader, read] : readers) {
        SCOPED_TRACE(reader);
        const auto whole = runCountingChecks(read);
        ASSERT_FALSE(whole.stopped);
        EXPECT_GE(whole.checks, kValues / kMostValuesBetweenChecks);
        const auto stopped = runCountingChecks(read, whole.checks / 2);
        EXPECT_TRUE(stopped.stopped);
        EXPECT_EQ(stopped.checks, whole.checks / 2) << "the read went on past the stop";
    }
}

} // namespace json_reader_stop_checks_tests
