// The serial protocol of ZeDMD panels (firmware 5.1 and later) as bytes, without a device.
//
// The host writes transactions: the marker "FRAME", then one or more commands, cut into
// packets of the size the device named in its handshake reply, the last packet padded with
// zeros. The device answers every packet with "ZeDMDA" (taken) or "ZeDMDF" (refused: it
// dropped the whole transaction and waits for the next "FRAME").
//
// A command:
//   "ZeDMD"  command (1)  data size (2, high byte first)  compressed (1: data is a zlib stream)  data
//
// The handshake reply (the handshake is one command without data), 64 bytes:
//   0..3 "ZeDM"  4..5 width  6..7 height (little-endian)  8..10 firmware major, minor, patch
//   11..12 packet size (little-endian)  13 brightness  14..56 other settings  57 'R'
//   58..63 "ZeDMDA"
//
// A frame is RGB565 (little-endian words) in 128 zones, 16 across and 8 down, each
// width/16 x height/8 dots (8 x 4 on a 128 x 32 panel), numbered row by row. A zones
// command's data is a list of entries, [index][the zone's dots row by row] for a zone with a
// lit dot and [index + 128] for an all-black one, at most ZEDMD_ZONES_LIMIT bytes before
// compression; a render command after them shows the frame.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

enum ZedmdCommand : uint8_t {
    ZEDMD_ZONES_RGB565 = 0x05,
    ZEDMD_RENDER = 0x06,
    ZEDMD_KEEP_ALIVE = 0x0b,
    ZEDMD_HANDSHAKE = 0x0c,
    ZEDMD_BRIGHTNESS = 0x16,
};

constexpr size_t ZEDMD_MARK = 5;             // "FRAME" and "ZeDMD"
constexpr size_t ZEDMD_COMMAND_HEADER = 9;   // "ZeDMD", command, size, compressed
constexpr size_t ZEDMD_ACK = 6;              // "ZeDMDA" or "ZeDMDF"
constexpr size_t ZEDMD_REPLY = 64;           // the handshake reply with its ack
constexpr size_t ZEDMD_REPLY_NEEDED = 58;    // ... of which these carry the settings
constexpr int32_t ZEDMD_MIN_PACKET = 32;     // packet sizes are multiples of 32
constexpr int32_t ZEDMD_MAX_PACKET = 1920;
constexpr size_t ZEDMD_ZONES_LIMIT = 1040;   // raw bytes of one zones command
constexpr int32_t ZEDMD_ZONES_ACROSS = 16;
constexpr int32_t ZEDMD_ZONES_DOWN = 8;
constexpr int32_t ZEDMD_ZONE_COUNT = ZEDMD_ZONES_ACROSS * ZEDMD_ZONES_DOWN;
constexpr uint8_t ZEDMD_OLDEST[3] = {5, 1, 0};  // the first firmware that speaks this protocol

extern const uint8_t ZEDMD_FRAME_MARK[ZEDMD_MARK];    // "FRAME"
extern const uint8_t ZEDMD_COMMAND_MARK[ZEDMD_MARK];  // "ZeDMD"

// What a handshake reply says.
struct ZedmdInfo {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t version[3] = {};  // major, minor, patch
    int32_t packetsize = 0;
    uint8_t brightness = 0;
};

// NotZedmd: no "ZeDM" ... 'R' reply; TooOld: a firmware before ZEDMD_OLDEST; BadPanel: a
// panel size or packet size this protocol cannot carry.
enum class ZedmdReply { Ok, NotZedmd, TooOld, BadPanel };
ZedmdReply parseZedmdReply(const uint8_t* bytes, size_t size, ZedmdInfo& info);

// A transaction of one command whose data is `size` bytes (0 for none) into out, which holds
// ZEDMD_MARK + ZEDMD_COMMAND_HEADER + size bytes; gives its length.
size_t zedmdCommand(uint8_t command, const uint8_t* data, uint16_t size, uint8_t* out);

enum class ZedmdAck { Waiting, Taken, Refused };
// The first answer in bytes: "ZeDMD" and its letter, 'A' taken, any other refused.
// *used: the bytes up to and including it (for Waiting, what can be dropped already).
ZedmdAck findZedmdAck(const uint8_t* bytes, size_t size, size_t* used);

inline uint16_t rgb565(uint8_t r, uint8_t g, uint8_t b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Turns frames into transactions of the zones that changed since the frame before. Created
// once per connection: encoding allocates nothing.
struct ZedmdEncoder {
    int32_t width = 0;
    int32_t height = 0;
    int32_t zonewidth = 0;
    int32_t zoneheight = 0;
    uint16_t* frame = nullptr;  // the frame being encoded
    uint16_t* shown = nullptr;  // what the panel holds after the last transaction
    bool known = false;         // shown is valid
    uint8_t* group = nullptr;   // one zones command's raw data
    uint8_t* out = nullptr;     // the transaction
    size_t capacity = 0;
    void* deflater = nullptr;
};

// False (nothing held) for a size the zones cannot carry (see parseZedmdReply) or without memory.
bool createZedmdEncoder(ZedmdEncoder& encoder, int32_t width, int32_t height);
void releaseZedmdEncoder(ZedmdEncoder& encoder);

// The transaction that brings the panel from what it holds to rgb (width x height dots of
// R, G, B, top row first), in encoder.out: the marker, the zones commands (each compressed
// when that is smaller), the render command. everyzone sends all zones, as after a refused
// transaction. Gives its length, 0 when no zone changed.
size_t encodeZedmdFrame(ZedmdEncoder& encoder, const uint8_t* rgb, bool everyzone);

}  // namespace lg
