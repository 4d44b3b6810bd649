// No reading of a field package's manifest grows faster than the manifest:
// Open package and the draft read back at the next start, on the shapes whose
// reading once grew with their square.

#include "FieldPackageTestSupport.hpp"

#include "project-model/field/OrraFieldWorkspaceStore.hpp"
#include "project-model/field/VorraFieldArchive.hpp"
#include "project-model/settings/InMemorySettingsStore.hpp"

#include "VantrelCore/support/NumberText.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <ctime>
#include <functional>
#include <string>

namespace field_package_reading_growth_tests {
using namespace orra;
using Json = nlohmann::json;

namespace {

Json items(int count) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"id", "Q" + vantrel::numtext::integer(i)}, {"itemText", "Item"}});
    return list;
}

Json answers(int count, bool reversed) {
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back({{"id", "Q" + vantrel::numtext::integer(reversed ? count - 1 - i : i)}, {"likertValue", 3}});
    return list;
}

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The least processor time of each piece of `work` over several rounds, the
// pieces taken in turn within a round: whatever a busy machine takes from
// this thread's caches and memory falls on every piece alike, and the least
// of each is the time it needs.
template <std::size_t N>
std::array<double, N> leastTimes(const std::array<std::function<void()>, N>& work) {
    std::array<double, N> least;
    least.fill(1e9);
    for (int round = 0; round < 5; ++round) {
        for (std::size_t piece = 0; piece < N; ++piece) {
            const double start = threadSeconds();
            work[piece]();
            least[piece] = std::min(least[piece], threadSeconds() - start);
        }
    }
    return least;
}

} // namespace

// The processor time of this thread at four times the size: about four
// times as much for a reading linear in the manifest, sixteen for one that
// grows with its square; more than nine fails. Each shape's manifest at n
// grows linearly with n. The two sizes are timed in turn, the least of
// several rounds each, so a busy machine weighs on both alike.
TEST(FieldPackageReadingGrowth, OpenPackageAndTheDraftGrowLinearlyWithTheManifest) {
    struct Shape {
        const char* name;
        int n;
        std::function<Json(int)> manifest;
    };
    const Shape shapes[] = {
        {"empty cases under an instrument a tenth as long", 400,
         [](int n) { return Json{{"quantInstrument", items(n / 10)}, {"cases", std::vector<Json>(n, Json::object())}}; }},
        {"cases listing no answer under such an instrument", 400, [](int n) {
             return Json{{"quantInstrument", items(n / 10)},
                         {"cases", std::vector<Json>(n, Json{{"quantResponses", Json::array()}})}};
         }},
        {"one case answering many items", 600,
         [](int n) { return Json{{"quantInstrument", items(n)}, {"cases", {{{"quantResponses", answers(n, false)}}}}}; }},
        {"one case answering them in the other order", 600,
         [](int n) { return Json{{"quantInstrument", items(n)}, {"cases", {{{"quantResponses", answers(n, true)}}}}}; }},
        {"many answers of one id", 2000, [](int n) {
             return Json{{"quantInstrument", items(1)},
                         {"cases", {{{"quantResponses", std::vector<Json>(n, Json{{"id", "Q0"}, {"likertValue", 3}})}}}}};
         }},
    };
    for (const Shape& shape : shapes) {
        std::array<std::string, 2> packages;
        std::array<InMemorySettingsStore, 2> settings;
        for (int k = 0; k < 2; ++k) {
            packages[k] = fieldtest::packageOf(shape.manifest(shape.n * (k ? 4 : 1)));
            ASSERT_TRUE(
                OrraFieldWorkspaceStore::saveDraft(settings[k], VorraFieldArchive::readPackageBytes(packages[k])));
        }
        const auto open = leastTimes<2>({[&] { (void)VorraFieldArchive::readPackageBytes(packages[0]); },
                                         [&] { (void)VorraFieldArchive::readPackageBytes(packages[1]); }});
        const auto draft = leastTimes<2>({[&] { (void)OrraFieldWorkspaceStore::loadDraft(settings[0]); },
                                          [&] { (void)OrraFieldWorkspaceStore::loadDraft(settings[1]); }});
        EXPECT_LT(open[1] / open[0], 9.0) << shape.name << ": Open package " << open[0] << " s, then " << open[1] << " s";
        EXPECT_LT(draft[1] / draft[0], 9.0) << shape.name << ": the draft " << draft[0] << " s, then " << draft[1] << " s";
    }
}

} // namespace field_package_reading_growth_tests
