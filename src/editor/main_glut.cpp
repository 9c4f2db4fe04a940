// The editor: one GLUT window over the core. Each callback translates its arguments and
// runs one command. Passes are drawn when something can have changed: after input, and from
// one timer that paces playback, the cursor's pulse, the title and the recovery copy; an
// editor left alone sleeps between frames.
#include <GL/freeglut.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "commands/dialogs.h"
#include "commands/editor_options.h"
#include "commands/key_map.h"
#include "commands/live_output.h"
#include "commands/open_file.h"
#include "commands/pace.h"
#include "commands/recovery.h"
#include "commands/startup.h"
#include "core/lumagrid.h"
#include "core/settings.h"
#include "display/preview.h"
#include "display/title.h"
#include "editor/preview_gl.h"
#include "pages/page_store.h"
#include "platform/animation_webp.h"
#include "platform/dialogs_gtk.h"
#include "platform/font_freetype.h"
#include "platform/output_ddp.h"
#include "platform/output_zedmd.h"
#include "platform/picture_pixbuf.h"
#include "platform/video_ffmpeg.h"

static_assert(lg::KEY_F1 == GLUT_KEY_F1 && lg::KEY_F6 == GLUT_KEY_F6 && lg::KEY_F7 == GLUT_KEY_F7);
static_assert(lg::KEY_LEFT == GLUT_KEY_LEFT && lg::KEY_END == GLUT_KEY_END);
static_assert(lg::KEY_DELETE == GLUT_KEY_DELETE && lg::KEY_SHIFT_L == GLUT_KEY_SHIFT_L &&
              lg::KEY_SHIFT_R == GLUT_KEY_SHIFT_R);
static_assert(lg::MOUSE_LEFT_BUTTON == GLUT_LEFT_BUTTON && lg::MOUSE_MIDDLE_BUTTON == GLUT_MIDDLE_BUTTON &&
              lg::MOUSE_DOWN == GLUT_DOWN && lg::MOD_SHIFT == GLUT_ACTIVE_SHIFT);

namespace {

lg::Lumagrid app;

[[noreturn]] void refuse(const char* why) {
    lg::releaseRecovery(app);
    std::fprintf(stderr, "\nlumagrid: %s\n", why);
    std::exit(2);
}

// Long work (a load or save) runs inside the command of its key. Between its frames the
// window's events are handled here, so the window redraws and answers; after half a second
// it shows the work's progress. Esc (key_map) and the close button cancel it.
constexpr int SHOW_WORK_AFTER_MS = 500;
constexpr int EVENTS_EVERY_MS = 20;
struct WorkView {
    int started = 0;
    int handled = 0;       // when events were last handled
    bool closing = false;  // the window was closed during the work: quit once it has ended
};
WorkView workView;

bool showingWork(int t) { return app.work.running && t - workView.started >= SHOW_WORK_AFTER_MS; }

void beginWork(void*, const lg::WorkProgress&) {
    workView.started = workView.handled = glutGet(GLUT_ELAPSED_TIME);
}
bool stepWork(void*, const lg::WorkProgress&) {
    const int now = glutGet(GLUT_ELAPSED_TIME);
    if (!workView.closing && now - workView.handled >= EVENTS_EVERY_MS) {
        workView.handled = now;
        glutMainLoopEvent();
    }
    return !workView.closing;
}

// The recovery copy and the end, for Esc's quit and the close button alike.
[[noreturn]] void quitNow() {
    lg::endRecovery(app);
    std::exit(0);
}

// After every command: the next pass shows its result, unless the window was closed while
// the command's work ran, which then ends the editor.
void afterCommand() {
    if (workView.closing) quitNow();
    glutPostRedisplay();
}

// The title the window shows. Setting it sends the X server a request and flushes the
// connection, so a pass sets it only when it changed, not 30 times a second.
char shownTitle[256] = {};

// Most passes only move the cursor's pulse: the picture is rebuilt and uploaded when what
// it shows changed.
void displayPass() {
    const int t = glutGet(GLUT_ELAPSED_TIME);
    const bool changed = lg::buildPreview(app.image, app.palette, app.editor, app.store, app.drawing);
    // The bar changes with every pass it is shown in, and the pass after it must cover it:
    // both redraw the whole preview.
    static bool barShown = false;
    const bool working = showingWork(t);
    lg::offerLiveOutput(app);
    lg::drawPreview(app.image, app.editor, lg::outlinedRect(app.drawing, app.editor, app.store), t,
                    changed || working || barShown);
    barShown = working;
    char title[256];
    if (working) {
        lg::drawWorkBar(app.image, app.work.progress, t);
        lg::formatWork(app.work.progress, title, sizeof title);
    } else {
        lg::formatWindowTitle(app.store, app.editor, app.drawing, t, title, lg::liveOutputLabel(app));
    }
    if (std::strcmp(title, shownTitle) != 0) {
        glutSetWindowTitle(title);
        std::memcpy(shownTitle, title, sizeof title);
    }
    glutSwapBuffers();
}

void onReshape(int width, int height) {
    lg::reshapeHandler(app, width, height);
    glViewport(0, 0, width, height);
}
void onKeyboard(unsigned char key, int, int) {
    lg::keyboardHandler(app, key);
    afterCommand();
}
void onSpecial(int key, int, int) {
    lg::specialKeyHandler(app, key);
    afterCommand();
}
void onSpecialUp(int key, int, int) {
    lg::specialUpHandler(app, key);
    afterCommand();
}
void onMouse(int button, int state, int x, int y) {
    lg::mouseHandler(app, button, state, x, y, glutGetModifiers());
    afterCommand();
}
void onMotion(int x, int y) {
    lg::motionHandler(app, x, y);
    afterCommand();
}
void onPassiveMotion(int x, int y) {
    lg::passiveMotionHandler(app, x, y);
    afterCommand();
}
void onMenu(int id) {
    lg::menuHandler(app, id);
    afterCommand();
}
// The window goes whatever is done here. Work under way is cancelled first, so that it
// leaves the pages and files as they were; the editor quits once it has ended.
void onClose() {
    if (!app.work.running) quitNow();
    app.work.cancel = true;
    workView.closing = true;
}

void onTimer(int) {
    if (workView.closing) return;  // the window is gone
    const int64_t now = glutGet(GLUT_ELAPSED_TIME);
    const int32_t wait = lg::paceTick(app, now);
    lg::reportLiveOutput(app);
    if (lg::recoveryTick(app, now)) lg::reportRecoveryFailure(app);
    glutPostRedisplay();
    glutTimerFunc(unsigned(wait), onTimer, 0);
}

void windowSize(void*, int* width, int* height) {
    *width = glutGet(GLUT_WINDOW_WIDTH);
    *height = glutGet(GLUT_WINDOW_HEIGHT);
}
void requestWindowSize(void*, int width, int height) { glutReshapeWindow(width, height); }
void quit(void*, int status) { std::exit(status); }

// X11 refuses windows wider or taller than this.
constexpr int MAX_WINDOW_SIDE = 32767;

}  // namespace

int main(int argc, char** argv) {
    // Our own options first: --help and --version must work without a display, which the
    // window toolkit insists on.
    lg::EditorOptions options = lg::parseEditorOptions(argc, argv);
    if (!options.problem.empty()) {
        std::fprintf(stderr, "lumagrid: %s\n", options.problem.c_str());
        lg::printEditorUsage(stderr);
        return 2;
    }
    if (options.help) {
        lg::printEditorUsage(stdout);
        return 0;
    }
    if (options.version) {
        std::printf("lumagrid %s\n", lg::programVersion());
        return 0;
    }
    int restc = int(options.rest.size());
    options.rest.push_back(nullptr);
    glutInit(&restc, options.rest.data());

    std::string console;
    lg::Settings settings = lg::parseCommandLine(restc, options.rest.data(), console);
    settings.fit = options.fit;
    settings.timing = options.timing;
    settings.output = options.output;
    std::fputs(console.c_str(), stdout);
    // The text has no line break of its own; on a terminal, prompts and boxes of the console
    // form that follow it on stderr start a line of their own.
    if (isatty(STDOUT_FILENO)) std::fputc('\n', stdout);
    std::fflush(stdout);

    const lg::StartupResult result = lg::createLumagrid(app, settings);
    if (result != lg::StartupResult::Ok) refuse(lg::startupMessage(result));
    if (app.editor.windowwidth > MAX_WINDOW_SIDE || app.editor.windowheight > MAX_WINDOW_SIDE) {
        refuse(lg::startupMessage(lg::StartupResult::TooLarge));
    }
    app.window = lg::WindowService{windowSize, requestWindowSize, quit, nullptr};
    app.dialogs = lg::platformDialogs();
    app.picture = lg::pixbufPictureDecoder();
    app.video = lg::ffmpegVideoSource();
    app.webp = lg::webpAnimationSource();
    app.apng = lg::ffmpegAnimationSource();
    app.fonts = lg::freetypeFontService();
    std::memcpy(app.fontname, options.font.c_str(), options.font.size() + 1);
    app.progress.begin = beginWork;
    app.progress.step = stepWork;
    app.progress.end = [](void*, const lg::WorkProgress&) {};
    if (app.settings.output.kind != lg::OutputKind::None) {
        app.output = app.settings.output.kind == lg::OutputKind::Zedmd ? lg::zedmdOutput() : lg::ddpOutput();
    }

    // Copies of editors that no longer run are offered before the window opens: the pages a
    // restore brings are the first the window shows.
    const std::string folder = lg::recoveryFolder(std::getenv("LUMAGRID_RECOVERY"), std::getenv("XDG_STATE_HOME"),
                                                  std::getenv("HOME"));
    const std::string nocopy = lg::startRecovery(app, folder, int64_t(std::time(nullptr)));
    if (!nocopy.empty()) lg::showError(app, nocopy.c_str(), "Recovery");
    const bool restored = lg::offerRecoveryCopies(app) > 0;

    // The close button ends the editor through onClose, which lets work under way end first.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
    glutInitWindowSize(app.editor.windowwidth, app.editor.windowheight);
    const int window = glutCreateWindow("=Lumagrid=");

    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    if (int64_t(4) * settings.xres > maxTexture || int64_t(4) * settings.yres > maxTexture) {
        glutDestroyWindow(window);
        refuse("the display is larger than this machine's OpenGL can show");
    }
    if (!lg::createPreviewTexture(settings.xres, settings.yres)) {
        glutDestroyWindow(window);
        refuse(lg::startupMessage(lg::StartupResult::OutOfMemory));
    }

    glutDisplayFunc(displayPass);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onPassiveMotion);
    glutCloseFunc(onClose);
    glutTimerFunc(0, onTimer, 0);

    glutCreateMenu(onMenu);
    for (const lg::MenuEntry& entry : lg::MENU_ENTRIES) glutAddMenuEntry(entry.label, entry.id);
    glutAttachMenu(GLUT_RIGHT_BUTTON);

    // A file given by a launcher: a load that fails has shown its box, and the editor goes
    // on with the blank page as after any failed load. Restored pages stay: the file goes
    // after them.
    if (!options.open.empty()) {
        const char* path = options.open.c_str();
        const lg::ImportResult opened = restored ? lg::openFileAfterLastPage(app, path) : lg::openFile(app, path);
        if (opened == lg::ImportResult::Cancelled) {
            std::fprintf(stderr, "lumagrid: %s: path longer than %zu characters\n", path, lg::PATH_BUFFER - 1);
        }
    }
    if (workView.closing) quitNow();

    // The panel shows what the window shows from the first pass on.
    lg::startLiveOutput(app);

    glutMainLoop();
    return 0;
}
