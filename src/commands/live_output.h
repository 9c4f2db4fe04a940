// The live output: the page the window shows goes to a LED panel too. A sender thread of its
// own opens the device, sends each page handed to it and keeps the device awake while
// nothing changes; the display pass only hands pages over, so neither drawing nor editing
// waits for the device.
#pragma once

#include "core/lumagrid.h"

namespace lg {

// Starts app.output (for app.settings.output): the sender opens the device, then sends what
// offerLiveOutput hands it. False when no output was chosen or it runs already.
bool startLiveOutput(Lumagrid& app);

// Stops it without waiting: the sender closes the device in the background.
void stopLiveOutput(Lumagrid& app);

// F7: stops a running output, starts a stopped one; with no output chosen, a box says how to
// choose one.
void toggleLiveOutput(Lumagrid& app);

// The output's label ("zedmd", "ddp") while it runs, null otherwise.
const char* liveOutputLabel(const Lumagrid& app);

// Every display pass, after the preview is built: hands what the window shows over (the
// current page with a shape being dragged or a floating selection on it, and the colour
// scheme) when it changed since the last; the newest page replaces one the sender has not
// taken yet. The onion skin and the stencil checkerboard stay in the window. Allocates
// nothing and never waits for the device.
void offerLiveOutput(Lumagrid& app);

// The main thread, from time to time: when the sender failed (the device is missing, went
// away, refused or did not answer within a second), the box "Live Output" says why, once,
// and the output is off; true then. A sender that has finished is collected.
bool reportLiveOutput(Lumagrid& app);

// Waits at most timeoutms for the device: true once it is open, false when the sender failed
// or the time ran out.
bool waitLiveOutputReady(Lumagrid& app, int32_t timeoutms);

// Lets the sender take the page handed over last (at most timeoutms), stops the output,
// waits for the sender and releases it. False when the sender had failed: its box is shown.
bool endLiveOutput(Lumagrid& app, int32_t timeoutms);

// The box of F7 without an output.
constexpr const char* NO_OUTPUT_TEXT =
    "No panel was chosen: start Lumagrid with --output zedmd (or zedmd:PORT) or --output ddp:HOST[:PORT]";
constexpr const char* LIVE_OUTPUT_TITLE = "Live Output";

}  // namespace lg
