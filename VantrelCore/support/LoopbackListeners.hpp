#pragma once

// The TCP sockets listening on a port of this computer, read from the
// kernel's tables (/proc/net/tcp and /proc/net/tcp6): those a connection to a
// loopback address would reach, with the account that owns each. Any account
// may listen on a loopback port, so a program that connects there knows
// whom it speaks to only by asking the kernel.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::LoopbackListeners {

// An IPv4 address (4 bytes) or an IPv6 address (16 bytes), in network byte order.
using Address = std::vector<std::uint8_t>;

Address ipv4Loopback(); // 127.0.0.1
Address ipv6Loopback(); // ::1

struct Listener {
    std::string inode; // as /proc/<pid>/fd names the socket: "socket:[<inode>]"
    unsigned owner = 0; // the user id of the account that made it
};

// The sockets listening on the port that a connection to the address could
// reach: bound to it or to every address ("0.0.0.0", "::"); for an IPv4
// address also bound to its IPv6-mapped form, and "::" whether or not it
// takes IPv4 connections.
std::vector<Listener> reaching(const Address& address, std::uint16_t port);

// Whether no account other than this process's own listens where a
// connection to any of the addresses and the port could arrive. Nothing
// listening counts as true: a connection there is simply refused.
bool noOtherAccountListens(const std::vector<Address>& addresses, std::uint16_t port);

} // namespace vantrel::LoopbackListeners
