#pragma once

// The TCP sockets of this computer, read from the kernel's tables
// (/proc/net/tcp and /proc/net/tcp6): those listening where a connection to
// a loopback address would arrive, and the other end of a connection made,
// with the account that owns each. Any account may listen on a loopback
// port, so a program that connects there knows whom it speaks to only by
// asking the kernel.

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

// Whether the other end of the connected TCP socket (a descriptor of this
// process) is held by this process's own account: the socket of this
// computer whose local address and port are the connection's remote ones and
// whose remote address and port are its local ones (accepted by a program,
// or still in its listener's queue, whose owner it then has) is the user's
// own. False when there is no such socket (the other end is gone, or is not
// on this computer) and when the socket's addresses cannot be read.
bool peerIsOwnAccount(int socket);

} // namespace vantrel::LoopbackListeners
