#pragma once

// Another account's program on a port of this computer, for the tables of
// requests that must never reach one: listening before the request starts,
// or starting to listen at the last moment before the application connects
// (OrraNetworkAccess's seam, after every check that can be made before
// connecting), the race that a check made before connecting loses. Only
// meaningful when AnotherAccount::switches().

#include "OrraStudio/network/OrraNetworkAccess.hpp"
#include "OrraStudio/tests/AnotherAccount.hpp"

#include <QUrl>

#include <memory>
#include <string>

namespace orra::testing {

class ForeignListener {
public:
    // The moments at which another account's program may start listening.
    enum class Start { before, atConnect };
    static constexpr Start kStarts[] = {Start::before, Start::atConnect};
    static const char* name(Start start) { return start == Start::before ? "listening before" : "listening at connect"; }

    ForeignListener(const char* bound, Start start) : bound_(bound) {
        if (start == Start::before) {
            listener_ = std::make_unique<AnotherAccount::Listener>(bound);
            port_ = listener_->port();
            return;
        }
        port_ = freePort(bound);
        OrraNetworkAccess::setBeforeConnectForTesting([this](const QUrl& url) {
            if (!listener_ && url.port() == port_) listener_ = std::make_unique<AnotherAccount::Listener>(bound_.c_str(), port_);
        });
    }
    ~ForeignListener() { OrraNetworkAccess::setBeforeConnectForTesting({}); }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    // 0 when no port could be had.
    std::uint16_t port() const { return port_; }
    // Whether it listens (at connect: whether the application came to connect).
    bool listening() const { return listener_ && listener_->port() == port_; }
    // Whether a connection waits in its queue.
    bool connected() { return listener_ && listener_->connected(); }
    // The bytes every connection made to it has brought.
    std::uint64_t bytesReceived() { return listener_ ? listener_->bytesReceived() : 0; }

private:
    // A port the system hands out on the address, given back at once.
    static std::uint16_t freePort(const char* address) {
        sockaddr_storage bound;
        socklen_t length = 0;
        int family = AF_INET;
        if (!AnotherAccount::socketAddress(address, 0, bound, length, family)) return 0;
        const int probe = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        std::uint16_t port = 0;
        if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&bound), length) == 0 &&
            ::getsockname(probe, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            port = AnotherAccount::portOf(bound);
        if (probe >= 0) ::close(probe);
        return port;
    }

    std::string bound_;
    std::uint16_t port_ = 0;
    std::unique_ptr<AnotherAccount::Listener> listener_;
};

} // namespace orra::testing
