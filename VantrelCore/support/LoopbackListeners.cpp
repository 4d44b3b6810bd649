#include "VantrelCore/support/LoopbackListeners.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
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

std::vector<Listener> reaching(const Address& address, std::uint16_t port) {
    constexpr std::string_view kListening = "0A";
    std::set<std::string> bound{tableText(address), tableText(Address(4, 0)), tableText(Address(16, 0))};
    if (address.size() == 4) bound.insert(tableText(mapped(address)));
    char portText[8];
    std::snprintf(portText, sizeof portText, "%04X", static_cast<unsigned>(port));

    std::vector<Listener> listeners;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line)) {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const std::size_t colon = local.find(':');
            if (state != kListening || colon == std::string::npos || local.substr(colon + 1) != portText) continue;
            if (!bound.contains(local.substr(0, colon))) continue;
            unsigned owner = 0;
            const auto [end, error] = std::from_chars(uid.data(), uid.data() + uid.size(), owner);
            // A column that does not read as a user id is nobody's this account could be.
            if (error != std::errc() || end != uid.data() + uid.size()) owner = static_cast<unsigned>(-1);
            listeners.push_back({inode, owner});
        }
    }
    return listeners;
}

bool noOtherAccountListens(const std::vector<Address>& addresses, std::uint16_t port) {
    const unsigned self = ::geteuid();
    return std::ranges::all_of(addresses, [&](const Address& address) {
        return std::ranges::all_of(reaching(address, port), [&](const Listener& listener) { return listener.owner == self; });
    });
}

} // namespace vantrel::LoopbackListeners
