#pragma once

// A plain HTTP/1.0 GET on the loopback interface, for the server tests.

#include "VantrelCore/support/Descriptor.hpp"
#include "testing/Waiting.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace orra::testing {

struct HttpReply {
    int status = 0;
    std::string head; // the status line and the header lines
    std::string body;
};

// The connection after the request was sent (closed when the server does
// not accept it). `credential` is one header line without its CRLF, sent when
// not empty; `headers` are further header lines, each ending in CRLF. A read
// waits until the server replies or closes the connection.
inline vantrel::Descriptor httpRequest(int port, const std::string& target, const std::string& credential = {},
                                       const std::string& headers = {}) {
    vantrel::Descriptor connection(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(connection.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        connection.close();
        return connection;
    }
    std::string request = "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!credential.empty()) request += credential + "\r\n";
    request += headers + "\r\n";
    (void)::send(connection.get(), request.data(), request.size(), MSG_NOSIGNAL);
    return connection;
}

inline HttpReply httpGet(int port, const std::string& target, const std::string& credential = {},
                         const std::string& headers = {}) {
    HttpReply reply;
    vantrel::Descriptor connection = httpRequest(port, target, credential, headers);
    if (connection.get() < 0) return reply;
    std::string response;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(connection.get(), buffer, sizeof buffer)) > 0) response.append(buffer, static_cast<size_t>(n));
    if (response.size() > 12) reply.status = std::stoi(response.substr(9, 3));
    if (auto end = response.find("\r\n\r\n"); end != std::string::npos) {
        reply.head = response.substr(0, end + 2);
        reply.body = response.substr(end + 4);
    }
    return reply;
}

} // namespace orra::testing
