#include "VantrelCore/support/LoopbackListeners.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vantrel::LoopbackListeners {

namespace {

// An address as the kernel's tables write it: each 32-bit word of it in
// the machine's byte order, as eight hexadecimal digits.
std::string tableText(const Address& address) {
    std::string text;
    for (std::size_t at = 0; at + 4 <= address.size(); at += 4) {
        std::uint32_t word;
        std::memcpy(&word, address.data() + at, 4);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(word));
        text += digits;
    }
    return text;
}

// The IPv6 addresses that also take connections to the IPv4 address.
Address mapped(const Address& ipv4) {
    Address address(10, 0);
    address.push_back(0xff);
    address.push_back(0xff);
    address.insert(address.end(), ipv4.begin(), ipv4.end());
    return address;
}

} // namespace

Address ipv4Loopback() { return {127, 0, 0, 1}; }

Address ipv6Loopback() {
    Address address(16, 0);
    address[15] = 1;
    return address;
}

namespace {

constexpr std::string_view kListening = "0A";

// One row of the kernel's tables: addresses as "<address>:<port>" in table
// text, the state in hexadecimal, the owner's user id (-1 when unreadable).
struct Row {
    std::string local;
    std::string remote;
    std::string state;
    std::string inode;
    unsigned owner = 0;
};

template <typename Visit>
void forEachRow(Visit visit) {
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, queues, timer, retransmits, uid, timeout;
            Row row;
            if (!(fields >> slot >> row.local >> row.remote >> row.state >> queues >> timer >> retransmits >> uid >> timeout >>
                  row.inode))
                continue;
            const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), row.owner);
            // A column that does not read as a user id is nobody's this account could be.
            if (error != std::errc() || end != uid.data() + uid.size()) row.owner = static_cast<unsigned>(-1);
            visit(row);
        }
    }
}

std::string portText(std::uint16_t port) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(port));
    return text;
}

// The spellings of a socket address in the tables: an IPv4 address also in
// its IPv6-mapped form (an IPv6 socket that took the connection), an
// IPv6-mapped one also in its IPv4 form.
std::set<std::string> spellings(const sockaddr_storage& address) {
    Address bytes;
    std::uint16_t port = 0;
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&v4.sin_addr);
        bytes.assign(raw, raw + 4);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&v6.sin6_addr);
        bytes.assign(raw, raw + 16);
        port = ntohs(v6.sin6_port);
        if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) bytes.erase(bytes.begin(), bytes.begin() + 12);
    } else {
        return {};
    }
    std::set<std::string> texts{tableText(bytes) + ":" + portText(port)};
    if (bytes.size() == 4) texts.insert(tableText(mapped(bytes)) + ":" + portText(port));
    return texts;
}

} // namespace

std::vector<Listener> reaching(const Address& address, std::uint16_t port) {
    std::set<std::string> bound{tableText(address), tableText(Address(4, 0)), tableText(Address(16, 0))};
    if (address.size() == 4) bound.insert(tableText(mapped(address)));
    const std::string wanted = portText(port);
    std::vector<Listener> listeners;
    forEachRow([&](const Row& row) {
        const std::size_t colon = row.local.find(':');
        if (row.state != kListening || colon == std::string::npos || row.local.substr(colon + 1) != wanted) return;
        if (bound.contains(row.local.substr(0, colon))) listeners.push_back({row.inode, row.owner});
    });
    return listeners;
}

bool peerIsOwnAccount(int socket) {
    sockaddr_storage local{}, remote{};
    socklen_t localLength = sizeof local, remoteLength = sizeof remote;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        ::getpeername(socket, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
        return false;
    const std::set<std::string> ours = spellings(local), theirs = spellings(remote);
    if (ours.empty() || theirs.empty()) return false;
    const unsigned self = ::geteuid();
    bool found = false, foreign = false;
    forEachRow([&](const Row& row) {
        if (row.state == kListening || !theirs.contains(row.local) || !ours.contains(row.remote)) return;
        found = true;
        foreign = foreign || row.owner != self;
    });
    return found && !foreign;
}

bool noOtherAccountListens(const std::vector<Address>& addresses, std::uint16_t port) {
    const unsigned self = ::geteuid();
    return std::ranges::all_of(addresses, [&](const Address& address) {
        return std::ranges::all_of(reaching(address, port), [&](const Listener& listener) { return listener.owner == self; });
    });
}

} // namespace vantrel::LoopbackListeners
