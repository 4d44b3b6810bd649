/*
 * Tests OrraQualMemberCheck's handling of its date and text fields. A check built with an empty
 * date gets today's date in the medium style of the locale set through LC_ALL. The test computes
 * the expected US and German forms itself from the C library's local time. Any non-empty date is
 * kept exactly as given, and the other fields are stored untrimmed. A check read from JSON with an
 * empty date keeps it empty, both after reading and when the workspace is encoded again.
 */
#include "project-model/qual/OrraQualTrustworthiness.hpp"
#include "project-model/qual/OrraQualWorkspace.hpp"

#include "VantrelCore/support/LocaleDate.hpp"
#include "VantrelCore/tests/ScopedEnvironment.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace qual_trustworthiness_tests {
using namespace orra;

namespace {

using namespace std::chrono;

// Zero-pads to two digits by arithmetic, e.g. 7 gives "07" and 12 gives "12"; it expects values
// below 100, as days and months are.
std::string twoDigits(unsigned value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); }

// Today's date in the two styles, computed from the C library's local time.
struct LocalDay {
    unsigned day, month;
    int year;
};

// tm_mon counts from 0 and tm_year from 1900, so both are shifted to give a calendar month and a
// full year.
LocalDay localToday() {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return {unsigned(local.tm_mday), unsigned(local.tm_mon + 1), local.tm_year + 1900};
}

// The day is not padded, so 5 March 2025 gives "Mar 5, 2025"; month must be 1 to 12 to index the
// table.
std::string usMedium(LocalDay d) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::string(months[d.month - 1]) + " " + std::to_string(d.day) + ", " + std::to_string(d.year);
}

// Day and month are zero-padded, so 5 March 2025 gives "05.03.2025".
std::string germanMedium(LocalDay d) {
    return twoDigits(d.day) + "." + twoDigits(d.month) + "." + std::to_string(d.year);
}

} // namespace

TEST(QualMemberCheckTest, OnlyAnEmptyDateBecomesTodayInTheUsersMediumStyle) {
    const auto id = vantrel::UUID::random();
    // Each locale is paired with the function that builds the date text expected under it.
    for (const auto& [locale, style] : {std::pair{"en_US.UTF-8", &usMedium}, std::pair{"de_DE.UTF-8", &germanMedium}}) {
        SCOPED_TRACE(locale);
        vantrel::testing::ScopedEnvironment environment("LC_ALL", locale);
        // The date is built both before and after construction, so the check passes whichever of
        // the two the constructor saw.
        const std::string before = style(localToday());
        const OrraQualMemberCheck check(id, "", "Workload shapes every answer", "Confirmed", "");
        const std::string after = style(localToday());
        EXPECT_TRUE(check.date == before || check.date == after) << check.date; // midnight may pass
        EXPECT_EQ(check.id, id);
        EXPECT_EQ(check.finding, "Workload shapes every answer");
        EXPECT_EQ(check.outcome, "Confirmed");
        EXPECT_EQ(check.feedback, "");
    }

    // Whitespace-only text, text that is not a date and a real date are all kept verbatim, so only
    // an exactly empty date is replaced.
    for (const char* kept : {"   ", "not a date", "Mar 5, 2025"})
        EXPECT_EQ(OrraQualMemberCheck(id, kept, " f ", " o ", " fb ").date, kept);
    const OrraQualMemberCheck untrimmed(id, "d", " f ", " o ", " fb ");
    EXPECT_EQ(untrimmed.finding, " f ");
    EXPECT_EQ(untrimmed.outcome, " o ");
    EXPECT_EQ(untrimmed.feedback, " fb ");
}

// Reading from JSON does not fill in today's date; only the constructor does, so an empty stored
// date survives both reading and writing.
TEST(QualMemberCheckTest, StoredEmptyDateStaysEmptyOnReading) {
    const nlohmann::json stored = {{"id", "e5c7a9b2-4f6d-4e8c-9b1a-3d2f4e6a8c1b"},
                                   {"date", ""},
                                   {"finding", "f"},
                                   {"outcome", "Mixed"},
                                   {"feedback", ""}};
    const OrraQualMemberCheck check =
        OrraQualMemberCheck::fromJSON(vantrel::json::Value(stored, "qualitative workspace file"));
    EXPECT_EQ(check.date, "");
    OrraQualWorkspace workspace;
    workspace.trustworthiness.memberChecks = {check};
    const nlohmann::json written = nlohmann::json::parse(OrraQualWorkspaceJSON::encode(workspace));
    // The id was stored in lowercase and is written back in uppercase.
    EXPECT_EQ(written["trustworthiness"]["memberChecks"][0]["id"], "E5C7A9B2-4F6D-4E8C-9B1A-3D2F4E6A8C1B");
    EXPECT_EQ(written["trustworthiness"]["memberChecks"][0]["date"], "");
}
}  // namespace qual_trustworthiness_tests
