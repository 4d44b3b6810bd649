#include "OrraStudio/bridge/BridgeTempFolder.hpp"

#include "VantrelCore/support/Files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <system_error>

namespace orra::BridgeTempFolder {
namespace {

class Folder {
public:
    Folder() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / "orra-studio-XXXXXX").string();
        // mkdtemp makes the folder with mode 0700.
        if (::mkdtemp(pattern.data()) == nullptr) throw vantrel::Files::writeError(pattern, errno);
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

const std::filesystem::path& path() {
    // Made once, thread-safely; a failed attempt is tried again on the next call.
    static const Folder folder;
    return folder.path();
}

void writeFile(const std::filesystem::path& file, const std::function<void(int fd)>& write) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw vantrel::Files::writeError(file, errno);
    try {
        write(fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw vantrel::Files::writeError(file, errno);
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    writeFile(file, [&](int fd) { vantrel::Files::writeAll(fd, file, std::span<const std::string_view>(&bytes, 1)); });
}

} // namespace orra::BridgeTempFolder
