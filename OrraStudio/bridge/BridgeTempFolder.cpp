#include "OrraStudio/bridge/BridgeTempFolder.hpp"

#include "VantrelCore/support/Files.hpp"
#include "VantrelCore/support/PrivateFolder.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace orra::BridgeTempFolder {

const std::filesystem::path& path() { return vantrel::PrivateFolder::path(); }

void removeLeftovers() { vantrel::PrivateFolder::removeLeftovers(); }

void writeFile(const std::filesystem::path& file, const std::function<void(int fd)>& write) {
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw vantrel::Files::writeError(file, errno);
    // A file the write did not finish (a full disk) is of no use to anyone:
    // it goes at once rather than at the end of the run.
    try {
        write(fd);
    } catch (...) {
        ::close(fd);
        ::unlink(file.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(file.c_str());
        throw vantrel::Files::writeError(file, error);
    }
}

void writeFile(const std::filesystem::path& file, std::string_view bytes) {
    writeFile(file, [&](int fd) { vantrel::Files::writeAll(fd, file, std::span<const std::string_view>(&bytes, 1)); });
}

} // namespace orra::BridgeTempFolder
