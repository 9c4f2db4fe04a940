// DDP (Distributed Display Protocol) packets, as LED-matrix firmware such as WLED takes them
// on UDP port 4048: a page of RGB24 dots, top row first, split into packets of whole dots.
//
// A packet: a 10-byte header, then the data.
//   0     flags: 0x40 (version 1), | 0x01 (PUSH: show the page) on the page's last packet only
//   1     sequence number 1..15 (one per packet, wrapping to 1)
//   2     data type 0x0B (RGB, 8 bits a channel)
//   3     destination 1 (the display)
//   4..7  byte offset of the data in the page (big-endian)
//   8..9  data length (big-endian), at most DDP_MAX_DATA
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

constexpr size_t DDP_HEADER = 10;
constexpr size_t DDP_MAX_DATA = 1440;  // 480 dots: the receiver places data by offset / 3
constexpr uint8_t DDP_VERSION_1 = 0x40;
constexpr uint8_t DDP_PUSH = 0x01;
constexpr uint8_t DDP_TYPE_RGB24 = 0x0b;
constexpr uint8_t DDP_DESTINATION_DISPLAY = 1;

// How many packets a page of `bytes` bytes takes.
size_t ddpPacketCount(size_t bytes);

// Packet `index` (0 .. ddpPacketCount - 1) of a page of `bytes` bytes into out
// (DDP_HEADER + DDP_MAX_DATA bytes); gives its length.
size_t ddpPacket(const uint8_t* page, size_t bytes, size_t index, uint8_t sequence, uint8_t* out);

// The sequence number after s: 1, 2, ... 15, 1, ...
inline uint8_t nextDdpSequence(uint8_t s) { return uint8_t(s % 15 + 1); }

}  // namespace lg
