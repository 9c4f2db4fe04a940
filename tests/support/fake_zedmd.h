// A ZeDMD played on the master side of a pseudo-terminal pair (openpty): the adapter under
// test opens the slave side by its path. It reads as the firmware's USB transport does: a
// "FRAME" marker, then packets of its packet size, each answered "ZeDMDA"; inside them the
// commands ("ZeDMD", command, size, compressed flag, data). It answers the handshake with its
// size, firmware version and packet size, inflates zone payloads, rebuilds the RGB565 frame
// and keeps a copy at every render command. It can stay silent, answer "ZeDMDF" to one chosen
// packet (and drop that transaction, as the firmware does), or hang up.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lgtest {

struct FakeZedmdConfig {
    int width = 128;
    int height = 32;
    uint8_t version[3] = {5, 1, 8};
    int packetsize = 64;
    bool silent = false;     // reads everything, answers nothing
    int refusepacket = 0;    // the packet after the handshake (counted from 1) answered "ZeDMDF"
    bool keepframes = true;  // a copy of every frame rendered; false: the last one alone
};

class FakeZedmd {
public:
    explicit FakeZedmd(FakeZedmdConfig config = {}) : c_(config) {
        int slave = -1;
        char name[256] = {};
        if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) return;
        port_ = name;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        close(slave);  // the adapter opens it by name; the pair lives while the master is open
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        frame_.assign(size_t(c_.width) * size_t(c_.height), 0);
        thread_ = std::thread([this] { run(); });
    }
    ~FakeZedmd() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (master_ >= 0) close(master_);
    }
    FakeZedmd(const FakeZedmd&) = delete;
    FakeZedmd& operator=(const FakeZedmd&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& port() const { return port_; }

    // Waits, at most timeoutms, until `count` frames were rendered.
    bool waitForFrames(size_t count, int timeoutms) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(timeoutms), [&] { return rendered_ >= count; });
    }
    bool waitForKeepAlives(int count, int timeoutms) {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(timeoutms), [&] { return keepalives_ >= count; });
    }
    std::vector<std::vector<uint16_t>> frames() {
        std::lock_guard<std::mutex> hold(lock_);
        return frames_;
    }
    size_t frameCount() { return locked(rendered_); }
    int handshakes() { return locked(handshakes_); }
    int keepAlives() { return locked(keepalives_); }
    int brightness() { return locked(brightness_); }
    int refusals() { return locked(refusals_); }
    size_t bytesAfterHandshake() { return locked(bytes_); }
    // What broke the protocol (a payload beyond the firmware's buffer, a zone cut short, ...).
    std::vector<std::string> faults() {
        std::lock_guard<std::mutex> hold(lock_);
        return faults_;
    }
    // The device goes away: its side of the pair closes.
    void hangUp() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        close(master_);
        master_ = -1;
    }

private:
    static constexpr size_t BUFFER_SIZE = 1152;      // the firmware's largest payload
    static constexpr size_t UNCOMPRESSED = 2048;     // ... and its inflate buffer
    static constexpr char CTRL[] = "ZeDMD";
    static constexpr char FRAME[] = "FRAME";

    template <typename T>
    T locked(const T& value) {
        std::lock_guard<std::mutex> hold(lock_);
        return value;
    }
    void fault(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock_);
        faults_.push_back(what);
    }

    // One byte from the host, or -1 when stopping.
    int next() {
        for (;;) {
            if (at_ < have_) return in_[at_++];
            if (stop_) return -1;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = read(master_, in_, sizeof in_);
            if (n <= 0) continue;
            at_ = 0;
            have_ = size_t(n);
        }
    }
    void answer(const void* bytes, size_t size) {
        const auto* b = static_cast<const uint8_t*>(bytes);
        while (size > 0 && !stop_) {
            const ssize_t n = write(master_, b, size);
            if (n > 0) {
                b += n;
                size -= size_t(n);
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
    void ack(char letter) {
        char a[6] = {'Z', 'e', 'D', 'M', 'D', letter};
        answer(a, sizeof a);
    }

    void run() {
        while (!stop_) {
            size_t found = 0;  // of "FRAME"
            while (found < 5) {
                const int b = next();
                if (b < 0) return;
                found = b == FRAME[found] ? found + 1 : (b == FRAME[0] ? 1 : 0);
            }
            resetParser();
            // Packets until a command completes the transaction; the first one lacks the marker.
            size_t expected = size_t(c_.packetsize) - 5;
            for (bool first = true;; first = false) {
                std::vector<uint8_t> packet;
                while (packet.size() < expected) {
                    const int b = next();
                    if (b < 0) return;
                    packet.push_back(uint8_t(b));
                }
                expected = size_t(c_.packetsize);
                if (c_.silent) continue;
                const bool handshake = handshaking();
                if (!handshake) {
                    std::lock_guard<std::mutex> hold(lock_);
                    bytes_ += packet.size() + (first ? 5 : 0);
                }
                if (!handshake && ++packetsSinceHandshake_ == c_.refusepacket) {
                    {
                        std::lock_guard<std::mutex> hold(lock_);
                        ++refusals_;
                    }
                    ack('F');
                    break;  // the transaction is dropped; wait for the next marker
                }
                const bool done = handle(packet);
                ack('A');
                if (done) break;
            }
        }
    }

    // Is the transaction under way a handshake? Only its first packet tells, before parsing.
    bool handshaking() const { return !connected_; }

    void resetParser() {
        ctrl_ = 0;
        header_ = 0;
        payload_.clear();
    }

    // Parses one packet; true when a command ended the transaction.
    bool handle(const std::vector<uint8_t>& packet) {
        for (uint8_t b : packet) {
            if (ctrl_ < 5) {
                ctrl_ = b == uint8_t(CTRL[ctrl_]) ? ctrl_ + 1 : 0;
                continue;
            }
            if (header_ < 4) {
                if (header_ == 0) command_ = b;
                if (header_ == 1) size_ = size_t(b) << 8;
                if (header_ == 2) size_ |= b;
                if (header_ == 3) compressed_ = b != 0;
                ++header_;
                if (header_ == 4 && size_ > BUFFER_SIZE) fault("payload of " + std::to_string(size_) + " bytes");
                if (header_ < 4 || size_ > 0) continue;
            } else {
                payload_.push_back(b);
                if (payload_.size() < size_) continue;
            }
            const bool done = execute();
            resetParser();
            if (done) return true;
        }
        return false;
    }

    bool execute() {
        switch (command_) {
            case 0x0c: {  // handshake: 58 bytes, then the packet's ack
                uint8_t r[58] = {'Z', 'e', 'D', 'M'};
                r[4] = uint8_t(c_.width);
                r[5] = uint8_t(c_.width >> 8);
                r[6] = uint8_t(c_.height);
                r[7] = uint8_t(c_.height >> 8);
                std::memcpy(r + 8, c_.version, 3);
                r[11] = uint8_t(c_.packetsize);
                r[12] = uint8_t(c_.packetsize >> 8);
                r[13] = 2;
                r[57] = 'R';
                answer(r, sizeof r);
                connected_ = true;
                packetsSinceHandshake_ = 0;
                std::lock_guard<std::mutex> hold(lock_);
                ++handshakes_;
                return true;
            }
            case 0x05: zones(); return false;
            case 0x06: {
                std::lock_guard<std::mutex> hold(lock_);
                if (c_.keepframes || frames_.empty()) frames_.push_back(frame_);
                else frames_.back() = frame_;
                ++rendered_;
                changed_.notify_all();
                return true;
            }
            case 0x0b: {
                std::lock_guard<std::mutex> hold(lock_);
                ++keepalives_;
                changed_.notify_all();
                return true;
            }
            case 0x16: {
                std::lock_guard<std::mutex> hold(lock_);
                brightness_ = payload_.empty() ? -1 : payload_[0];
                return true;
            }
            default: fault("command " + std::to_string(command_)); return true;
        }
    }

    void zones() {
        std::vector<uint8_t> data = payload_;
        if (compressed_) {
            data.assign(UNCOMPRESSED, 0);
            uLongf size = UNCOMPRESSED;
            if (uncompress(data.data(), &size, payload_.data(), payload_.size()) != Z_OK) {
                fault("a zones payload that does not inflate within 2048 bytes");
                return;
            }
            data.resize(size);
        } else if (data.size() > UNCOMPRESSED) {
            fault("an uncompressed zones payload beyond 2048 bytes");
        }
        const int zw = c_.width / 16, zh = c_.height / 8;
        size_t at = 0;
        while (at < data.size()) {
            const int index = data[at++];
            const bool black = index >= 128;
            const int zone = black ? index - 128 : index;
            if (zone >= 128 || (!black && at + size_t(zw * zh * 2) > data.size())) {
                fault("a zone entry cut short or out of range");
                return;
            }
            const int x0 = (zone % 16) * zw, y0 = (zone / 16) * zh;
            for (int y = 0; y < zh; ++y) {
                for (int x = 0; x < zw; ++x) {
                    uint16_t dot = 0;
                    if (!black) {
                        dot = uint16_t(data[at] | (data[at + 1] << 8));
                        at += 2;
                    }
                    frame_[size_t(y0 + y) * size_t(c_.width) + size_t(x0 + x)] = dot;
                }
            }
        }
    }

    FakeZedmdConfig c_;
    int master_ = -1;
    std::string port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    uint8_t in_[4096] = {};
    size_t at_ = 0, have_ = 0;

    // The parser, as the firmware's.
    size_t ctrl_ = 0, header_ = 0, size_ = 0;
    uint8_t command_ = 0;
    bool compressed_ = false;
    std::vector<uint8_t> payload_;
    bool connected_ = false;
    int packetsSinceHandshake_ = 0;
    std::vector<uint16_t> frame_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::vector<uint16_t>> frames_;
    int handshakes_ = 0, keepalives_ = 0, brightness_ = -1, refusals_ = 0;
    size_t bytes_ = 0, rendered_ = 0;
    std::vector<std::string> faults_;
};

}  // namespace lgtest
