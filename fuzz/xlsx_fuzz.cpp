// Any bytes as an .xlsx workbook: written to a file and imported. The
// importer's own errors and the table limits' sentences are correct answers; a
// crash, a sanitizer report, any other exception, runaway memory or anything
// left in the temporary folder is a finding. The input file lives in a
// private folder (mkdtemp, 0700) of its own, and the importer gets another,
// empty one as its temporary folder; both go when the run ends.
#include "VantrelCore/import/XLSXImporter.hpp"
#include "VantrelCore/support/UserFacingError.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Workspace {
    fs::path root, input, tmp;
    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "xlsx-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        root = pattern;
        input = root / "input.xlsx";
        tmp = root / "tmp";
        fs::create_directory(tmp);
        fs::permissions(tmp, fs::perms::owner_all);
        ::setenv("TMPDIR", tmp.c_str(), 1);
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

const Workspace& workspace() {
    static const Workspace w;
    return w;
}

void writeInput(const fs::path& path, const uint8_t* data, size_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (size_t written = 0; written < size;) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n <= 0) std::abort();
        written += static_cast<size_t>(n);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Workspace& w = workspace();
    writeInput(w.input, data, size);
    try {
        (void)vantrel::XLSXImporter::importXLSX(w.input);
    } catch (const vantrel::UserFacingError&) {
    }
    if (!fs::is_empty(w.tmp)) __builtin_trap();
    return 0;
}
