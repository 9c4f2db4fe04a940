// ZeDMD panels (firmware 5.1 and later) on a USB serial port, over termios and zlib: the
// handshake, changed zones in packets each acknowledged, keep-alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/lumagrid.h"

namespace lg {

constexpr int32_t ZEDMD_ANSWER_MS = 1000;      // the longest a packet may wait for its ack
constexpr int32_t ZEDMD_KEEP_ALIVE_MS = 2000;  // the device drops the link after 5 s of nothing
constexpr int32_t ZEDMD_REFUSALS = 3;          // refused transactions of one page before giving up

// The service for OutputSettings of kind Zedmd: the port of their target, or else the first
// port of findZedmdPorts("/sys") whose device answers the handshake.
OutputService zedmdOutput();

// The USB serial bridges of ESP32 boards that ZeDMDs are built on.
struct UsbBridge {
    uint16_t vendor;
    uint16_t product;
    const char* name;
};
extern const UsbBridge ZEDMD_BRIDGES[5];

// The serial devices ("/dev/" and the tty's name, in name order) that sysfs (a folder laid
// out as /sys) shows on the USB device of a known bridge. Nothing is opened.
std::vector<std::string> findZedmdPorts(const std::string& sysfs);

}  // namespace lg
