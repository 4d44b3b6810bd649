#pragma once

// A project as the tests of whole states compare it: its dataset's rows, and
// its codings, each spelled as the test chooses ("code@row", or with the
// answer it sits on).

#include <cstddef>
#include <ostream>
#include <set>
#include <string>

namespace orra::testing {

struct RowsAndCodings {
    std::size_t rows = 0;
    std::set<std::string> codings;
    bool operator==(const RowsAndCodings&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const RowsAndCodings& state) {
        out << state.rows << " rows, codings";
        for (const auto& coding : state.codings) out << " " << coding;
        return out;
    }
};

} // namespace orra::testing
