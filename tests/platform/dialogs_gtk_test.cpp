#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dialogs_console.h"
#include "platform/dialogs_gtk.h"

namespace {

bool same(const lg::DialogService& a, const lg::DialogService& b) {
    return a.askOpenPath == b.askOpenPath && a.askSavePath == b.askSavePath && a.showError == b.showError;
}

TEST(PlatformDialogs, ConsoleWhenTheEnvironmentAsksForIt) {
    setenv("LUMAGRID_DIALOGS", "console", 1);
    EXPECT_TRUE(same(lg::consoleDialogs(), lg::platformDialogs()));
    setenv("LUMAGRID_DIALOGS", "gtk", 1);
    EXPECT_TRUE(same(lg::gtkDialogs(), lg::platformDialogs()));
    unsetenv("LUMAGRID_DIALOGS");
    EXPECT_TRUE(same(lg::gtkDialogs(), lg::platformDialogs()));
    EXPECT_FALSE(same(lg::gtkDialogs(), lg::consoleDialogs()));
}

// The only test here that starts GTK: with no display to open it must not try again and
// must not block, but speak on the console.
TEST(GtkDialogs, FallBackToTheConsoleWithoutADisplay) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("GDK_BACKEND");
    const lg::DialogService dialogs = lg::gtkDialogs();
    testing::internal::CaptureStderr();
    dialogs.showError(dialogs.user, "AVIStreamGetFrame", "UhOh!");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("UhOh!: AVIStreamGetFrame\n")) << said;
}

}  // namespace
