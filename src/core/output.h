// The live output: a LED panel or matrix that shows what the window shows. Which device is
// chosen (OutputSettings) and the service that talks to it (OutputService); the sender that
// feeds it runs in commands/live_output.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lg {

enum class OutputKind { None, Zedmd, Ddp };

// How a page of another size than the panel goes onto it: grown by whole dots (as many LEDs
// per dot as fit both ways) and centred on black, or centred at one LED per dot. A page
// larger than the panel keeps its middle.
enum class PanelFit { Scale, Center };

constexpr size_t OUTPUT_TARGET = 256;
constexpr uint16_t DDP_DEFAULT_PORT = 4048;

struct OutputSettings {
    OutputKind kind = OutputKind::None;
    char target[OUTPUT_TARGET] = {};  // zedmd: the serial port, empty to find it; ddp: the host
    uint16_t port = DDP_DEFAULT_PORT;  // ddp only
    int32_t brightness = -1;           // the panel's own brightness (zedmd: 1..15); -1 leaves it
    PanelFit fit = PanelFit::Scale;
};

// Reasons are one line, at most OUTPUT_WHY bytes with the terminating zero.
constexpr size_t OUTPUT_WHY = 256;
// Formats a reason into why, cut to OUTPUT_WHY bytes.
void sayWhy(char* why, const char* format, ...) __attribute__((format(printf, 2, 3)));

struct PanelSize {
    int32_t width = 0;
    int32_t height = 0;
};

// A device adapter. Everything but open runs on the handle open gave, all on the sender's
// thread. The defaults are no device at all.
struct OutputService {
    const char* label = nullptr;  // "zedmd" or "ddp" for the title; null: no output chosen
    int32_t keepalivems = 1000;   // keepAlive is due after this long without a send
    // Connects to the device the settings name, for a display of xres x yres dots, and says
    // how many LEDs the panel has. False
    // with the reason when the device is missing, refuses or does not answer; *handle stays
    // null then.
    bool (*open)(void* user, const OutputSettings& settings, int32_t xres, int32_t yres, void** handle,
                 PanelSize* panel, char* why) =
        [](void*, const OutputSettings&, int32_t, int32_t, void**, PanelSize*, char* why) {
            why[0] = '\0';
            return false;
        };
    // One page: panel width x height LEDs of R, G, B bytes, the top row first. False with the
    // reason when the device went away, refused it or did not answer.
    bool (*send)(void* handle, const uint8_t* rgb, char* why) = [](void*, const uint8_t*, char*) { return true; };
    // Nothing changed for keepalivems: keeps the device showing the page.
    bool (*keepAlive)(void* handle, char* why) = [](void*, char*) { return true; };
    void (*close)(void* handle) = [](void*) {};
    void* user = nullptr;
};

// The sender of a running output (commands/live_output.h); null while none ever ran.
struct LiveOutput;

}  // namespace lg
