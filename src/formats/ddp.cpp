/*
 * Splits one page of RGB24 bytes into DDP packets. ddpPacketCount gives the number of
 * DDP_MAX_DATA-sized slices, and ddpPacket writes the header and data of one slice, setting PUSH
 * on the slice that reaches the page's end.
 */
#include "formats/ddp.h"

#include <cstring>

namespace lg {

size_t ddpPacketCount(size_t bytes) { return bytes == 0 ? 0 : (bytes + DDP_MAX_DATA - 1) / DDP_MAX_DATA; }

size_t ddpPacket(const uint8_t* page, size_t bytes, size_t index, uint8_t sequence, uint8_t* out) {
    const size_t offset = index * DDP_MAX_DATA;
    // The last packet carries what remains. For a 3000-byte page, packet 2 starts at 2880 and
    // holds 120 bytes.
    const size_t length = bytes - offset < DDP_MAX_DATA ? bytes - offset : DDP_MAX_DATA;
    const bool last = offset + length == bytes;
    out[0] = uint8_t(DDP_VERSION_1 | (last ? DDP_PUSH : 0));
    out[1] = uint8_t(sequence & 0x0f);
    out[2] = DDP_TYPE_RGB24;
    out[3] = DDP_DESTINATION_DISPLAY;
    out[4] = uint8_t(offset >> 24);
    out[5] = uint8_t(offset >> 16);
    out[6] = uint8_t(offset >> 8);
    out[7] = uint8_t(offset);
    out[8] = uint8_t(length >> 8);
    out[9] = uint8_t(length);
    std::memcpy(out + DDP_HEADER, page + offset, length);
    return DDP_HEADER + length;
}

}  // namespace lg
