// A LED matrix played by a test: a UDP socket bound to 127.0.0.1 on a port of its own,
// taking DDP packets apart into pages.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "formats/ddp.h"

namespace lgtest {

struct UdpListener {
    using Bytes = std::vector<uint8_t>;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    uint16_t port = 0;
    UdpListener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        int buffer = 4 << 20;  // a whole page's packets arrive in a burst
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    }
    ~UdpListener() { close(fd); }
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    // The next packet, waiting at most timeoutms; empty when none came.
    Bytes next(int timeoutms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutms) <= 0) return {};
        Bytes packet(2048);
        const ssize_t n = recv(fd, packet.data(), packet.size(), 0);
        packet.resize(n > 0 ? size_t(n) : 0);
        return packet;
    }
    // The packets of one page: up to the one with PUSH, each within timeoutms of the last.
    std::vector<Bytes> packets(int timeoutms) {
        std::vector<Bytes> all;
        for (Bytes p = next(timeoutms); !p.empty(); p = next(timeoutms)) {
            all.push_back(p);
            if (p[0] & lg::DDP_PUSH) break;
        }
        return all;
    }
    // One page's data put together from its packets' offsets; empty when none came whole.
    Bytes page(int timeoutms) {
        Bytes whole;
        for (const Bytes& p : packets(timeoutms)) {
            if (p.size() < lg::DDP_HEADER) return {};
            const size_t offset = size_t(p[4]) << 24 | size_t(p[5]) << 16 | size_t(p[6]) << 8 | p[7];
            if (offset != whole.size()) return {};
            whole.insert(whole.end(), p.begin() + lg::DDP_HEADER, p.end());
        }
        return whole;
    }
};

}  // namespace lgtest
