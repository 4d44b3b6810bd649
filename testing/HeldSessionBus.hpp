#pragma once

// A session bus that holds every caller until it is released: a socket of
// this process listens at a path and accepts nothing, so a D-Bus connection
// to it (the keyring's) waits in its handshake. DBUS_SESSION_BUS_ADDRESS
// names it while the object lives (and is put back after). release() closes
// the socket: the connections waiting are reset and fail, as when no keyring
// can be reached, and later ones are refused at once.

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace orra::testing {

class HeldSessionBus {
public:
    // `socketPath` must be short enough for a socket's address (108 bytes).
    explicit HeldSessionBus(const std::filesystem::path& socketPath)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = socketPath.string();
        std::filesystem::remove(socketPath);
        if (fd_ < 0 || path.size() >= sizeof address.sun_path) fail();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 64) != 0) fail();
        if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = previous;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
    }
    ~HeldSessionBus() {
        release();
        if (previous_)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    HeldSessionBus(const HeldSessionBus&) = delete;
    HeldSessionBus& operator=(const HeldSessionBus&) = delete;

    // Whether a caller is waiting for the bus.
    bool asked() const {
        if (fd_ < 0) return false;
        pollfd waiting{fd_, POLLIN, 0};
        return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;
    }

    void release() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    [[noreturn]] void fail() {
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("no socket could listen for the held session bus");
    }

    int fd_;
    std::optional<std::string> previous_;
};

} // namespace orra::testing
