#include "platform/output_zedmd.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "formats/zedmd.h"

namespace lg {

const UsbBridge ZEDMD_BRIDGES[5] = {
    {0x10c4, 0xea60, "CP210x"},
    {0x1a86, 0x7523, "CH340"},
    {0x1a86, 0x55d3, "CH343"},
    {0x1a86, 0x55d4, "CH9102"},
    {0x303a, 0x1001, "ESP32-S3 USB"},
};

namespace {

using SteadyClock = std::chrono::steady_clock;
using Deadline = SteadyClock::time_point;

Deadline after(int32_t ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }
int left(Deadline deadline) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return ms < 0 ? 0 : int(ms);
}

struct Zedmd {
    int fd = -1;
    char port[OUTPUT_TARGET] = {};
    ZedmdInfo info;
    ZedmdEncoder encoder;
    std::vector<uint8_t> packet;  // one packet, padded
    uint8_t input[128] = {};      // what came from the device and is not consumed yet
    size_t inputsize = 0;
    int error = 0;                // errno of the read or write that found the device gone
};

enum class Io { Done, Refused, Silent, Gone };

void describe(const Zedmd& z, Io io, char* why) {
    if (io == Io::Silent) {
        sayWhy(why, "the ZeDMD on %s did not answer within a second", z.port);
    } else if (io == Io::Gone) {
        sayWhy(why, "the ZeDMD on %s went away (%s)", z.port,
                      z.error ? std::strerror(z.error) : "the port was closed");
    } else {
        sayWhy(why, "the ZeDMD on %s refused the page %d times", z.port, ZEDMD_REFUSALS);
    }
}

// Appends what the device sends to buffer (room bytes free after *size), waiting until the
// deadline for something to come.
Io readInto(Zedmd& z, uint8_t* buffer, size_t room, size_t* size, Deadline deadline) {
    pollfd p{z.fd, POLLIN, 0};
    const int ready = poll(&p, 1, left(deadline));
    if (ready < 0) {
        if (errno == EINTR) return Io::Done;
        z.error = errno;
        return Io::Gone;
    }
    if (ready == 0) return Io::Silent;
    if (!(p.revents & POLLIN)) return Io::Gone;  // hung up
    const ssize_t n = read(z.fd, buffer + *size, room);
    if (n > 0) {
        *size += size_t(n);
        return Io::Done;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return Io::Done;
    z.error = n < 0 ? errno : 0;
    return Io::Gone;
}

// Throws away what the device sent before (debug text, a late answer).
void drain(Zedmd& z) {
    uint8_t scrap[256];
    while (read(z.fd, scrap, sizeof scrap) > 0) {
    }
    z.inputsize = 0;
}

Io writeAll(Zedmd& z, const uint8_t* bytes, size_t size, Deadline deadline) {
    while (size > 0) {
        const ssize_t n = write(z.fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= size_t(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            z.error = errno;
            return Io::Gone;
        }
        pollfd p{z.fd, POLLOUT, 0};
        const int ready = poll(&p, 1, left(deadline));
        if (ready == 0) return Io::Silent;
        if (ready < 0 && errno != EINTR) {
            z.error = errno;
            return Io::Gone;
        }
        if (ready > 0 && !(p.revents & POLLOUT)) return Io::Gone;
    }
    return Io::Done;
}

Io awaitAck(Zedmd& z) {
    const Deadline deadline = after(ZEDMD_ANSWER_MS);
    for (;;) {
        size_t used = 0;
        const ZedmdAck ack = findZedmdAck(z.input, z.inputsize, &used);
        std::memmove(z.input, z.input + used, z.inputsize - used);
        z.inputsize -= used;
        if (ack == ZedmdAck::Taken) return Io::Done;
        if (ack == ZedmdAck::Refused) return Io::Refused;
        if (z.inputsize == sizeof z.input) z.inputsize = 0;  // full of noise without an answer
        if (const Io io = readInto(z, z.input, sizeof z.input - z.inputsize, &z.inputsize, deadline); io != Io::Done) {
            return io;
        }
    }
}

// One transaction: packets of the device's size, the last padded, each acknowledged.
Io transact(Zedmd& z, const uint8_t* bytes, size_t size) {
    drain(z);
    const size_t packetsize = z.packet.size();
    for (size_t at = 0; at < size; at += packetsize) {
        const size_t part = std::min(packetsize, size - at);
        std::memcpy(z.packet.data(), bytes + at, part);
        std::memset(z.packet.data() + part, 0, packetsize - part);
        if (const Io io = writeAll(z, z.packet.data(), packetsize, after(ZEDMD_ANSWER_MS)); io != Io::Done) return io;
        if (const Io io = awaitAck(z); io != Io::Done) return io;
    }
    return Io::Done;
}

bool fail(Zedmd& z, Io io, char* why) {
    describe(z, io, why);
    return false;
}

// A short command, sent again when refused.
bool command(Zedmd& z, uint8_t code, const uint8_t* data, uint16_t size, char* why) {
    uint8_t bytes[ZEDMD_MARK + ZEDMD_COMMAND_HEADER + 1];
    const size_t length = zedmdCommand(code, data, size, bytes);
    for (int attempt = 0; attempt < ZEDMD_REFUSALS; ++attempt) {
        const Io io = transact(z, bytes, length);
        if (io == Io::Done) return true;
        if (io != Io::Refused) return fail(z, io, why);
    }
    return fail(z, Io::Refused, why);
}

bool setRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) return false;
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~(CRTSCTS | CSTOPB);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    // USB-serial boards run at 921600 baud; a native USB port ignores the rate.
    cfsetispeed(&t, B921600);
    cfsetospeed(&t, B921600);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return false;
    tcflush(fd, TCIOFLUSH);
    return true;
}

// The handshake: the reply's first ZEDMD_REPLY_NEEDED bytes within a second, the rest (its
// ack) briefly after; whatever came before the reply's "ZeDM" is dropped. Silent when no
// reply came.
Io handshake(Zedmd& z, uint8_t (&reply)[ZEDMD_REPLY], size_t& got) {
    // Padded to the largest packet, so that a device of any packet size takes it whole;
    // the zeros after the command are skipped by a device with smaller packets.
    uint8_t request[ZEDMD_MAX_PACKET] = {};
    zedmdCommand(ZEDMD_HANDSHAKE, nullptr, 0, request);
    drain(z);
    if (const Io io = writeAll(z, request, sizeof request, after(ZEDMD_ANSWER_MS)); io != Io::Done) return io;

    uint8_t seen[4 * ZEDMD_REPLY];
    size_t size = 0;
    size_t start = 0;  // where "ZeDM" begins, size when not yet seen
    auto find = [&] {
        for (start = 0; start + 4 <= size; ++start)
            if (std::memcmp(seen + start, ZEDMD_COMMAND_MARK, 4) == 0) return;
        start = size;
    };
    Deadline deadline = after(ZEDMD_ANSWER_MS);
    for (find(); size - start < ZEDMD_REPLY; find()) {
        if (size == sizeof seen) {  // noise: keep the tail, where a reply may begin
            std::memmove(seen, seen + size - ZEDMD_REPLY, ZEDMD_REPLY);
            size = ZEDMD_REPLY;
            continue;
        }
        if (start < size && size - start >= ZEDMD_REPLY_NEEDED) deadline = std::min(deadline, after(100));
        const Io io = readInto(z, seen, sizeof seen - size, &size, deadline);
        if (io == Io::Silent && start < size && size - start >= ZEDMD_REPLY_NEEDED) break;
        if (io != Io::Done) return io;
    }
    got = std::min(size - start, ZEDMD_REPLY);
    std::memcpy(reply, seen + start, got);
    return Io::Done;
}

// Opens the port and shakes hands; false with why. Two tries: a board may still be starting
// when its port is opened.
bool connect(Zedmd& z, const OutputSettings& settings, char* why) {
    z.fd = ::open(z.port, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (z.fd < 0) {
        const int error = errno;
        sayWhy(why, "cannot open %s: %s%s", z.port, std::strerror(error),
                      error == EACCES ? " (is your user in the dialout group?)" : "");
        return false;
    }
    if (!setRaw(z.fd)) {
        sayWhy(why, "%s is not a serial port", z.port);
        return false;
    }
    uint8_t reply[ZEDMD_REPLY];
    size_t got = 0;
    Io io = Io::Silent;
    for (int attempt = 0; attempt < 2 && io == Io::Silent; ++attempt) io = handshake(z, reply, got);
    if (io == Io::Gone) return fail(z, io, why);
    if (io == Io::Silent) {
        sayWhy(why, "no ZeDMD answered on %s within a second", z.port);
        return false;
    }
    switch (parseZedmdReply(reply, got, z.info)) {
        case ZedmdReply::Ok: break;
        case ZedmdReply::NotZedmd:
            sayWhy(why, "the device on %s does not answer as a ZeDMD", z.port);
            return false;
        case ZedmdReply::TooOld:
            sayWhy(why, "the ZeDMD on %s has firmware %d.%d.%d; Lumagrid needs %d.%d.%d or later",
                          z.port, z.info.version[0], z.info.version[1], z.info.version[2], ZEDMD_OLDEST[0],
                          ZEDMD_OLDEST[1], ZEDMD_OLDEST[2]);
            return false;
        case ZedmdReply::BadPanel:
            sayWhy(why, "the ZeDMD on %s has a %d x %d panel and %d-byte packets, which Lumagrid cannot drive",
                          z.port, z.info.width, z.info.height, z.info.packetsize);
            return false;
    }
    if (!createZedmdEncoder(z.encoder, z.info.width, z.info.height)) {
        sayWhy(why, "out of memory for the ZeDMD on %s", z.port);
        return false;
    }
    z.packet.assign(size_t(z.info.packetsize), 0);
    if (settings.brightness > 0) {
        const uint8_t level = uint8_t(settings.brightness);
        if (!command(z, ZEDMD_BRIGHTNESS, &level, 1, why)) return false;
    }
    return true;
}

void release(Zedmd* z) {
    if (z->fd >= 0) ::close(z->fd);
    releaseZedmdEncoder(z->encoder);
    delete z;
}

bool open(void*, const OutputSettings& settings, int32_t, int32_t, void** handle, PanelSize* panel, char* why) {
    std::vector<std::string> ports;
    if (settings.target[0]) ports.emplace_back(settings.target);
    else ports = findZedmdPorts("/sys");
    if (ports.empty()) {
        sayWhy(why,
                      "no ZeDMD found: no USB serial port of an ESP32 bridge (CP210x, CH340, CH343, CH9102, ESP32-S3); "
                      "name the port with --output zedmd:PORT");
        return false;
    }
    // A refusal (old firmware, odd panel) says more than a port that stayed silent.
    char first[OUTPUT_WHY] = {};
    bool refused = false;
    for (const std::string& port : ports) {
        auto* z = new Zedmd;
        std::snprintf(z->port, sizeof z->port, "%s", port.c_str());
        if (connect(*z, settings, why)) {
            *handle = z;
            panel->width = z->info.width;
            panel->height = z->info.height;
            return true;
        }
        const bool refusal = z->info.version[0] != 0;
        if (!first[0] || (refusal && !refused)) std::memcpy(first, why, OUTPUT_WHY);
        refused = refused || refusal;
        release(z);
    }
    std::memcpy(why, first, OUTPUT_WHY);
    return false;
}

bool send(void* handle, const uint8_t* rgb, char* why) {
    Zedmd& z = *static_cast<Zedmd*>(handle);
    size_t size = encodeZedmdFrame(z.encoder, rgb, false);
    if (size == 0) return true;
    for (int attempt = 0; attempt < ZEDMD_REFUSALS; ++attempt) {
        const Io io = transact(z, z.encoder.out, size);
        if (io == Io::Done) return true;
        if (io != Io::Refused) return fail(z, io, why);
        // The device dropped the whole transaction: what it holds is no longer known.
        size = encodeZedmdFrame(z.encoder, rgb, true);
    }
    return fail(z, Io::Refused, why);
}

bool keepAlive(void* handle, char* why) {
    return command(*static_cast<Zedmd*>(handle), ZEDMD_KEEP_ALIVE, nullptr, 0, why);
}

void close(void* handle) { release(static_cast<Zedmd*>(handle)); }

bool readHex(const std::filesystem::path& file, uint16_t& value) {
    std::ifstream in(file);
    unsigned v = 0;
    if (!(in >> std::hex >> v)) return false;
    value = uint16_t(v);
    return true;
}

}  // namespace

OutputService zedmdOutput() {
    OutputService s;
    s.label = "zedmd";
    s.keepalivems = ZEDMD_KEEP_ALIVE_MS;
    s.open = open;
    s.send = send;
    s.keepAlive = keepAlive;
    s.close = close;
    return s;
}

std::vector<std::string> findZedmdPorts(const std::string& sysfs) {
    namespace fs = std::filesystem;
    std::vector<std::string> ports;
    std::error_code error;
    for (const fs::directory_entry& tty : fs::directory_iterator(sysfs + "/class/tty", error)) {
        // The tty's device is a USB interface; its USB device, a folder or two up, names the chip.
        fs::path at = fs::canonical(tty.path() / "device", error);
        if (error) {
            error.clear();
            continue;
        }
        for (int up = 0; up < 4 && !at.empty() && at != at.root_path(); ++up, at = at.parent_path()) {
            uint16_t vendor = 0, product = 0;
            if (!readHex(at / "idVendor", vendor) || !readHex(at / "idProduct", product)) continue;
            for (const UsbBridge& b : ZEDMD_BRIDGES) {
                if (b.vendor == vendor && b.product == product) ports.push_back("/dev/" + tty.path().filename().string());
            }
            break;
        }
    }
    std::sort(ports.begin(), ports.end());
    return ports;
}

}  // namespace lg
