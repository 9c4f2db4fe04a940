#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dialogs_console.h"
#include "platform/dialogs_gtk.h"
#include "scratch_dir.h"

namespace {

// Runs `ask` with `typed` on standard input; gives what it printed on standard error.
template <typename F>
std::string withInput(const std::string& typed, F ask) {
    int pipes[2];
    EXPECT_EQ(pipe(pipes), 0);
    EXPECT_EQ(write(pipes[1], typed.data(), typed.size()), ssize_t(typed.size()));
    close(pipes[1]);
    const int saved = dup(STDIN_FILENO);
    dup2(pipes[0], STDIN_FILENO);
    close(pipes[0]);
    clearerr(stdin);
    testing::internal::CaptureStderr();
    ask();
    const std::string said = testing::internal::GetCapturedStderr();
    dup2(saved, STDIN_FILENO);
    close(saved);
    clearerr(stdin);
    return said;
}

// Runs an open dialog of `dialogs` with `typed` on standard input; gives the path it
// returned (empty when it cancelled) and what it printed on standard error.
struct Asked {
    std::string path;
    std::string said;
};
Asked askOpen(const lg::DialogService& dialogs, const std::string& typed) {
    Asked asked;
    asked.said = withInput(typed, [&] {
        const lg::FileFilter filters[] = {{"TXT", "*.txt"}};
        char path[lg::PATH_BUFFER] = {};
        if (dialogs.askOpenPath(dialogs.user, filters, 1, path, nullptr, nullptr)) asked.path = path;
    });
    return asked;
}

// LUMAGRID_DIALOGS=console gives the prompts on the console whatever display there is; the
// window tests show the GTK dialogs where it is not set.
TEST(PlatformDialogs, ConsoleWhenTheEnvironmentAsksForIt) {
    lgtest::ScratchDir dir;
    const std::string file = dir.write("pic.txt", "0\n");
    setenv("LUMAGRID_DIALOGS", "console", 1);
    const Asked asked = askOpen(lg::platformDialogs(), file + "\n");
    unsetenv("LUMAGRID_DIALOGS");
    EXPECT_EQ(asked.path, file);
    EXPECT_NE(asked.said.find("TXT *.txt"), std::string::npos) << asked.said;
}

// The only test here that starts GTK: with no display to open it must not try again and
// must not block, but speak on the console.
TEST(GtkDialogs, FallBackToTheConsoleWithoutADisplay) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("GDK_BACKEND");
    const lg::DialogService dialogs = lg::gtkDialogs();
    testing::internal::CaptureStderr();
    dialogs.showError(dialogs.user, "x.mp4 cannot be opened as a video", "UhOh!");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("UhOh!: x.mp4 cannot be opened as a video\n")) << said;

    lgtest::ScratchDir dir;
    const std::string file = dir.write("pic.txt", "0\n");
    EXPECT_EQ(askOpen(dialogs, file + "\n").path, file);
    EXPECT_EQ(askOpen(dialogs, "\n").path, "");

    bool replace = false;
    const std::string asked = withInput("y\n", [&] { replace = dialogs.confirmReplace(dialogs.user, "Replace them?"); });
    EXPECT_TRUE(replace);
    EXPECT_EQ(asked, "Replace them? [y/N] ");

    lg::TextRequest request;
    request.fontresolved = "Tiny";
    bool typed = false;
    withInput("HI\n", [&] { typed = dialogs.askText(dialogs.user, &request); });
    EXPECT_TRUE(typed);
    EXPECT_STREQ(request.text, "HI");
}

}  // namespace
