/*
 * Drives a DDP device through a connected UDP socket. open resolves the host, keeps the first
 * address that both opens and connects, and allocates a zeroed page of width times height times
 * three bytes. send copies each RGB page into that buffer and sends it as a run of numbered
 * packets, and keepAlive resends the stored page unchanged. Every packet is built in one reused
 * buffer, and the sequence number carries across pages.
 */
#include "platform/output_ddp.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "formats/ddp.h"

namespace lg {
namespace {

struct Ddp {
    int fd = -1;
    char where[OUTPUT_TARGET + 8] = {};  // host:port, for messages
    std::vector<uint8_t> page;           // the page last sent, for keepAlive
    uint8_t packet[DDP_HEADER + DDP_MAX_DATA] = {};
    // Advanced by nextDdpSequence before each packet, so keepAlive resends also get fresh numbers.
    uint8_t sequence = 0;
};

// A send that finds the socket's buffer full waits for room, at most a second in all.
bool sendPacket(Ddp& d, size_t length, char* why) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        if (::send(d.fd, d.packet, length, MSG_DONTWAIT) == ssize_t(length)) return true;
        const int error = errno;
        // These errors mean the socket is busy rather than broken, so it polls 10 ms at a time
        // until the one-second deadline.
        if ((error == EAGAIN || error == ENOBUFS || error == EINTR) && std::chrono::steady_clock::now() < deadline) {
            pollfd p{d.fd, POLLOUT, 0};
            poll(&p, 1, 10);
            continue;
        }
        if (error == ECONNREFUSED) {
            sayWhy(why, "%s refused the DDP packets (nothing listens on that port)", d.where);
        } else {
            sayWhy(why, "cannot send to %s: %s", d.where, std::strerror(error));
        }
        return false;
    }
}

bool sendPage(Ddp& d, char* why) {
    const size_t count = ddpPacketCount(d.page.size());
    for (size_t i = 0; i < count; ++i) {
        d.sequence = nextDdpSequence(d.sequence);
        const size_t length = ddpPacket(d.page.data(), d.page.size(), i, d.sequence, d.packet);
        if (!sendPacket(d, length, why)) return false;
    }
    return true;
}

bool open(void*, const OutputSettings& settings, int32_t xres, int32_t yres, void** handle, PanelSize* panel,
          char* why) {
    // Computed in 64 bits so the product cannot overflow; for example 1920 x 1080 x 3 = 6,220,800
    // bytes passes, and only pages above 4,294,967,295 bytes are refused.
    const uint64_t bytes = uint64_t(xres) * uint64_t(yres) * 3;
    if (bytes > UINT32_MAX) {  // the header's offset has 32 bits
        sayWhy(why, "a display of %d x %d dots is too large for DDP", xres, yres);
        return false;
    }
    char port[8];
    std::snprintf(port, sizeof port, "%u", unsigned(settings.port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(settings.target, port, &hints, &found); error != 0) {
        sayWhy(why, "cannot find the DDP host %s: %s", settings.target, gai_strerror(error));
        return false;
    }
    int fd = -1;
    int error = 0;
    // The loop ends at the first connected socket; error keeps the earliest failure for the
    // message.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        // Connected, so that a host that refuses the packets says so on a later send.
        if (fd >= 0 && connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            ::close(fd);
            fd = -1;
        }
        // A failed socket() call records its errno only when no earlier connect failure was kept.
        if (fd < 0 && !error) error = errno;
    }
    freeaddrinfo(found);
    if (fd < 0) {
        sayWhy(why, "cannot reach the DDP host %s: %s", settings.target, std::strerror(error));
        return false;
    }
    auto* d = new Ddp;
    d->fd = fd;
    std::snprintf(d->where, sizeof d->where, "%s:%u", settings.target, unsigned(settings.port));
    // Zero-filled, so a keepAlive before the first send shows black.
    d->page.assign(size_t(bytes), 0);
    *handle = d;
    panel->width = xres;
    panel->height = yres;
    return true;
}

bool send(void* handle, const uint8_t* rgb, char* why) {
    Ddp& d = *static_cast<Ddp*>(handle);
    // rgb must hold at least xres times yres times three bytes, the size given to open.
    std::memcpy(d.page.data(), rgb, d.page.size());
    return sendPage(d, why);
}

bool keepAlive(void* handle, char* why) { return sendPage(*static_cast<Ddp*>(handle), why); }

void close(void* handle) {
    auto* d = static_cast<Ddp*>(handle);
    ::close(d->fd);
    delete d;
}

}  // namespace

OutputService ddpOutput() {
    OutputService s;
    s.label = "ddp";
    s.keepalivems = DDP_RESEND_MS;
    s.open = open;
    s.send = send;
    s.keepAlive = keepAlive;
    s.close = close;
    return s;
}

}  // namespace lg
