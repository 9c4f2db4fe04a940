// LED matrices that take DDP over UDP (WLED and others): every page as RGB24 packets, a still
// page sent again before the device leaves its real-time mode (WLED: after 2.5 s).
#pragma once

#include <cstdint>

#include "core/lumagrid.h"

namespace lg {

constexpr int32_t DDP_RESEND_MS = 1000;

// The service for OutputSettings of kind Ddp: their target is the host, port the UDP port.
// The panel is taken to have the display's size.
OutputService ddpOutput();

}  // namespace lg
